#pragma once

#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class SerialPort;
class WireLogView;

// The wire log of the link in a window of its own, with "Save..." to write it to a text file
// a user can send to whoever supports them, headed by the program and Qt versions, the port
// and the driver model.
class WireLogWindow : public QWidget {
    Q_OBJECT
public:
    // `model` says, when the log is saved, which driver model the opening window has found.
    WireLogWindow(SerialPort& port, std::function<QString()> model, QWidget* parent = nullptr);

    WireLogView* view() const { return logView; }
    // The file's first lines.
    QString header() const;
    // Asks for a file (through the prompts) and writes the header and the log as shown.
    void save();

private:
    SerialPort& port;
    std::function<QString()> model;
    WireLogView* logView = nullptr;
    QLabel* status = nullptr;
};

// Gives `window` the action that opens its wire log window (Ctrl+L), and returns it for the
// window to put in its tool bar or menu. The log window is made on first use and belongs to
// `window`.
QAction* addWireLogAction(QWidget* window, SerialPort& port, std::function<QString()> model);
