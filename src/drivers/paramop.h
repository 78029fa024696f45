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
    QString tag;              // the window's CMDType while it runs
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

    static ParamOp write(QString tag, QPushButton* writeButton, QPushButton* readButton, int wait,
                         QString start, QString success, QString failure, QString broadcast,
                         std::function<QByteArray()> frame) {
        return {Write,
                std::move(tag),
                writeButton,
                readButton,
                wait,
                std::move(start),
                std::move(success),
                std::move(failure),
                std::move(broadcast),
                std::move(frame)};
    }
    static ParamOp read(QString tag, QPushButton* writeButton, QPushButton* readButton, int wait,
                        QString start, QString success, QString failure, std::function<QByteArray()> frame,
                        std::function<bool(const QByteArray&)> show) {
        return {Read,      std::move(tag),   writeButton,        readButton,
                wait,      std::move(start), std::move(success), std::move(failure),
                QString(), std::move(frame), std::move(show)};
    }
};
