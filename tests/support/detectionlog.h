#pragma once

// The detection dialog's log as the user reads it, and the texts it shows.

#include "ui_ScanForDrivers_ui.h"
#include "winscandriver.h"

#include <QRegularExpression>
#include <QStringList>

// The detection log as the user reads it, one message per line, time stamps taken off. A line
// without a well-formed time stamp comes back marked, so that comparisons show it.
inline QStringList logMessages(const WinScanDriver& dialog) {
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d (.*)$"));
    const QString text = dialog.uiScanDriverType->textBrowserLog->toPlainText();
    QStringList messages;
    if (text.isEmpty()) return messages;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = stamp.match(line);
        messages << (m.hasMatch() ? m.captured(1) : QStringLiteral("<no time stamp> ") + line);
    }
    return messages;
}

// The lines logged after the last occurrence of `marker` (all lines when it is absent).
inline QStringList logAfter(const WinScanDriver& dialog, const QString& marker) {
    const QStringList all = logMessages(dialog);
    const int at = all.lastIndexOf(marker);
    return at < 0 ? all : QStringList(all.mid(at + 1));
}

// The detection log's texts that several tests expect, for the tool on ttyUSB0.
inline const QString ToolFound = QStringLiteral("Please detect the driver state firstly.");
inline const QString ScanStart = QStringLiteral("Start scan all connected ports.");
inline const QString DetectPort = QStringLiteral("Start detect port: ttyUSB0");
inline const QString PortFound = QStringLiteral("Port: ttyUSB0 has been detected successfully");
inline const QString PortRemoved = QStringLiteral("Port: ttyUSB0 has been removed.");
inline const QString NoTool = QStringLiteral("Can not find the tool.");
inline const QString Start = QStringLiteral("Start check if the driver has been connected.");
inline const QString FirstFailed = QStringLiteral("First reading failed. And wait 3s to try again.");
inline const QString TryAgain = QStringLiteral("Try reading again.");
inline const QString NotNormal = QStringLiteral("All drivers are not in normal mode.");
inline const QString CheckUpdating = QStringLiteral("Start to check if the driver is in updating mode.");
inline const QString InUpdateMode = QStringLiteral("The driver is in update mode.");
inline const QStringList Manual{QStringLiteral("Can not check the driver type."),
                                QStringLiteral("Please choose the driver manually.")};
