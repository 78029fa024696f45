#pragma once

#include "productionrecord.h"

#include <QGroupBox>

class QLabel;

// One tool of the station, as the person at the line sees it from two metres: what to do next,
// the last driver's result as a large word on its colour, the driver's summary, the step under
// way, and the tool itself when it has left or failed.
class ToolPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit ToolPanel(const QString& port, QWidget* parent = nullptr);

    const QString& port() const { return port_; }

    void showPrompt(const QString& text);
    void showStep(const QString& text);
    void showDriver(const DriverRecord& record, const QString& failedValue);
    void showRefused(const QString& text);
    void showToolLeft();
    void showToolBack();
    // The tool's cycle is over: `why` when it ended early, else the panel keeps its last driver.
    void showEnded(const QString& why);

private:
    // `kind`: "pass", "fail" or "none", the colour under the word.
    void showResult(const QString& word, const char* kind);
    void showTool(const QString& text, bool alarm);

    const QString port_;
    QLabel* labelPrompt = nullptr;
    QLabel* labelResult = nullptr;
    QLabel* labelDetail = nullptr;
    QLabel* labelStep = nullptr;
    QLabel* labelTool = nullptr;
};
