#include "toolpanel.h"

#include "productionrun.h"

#include <QLabel>
#include <QStyle>
#include <QVariant>
#include <QVBoxLayout>

namespace {
QLabel* label(QWidget* parent, const char* name, int points, bool bold = false) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(QFont(QStringLiteral("Arial"), points, bold ? QFont::Bold : QFont::Normal));
    l->setWordWrap(true);
    return l;
}
} // namespace

ToolPanel::ToolPanel(const QString& port, QWidget* parent)
    : QGroupBox(port, parent)
    , port_(port) {
    setObjectName(QStringLiteral("panel ") + port);
    setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    labelPrompt = label(this, "labelPrompt", 14, true);
    labelResult = label(this, "labelResult", 40, true);
    labelResult->setAlignment(Qt::AlignCenter);
    labelResult->setMinimumHeight(90);
    labelDetail = label(this, "labelDetail", 12);
    labelStep = label(this, "labelStep", 10);
    labelTool = label(this, "labelTool", 12, true);
    // An empty prompt (a driver in hand) keeps its line, so that nothing below it moves.
    labelPrompt->setMinimumHeight(labelPrompt->fontMetrics().height());
    auto* layout = new QVBoxLayout(this);
    for (QLabel* l : {labelPrompt, labelResult, labelDetail, labelStep, labelTool})
        layout->addWidget(l);
    layout->addStretch();
    showResult(QString(), "none");
}

void ToolPanel::showPrompt(const QString& text) {
    labelPrompt->setText(text);
    if (text == QLatin1String("Connect the next driver.")) labelStep->clear();
}

void ToolPanel::showStep(const QString& text) {
    // A driver on the line now: the last one's result gives way until its own replaces it.
    labelPrompt->clear();
    if (labelResult->property("result").toString() != QLatin1String("busy")) {
        showResult(QStringLiteral("BUSY"), "busy");
        labelDetail->clear();
    }
    labelStep->setText(text);
}

void ToolPanel::showDriver(const DriverRecord& record, const QString& failedValue) {
    showResult(record.passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"), record.passed ? "pass" : "fail");
    QString detail = ProductionRun::summary(record, failedValue);
    if (!record.unit.isEmpty()) detail += QStringLiteral("\nUnit %1").arg(record.unit);
    labelDetail->setText(detail);
    labelStep->clear();
}

void ToolPanel::showRefused(const QString& text) {
    showResult(QStringLiteral("REFUSED"), "fail");
    labelDetail->setText(text);
    labelStep->clear();
}

void ToolPanel::showToolLeft() {
    labelPrompt->clear();
    labelStep->clear();
    showTool(QStringLiteral("The tool was disconnected."), true);
}

void ToolPanel::showToolBack() {
    showTool(QStringLiteral("The tool is back."), false);
}

void ToolPanel::showEnded(const QString& why) {
    labelPrompt->clear();
    labelStep->clear();
    if (!why.isEmpty()) showTool(why, true);
}

void ToolPanel::showResult(const QString& word, const char* kind) {
    labelResult->setText(word);
    labelResult->setProperty("result", QString::fromLatin1(kind));
    // The style sheet looks at the changed property again.
    labelResult->style()->unpolish(labelResult);
    labelResult->style()->polish(labelResult);
}

void ToolPanel::showTool(const QString& text, bool alarm) {
    labelTool->setStyleSheet(alarm ? QStringLiteral("color: rgb(210, 0, 0);") : QString());
    labelTool->setText(text);
}
