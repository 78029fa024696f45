#pragma once

#include "prompts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// Answers the program's questions from a script and records what was asked.
class ScriptedPrompts : public Prompts {
public:
    struct Asked {
        QString kind; // "information", "confirm", "question", "directory", "file", "save"
        QString title;
        QString text;
    };

    ScriptedPrompts() { Prompts::install(this); }
    ~ScriptedPrompts() override { Prompts::install(nullptr); }

    // Answers, taken in order; when none is left, confirm and question say no and the choosers
    // are cancelled.
    QList<QVariant> answers;
    QList<Asked> asked;
    // Runs when a box is shown, before it is answered (to act as the user would meanwhile).
    std::function<void(const Asked&)> onAsk;

    QStringList texts() const;

    void information(QWidget*, const QString& title, const QString& text) override;
    bool confirm(QWidget*, const QString& title, const QString& text) override;
    bool question(QWidget*, const QString& title, const QString& text) override;
    QString existingDirectory(QWidget*, const QString& caption, const QString& dir) override;
    QString openFileName(QWidget*, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString saveFileName(QWidget*, const QString& caption, const QString& path, const QString& filter,
                         Existing existing) override;

private:
    QVariant next(const Asked& a);
};
