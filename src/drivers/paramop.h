#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QPushButton;

// One parameter operation of a model window (write or read one value), as data: its button
// group, its texts, how its frame is built, how long the link waits for the answer and how a
// read shows the answer. DriverWindow::runParameterOperation runs it on the operation engine.
struct ParamOp {
    enum Kind { Write, Read };

    Kind kind;
    QString tag; // the window's CMDType while it runs
    QPushButton* writeButton; // the buttons of its group; `kind` tells which one started it
    QPushButton* readButton;
    int wait; // polls of 10 ms
    QString startText;
    QString successText;
    QString failureText;
    QString broadcastText; // a write's outcome in broadcast mode, success or not
    // Built once, when the operation starts; it may correct the inputs it takes.
    std::function<QByteArray()> frame;
    // A read's answer into its widget; false when the answer lacks the value (the read fails).
    std::function<bool(const QByteArray&)> show = {};

    QPushButton* starter() const { return kind == Write ? writeButton : readButton; }
};
