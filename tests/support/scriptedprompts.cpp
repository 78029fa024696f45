/*
 * Turns each prompt into a record for next(), which logs it and takes one answer from the front of
 * the script. The callers convert that answer to their own return type, so an empty QVariant
 * becomes false or an empty string.
 */
#include "scriptedprompts.h"

QStringList ScriptedPrompts::texts() const {
    QStringList t;
    for (const Asked& a : asked)
        t << a.text;
    return t;
}

QVariant ScriptedPrompts::next(const Asked& a) {
    // Logged before the hook runs and answered after it, so the hook can still supply the answer
    // to this very prompt.
    asked << a;
    if (onAsk) onAsk(a);
    return answers.isEmpty() ? QVariant() : answers.takeFirst();
}

void ScriptedPrompts::information(QWidget*, const QString& title, const QString& text) {
    // Uses up an answer too, so a script needs a placeholder here.
    next({QStringLiteral("information"), title, text});
}

bool ScriptedPrompts::confirm(QWidget*, const QString& title, const QString& text) {
    return next({QStringLiteral("confirm"), title, text}).toBool();
}

bool ScriptedPrompts::question(QWidget*, const QString& title, const QString& text) {
    return next({QStringLiteral("question"), title, text}).toBool();
}

QString ScriptedPrompts::existingDirectory(QWidget*, const QString& caption, const QString& dir) {
    return next({QStringLiteral("directory"), caption, dir}).toString();
}

QString ScriptedPrompts::openFileName(QWidget*, const QString& caption, const QString&,
                                      const QString& filter) {
    return next({QStringLiteral("file"), caption, filter}).toString();
}

QString ScriptedPrompts::saveFileName(QWidget*, const QString& caption, const QString& path, const QString&,
                                      Existing) {
    return next({QStringLiteral("save"), caption, path}).toString();
}
