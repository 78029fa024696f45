#pragma once

#include <QDialog>

class QAction;
class QLabel;

// Which program is running: its version, the Qt it runs on, its licence, and where the files it
// writes go (the wire log, the profiles). Not modal: it can stay open beside the window that
// showed it.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    // The box's text, as plain text (the box shows it with its headings in bold).
    static QString plainText();

private:
    QLabel* text = nullptr;
};

// Gives `window` the action that shows the About box (F1), and returns it for the window to put
// in its tool bar or menu. The box is made on first use and belongs to `window`.
QAction* addAboutAction(QWidget* window);
