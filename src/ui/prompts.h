#pragma once

#include <QString>
#include <functional>

class QWidget;

// Everything that asks the user something goes through here: the "Tip" boxes, the directory
// chooser and the file chooser. The program shows Qt's dialogs; tests install their own
// answers.
class Prompts {
public:
    virtual ~Prompts() = default;

    // An information box with one OK button; returns when it is closed.
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    // Yes and Cancel, Cancel the default (Esc and closing count as Cancel). True on Yes.
    virtual bool confirm(QWidget* parent, const QString& title, const QString& text) = 0;
    // Yes and No (closing counts as No). True on Yes.
    virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;
    // A directory, or an empty text when the user cancelled.
    virtual QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) = 0;
    // A file to open, or an empty text when the user cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    // What a save chooser does with a file that exists: asks whether to replace it, or offers it
    // as it is for whoever writes it to continue (a production record).
    enum class Existing { AskToReplace, Offer };
    // A file to write, or an empty text when the user cancelled. `path` is the suggested file.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& path,
                                 const QString& filter, Existing existing) = 0;

    // The prompts in force.
    static Prompts& current();
    // Installs `prompts` (not owned), or Qt's dialogs again when null.
    static void install(Prompts* prompts);
};

// The title of every message box of the program.
inline const char* const TipTitle = "Tip";

// A "Tip" box over the dialog `owner`. The box runs an event loop of its own, in which the owner
// can be closed or destroyed: true when the owner is still open once the box is closed.
bool tip(QWidget* owner, const QString& text);

// The same box, shown once the caller has let go of the stack and only while `owner` is open;
// `then` runs after it is closed, if `owner` still is open. A chain's hooks show their boxes so:
// closing the owner while a box is open ends the chain, which must not be on the stack then.
void tipLater(QWidget* owner, const QString& text, std::function<void()> then = {});
