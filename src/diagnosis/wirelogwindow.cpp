/*
 * Puts a live view of the port's log in a window with clear, save and close buttons, and writes
 * what the view shows to a text file under a header. Saving first brings the view up to date, then
 * asks for a path, and only then composes the text and writes it. The port is held by reference
 * and must outlive the window; the model's name is asked for anew at each save. The action at the
 * end makes the window on first use and shows the same one afterwards.
 */
#include "wirelogwindow.h"

#include "prompts.h"
#include "serialport.h"
#include "style.h"
#include "version.h"
#include "wirelog.h"
#include "wirelogview.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

// Qt::Window makes this a separate window although it has a parent, which still owns it and where
// addWireLogAction looks for it.
WireLogWindow::WireLogWindow(SerialPort& serialPort, std::function<QString()> modelName, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , port(serialPort)
    , model(std::move(modelName)) {
    setObjectName(QStringLiteral("wireLogWindow"));
    setWindowTitle(QStringLiteral("Wire log"));
    setStyleSheet(commonStyleSheet());
    // Made without a parent, like the buttons; the layout set on this window takes them over as
    // its children.
    logView = new WireLogView(port.wireLog());
    status = new QLabel;
    status->setObjectName(QStringLiteral("wireLogStatus"));
    auto* clear = new QPushButton(QStringLiteral("Clear"));
    clear->setObjectName(QStringLiteral("wireLogClear"));
    auto* saveButton = new QPushButton(QStringLiteral("Save..."));
    saveButton->setObjectName(QStringLiteral("wireLogSave"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status, 1);
    buttons->addWidget(clear);
    buttons->addWidget(saveButton);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(logView, 1);
    layout->addLayout(buttons);
    resize(720, 420);
    connect(clear, &QPushButton::clicked, this, [this] { port.wireLog().clear(); });
    connect(saveButton, &QPushButton::clicked, this, &WireLogWindow::save);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

QString WireLogWindow::header() const {
    // An empty name gives "none"; a port named COM3 gives "COM3" while open and "COM3 (closed)"
    // otherwise.
    const QString portName = port.portName();
    return QStringLiteral("Program: %1 %2\n"
                          "Qt: %3 (built with %4)\n"
                          "Port: %5\n"
                          "Driver model: %6\n"
                          "Saved: %7\n"
                          "Entries: the last %8 at the most, oldest first\n")
        .arg(QCoreApplication::applicationName(), QString::fromLatin1(DrelvoVersion),
             QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR),
             portName.isEmpty() ? QStringLiteral("none")
                                : portName + (port.isPortOpen() ? QString() : QStringLiteral(" (closed)")),
             model(), QDateTime::currentDateTime().toString(Qt::ISODate))
        .arg(port.wireLog().capacity());
}

void WireLogWindow::save() {
    // Entries reach the view through a queued call, so the latest may still be waiting; this takes
    // them now.
    logView->catchUp();
    const QString suggested = QDir::home().filePath(
        QStringLiteral("drelvo-wire-log-%1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))));
    const QString path = Prompts::current().saveFileName(this, QStringLiteral("Save the wire log"), suggested,
                                                         QStringLiteral("Text files (*.txt)"),
                                                         Prompts::Existing::AskToReplace);
    // An empty path means no file was chosen: nothing is written and the status keeps its text.
    if (path.isEmpty()) return;
    QSaveFile file(path);
    QString text = header() + QLatin1Char('\n') + logView->toPlainText();
    if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // at any of the three steps leaves an existing file as it was.
    if (file.open(QIODevice::WriteOnly | QIODevice::Text) && file.write(text.toUtf8()) >= 0 &&
        file.commit()) {
        status->setText(QStringLiteral("Saved to ") + QDir::toNativeSeparators(path));
        return;
    }
    // Removes an earlier "Saved to" text, which would contradict the failure message.
    status->clear();
    Prompts::current().information(this, QString::fromLatin1(TipTitle),
                                   QStringLiteral("The wire log could not be saved: ") + file.errorString());
}

QAction* addWireLogAction(QWidget* window, SerialPort& port, std::function<QString()> model) {
    auto* action = new QAction(QStringLiteral("Wire log"), window);
    action->setObjectName(QStringLiteral("actionWireLog"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    action->setShortcutContext(Qt::WindowShortcut);
    action->setToolTip(QStringLiteral("The frames and answers on the wire, to save for support (Ctrl+L)"));
    window->addAction(action);
    // The port is captured by reference, the model function by value; each window made here gets
    // its own copy of that function.
    QObject::connect(action, &QAction::triggered, window, [window, &port, model = std::move(model)] {
        auto* logWindow = window->findChild<WireLogWindow*>(QString(), Qt::FindDirectChildrenOnly);
        if (!logWindow) logWindow = new WireLogWindow(port, model, window);
        logWindow->show();
        logWindow->raise();
        logWindow->activateWindow();
    });
    return action;
}
