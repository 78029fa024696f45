#include "productiondialog.h"

#include "profile.h"
#include "prompts.h"
#include "serialport.h"
#include "style.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const char* const ResultStyle = R"(
QLabel#labelResult { border: 1px solid #32414B; border-radius: 4px; color: white; }
QLabel#labelResult[result="pass"] { background-color: rgb(0, 160, 0); }
QLabel#labelResult[result="fail"] { background-color: rgb(210, 0, 0); }
QLabel#labelResult[result="none"] { background-color: rgb(228, 230, 229); color: rgb(50, 50, 50); }
QLabel[missing="true"] { color: rgb(210, 0, 0); }
)";

const QString NoProfile = QStringLiteral("Choose a profile file.");
const QString NoRecord = QStringLiteral("Choose a record file.");

QLabel* label(const char* name, const QFont& font = QFont(QStringLiteral("Arial"), 10)) {
    auto* l = new QLabel;
    l->setObjectName(QLatin1String(name));
    l->setFont(font);
    l->setWordWrap(true);
    return l;
}

QPushButton* button(const char* name, const QString& text) {
    auto* b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    b->setFont(QFont(QStringLiteral("Arial"), 10));
    return b;
}

// The style sheet looks at a changed property again.
void repolish(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
}

} // namespace

ProductionDialog::ProductionDialog(SerialPort& link, DriverModel model, WindowValues windowValues,
                                   QWidget* parent)
    : QDialog(parent)
    , link(link)
    , model(model)
    , windowValues(std::move(windowValues)) {
    setObjectName(QStringLiteral("ProductionDialog"));
    setWindowTitle(QStringLiteral("Production - %1").arg(modelInfo(model).name));
    setWindowModality(Qt::WindowModal);
    setStyleSheet(commonStyleSheet() + QLatin1String(ResultStyle));
    setFont(QFont(QStringLiteral("Arial"), 10));

    auto* title = label("labelTitle", QFont(QStringLiteral("Arial"), 18, QFont::Bold));
    title->setText(QStringLiteral("Production programming: %1").arg(modelInfo(model).name));
    btnStart = button("btnStart", QStringLiteral("Start"));
    btnStop = button("btnStop", QStringLiteral("Stop"));
    labelStatus = label("labelStatus");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(labelStatus, 1);
    buttons->addWidget(btnStart);
    buttons->addWidget(btnStop);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    auto* columns = new QHBoxLayout;
    columns->addWidget(setupBox = buildSetup());
    columns->addWidget(buildRun(), 1);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    connect(btnStart, &QPushButton::clicked, this, &ProductionDialog::start);
    connect(btnStop, &QPushButton::clicked, this, &ProductionDialog::stop);
    // A tool that is gone answers nothing: the run would take every driver for absent.
    connect(&link, &SerialPort::SigConnectedState, this, [this](bool connected) {
        if (connected || !run) return;
        toolLost = true;
        showStatus(QStringLiteral("The tool was disconnected."), true);
        run->requestStop();
    });
    setRunning(false);
    showCounters();
    resize(860, 480);
}

ProductionDialog::~ProductionDialog() = default;

QWidget* ProductionDialog::buildSetup() {
    auto* box = new QGroupBox(QStringLiteral("Set-up"));
    auto* form = new QFormLayout(box);

    radioWindowValues = new QRadioButton(QStringLiteral("The values in the window"));
    radioWindowValues->setObjectName(QStringLiteral("radioWindowValues"));
    radioProfile = new QRadioButton(QStringLiteral("A profile file"));
    radioProfile->setObjectName(QStringLiteral("radioProfile"));
    labelProfile = label("labelProfile");
    auto* chooseProfile = button("btnChooseProfile", QStringLiteral("Choose..."));
    (windowValues ? radioWindowValues : radioProfile)->setChecked(true);
    radioWindowValues->setEnabled(bool(windowValues));
    auto* profileRow = new QHBoxLayout;
    profileRow->addWidget(radioProfile);
    profileRow->addWidget(chooseProfile);
    form->addRow(QStringLiteral("Settings:"), radioWindowValues);
    form->addRow(QString(), profileRow);
    form->addRow(QString(), labelProfile);

    spinAddressStart = new QSpinBox;
    spinAddressStart->setObjectName(QStringLiteral("spinAddressStart"));
    spinAddressStart->setRange(AddressPlan::FirstAddress, AddressPlan::LastAddress);
    spinAddressStep = new QSpinBox;
    spinAddressStep->setObjectName(QStringLiteral("spinAddressStep"));
    spinAddressStep->setRange(0, AddressPlan::LastAddress);
    // One driver after the other on the DMX line: each takes as many addresses as it has channels.
    spinAddressStep->setValue(modelInfo(model).channelCount());
    spinCount = new QSpinBox;
    spinCount->setObjectName(QStringLiteral("spinCount"));
    spinCount->setRange(0, 9999);
    spinCount->setSpecialValueText(QStringLiteral("Until stopped"));
    form->addRow(QStringLiteral("First DMX address:"), spinAddressStart);
    form->addRow(QStringLiteral("Address step:"), spinAddressStep);
    form->addRow(QStringLiteral("Drivers:"), spinCount);

    checkVerify = new QCheckBox(QStringLiteral("Verify by reading back"));
    checkVerify->setObjectName(QStringLiteral("checkVerify"));
    checkVerify->setChecked(true);
    form->addRow(QString(), checkVerify);

    labelFirmware = label("labelFirmware");
    labelFirmware->setText(QStringLiteral("None"));
    auto* chooseFirmware = button("btnChooseFirmware", QStringLiteral("Choose..."));
    btnNoFirmware = button("btnNoFirmware", QStringLiteral("None"));
    auto* firmwareRow = new QHBoxLayout;
    firmwareRow->addWidget(labelFirmware, 1);
    firmwareRow->addWidget(chooseFirmware);
    firmwareRow->addWidget(btnNoFirmware);
    form->addRow(QStringLiteral("Firmware:"), firmwareRow);

    labelRecord = label("labelRecord");
    auto* chooseRecord = button("btnChooseRecord", QStringLiteral("Choose..."));
    auto* recordRow = new QHBoxLayout;
    recordRow->addWidget(labelRecord, 1);
    recordRow->addWidget(chooseRecord);
    form->addRow(QStringLiteral("Record file:"), recordRow);

    connect(chooseProfile, &QPushButton::clicked, this, &ProductionDialog::chooseProfile);
    connect(chooseFirmware, &QPushButton::clicked, this, &ProductionDialog::chooseFirmware);
    connect(btnNoFirmware, &QPushButton::clicked, this, [this] {
        firmware.reset();
        firmwarePath.clear();
        labelFirmware->setStyleSheet(QString());
        labelFirmware->setText(QStringLiteral("None"));
    });
    connect(chooseRecord, &QPushButton::clicked, this, &ProductionDialog::chooseRecord);
    connect(radioProfile, &QRadioButton::toggled, this, &ProductionDialog::showReadiness);
    return box;
}

QWidget* ProductionDialog::buildRun() {
    auto* box = new QGroupBox(QStringLiteral("Run"));
    auto* layout = new QVBoxLayout(box);
    labelPrompt = label("labelPrompt", QFont(QStringLiteral("Arial"), 14, QFont::Bold));
    labelResult = label("labelResult", QFont(QStringLiteral("Arial"), 48, QFont::Bold));
    labelResult->setAlignment(Qt::AlignCenter);
    labelResult->setMinimumHeight(110);
    labelResult->setProperty("result", QStringLiteral("none"));
    labelDetail = label("labelDetail", QFont(QStringLiteral("Arial"), 12));
    labelStep = label("labelStep");
    labelContinuation = label("labelContinuation");
    labelPassed = label("labelPassed", QFont(QStringLiteral("Arial"), 12));
    labelFailed = label("labelFailed", QFont(QStringLiteral("Arial"), 12));
    labelPerHour = label("labelPerHour", QFont(QStringLiteral("Arial"), 12));
    auto* counters = new QHBoxLayout;
    for (QLabel* l : {labelPassed, labelFailed, labelPerHour})
        l->setWordWrap(false);
    // An empty prompt (a driver in hand) keeps its line, so that nothing below it moves.
    labelPrompt->setMinimumHeight(labelPrompt->fontMetrics().height());
    counters->addWidget(labelPassed);
    counters->addWidget(labelFailed);
    counters->addWidget(labelPerHour);
    layout->addWidget(labelPrompt);
    layout->addWidget(labelResult);
    layout->addWidget(labelDetail);
    layout->addWidget(labelStep);
    layout->addWidget(labelContinuation);
    layout->addStretch();
    layout->addLayout(counters);
    return box;
}

void ProductionDialog::chooseProfile() {
    const QString path = Prompts::current().openFileName(
        this, QStringLiteral("Choose profile"), QDir::currentPath(), QStringLiteral("Setting files(*.ini)"));
    if (path.isEmpty()) return;
    profilePath = path;
    labelProfile->setText(QFileInfo(path).fileName());
    labelProfile->setToolTip(QDir::toNativeSeparators(path));
    radioProfile->setChecked(true);
    showReadiness();
}

void ProductionDialog::chooseFirmware() {
    const QString path = Prompts::current().openFileName(
        this, QStringLiteral("Choose firmware"), QDir::currentPath(), QStringLiteral("HEX files(*.hex)"));
    if (path.isEmpty()) return;
    QString error;
    firmware = ProductionSetup::loadFirmware(path, model, &error);
    labelFirmware->setStyleSheet(QString());
    if (!firmware) {
        firmwarePath.clear();
        labelFirmware->setText(QStringLiteral("None"));
        refuse(error);
        return;
    }
    firmwarePath = path;
    labelFirmware->setText(
        QStringLiteral("%1 (version %2)").arg(QFileInfo(path).fileName()).arg(firmware->version));
    labelFirmware->setToolTip(QDir::toNativeSeparators(path));
}

void ProductionDialog::chooseRecord() {
    const QString path = Prompts::current().saveFileName(
        this, QStringLiteral("Choose record file"), QDir::currentPath(), QStringLiteral("Records (*.csv *.sqlite *.db)"),
        Prompts::Existing::Offer); // an existing record is continued, not replaced
    if (path.isEmpty()) return;
    recordPath = path;
    // The name fits the set-up; the whole path is one hover away.
    labelRecord->setText(QFileInfo(path).fileName());
    labelRecord->setToolTip(QDir::toNativeSeparators(path));
    showReadiness();
}

bool ProductionDialog::showReadiness() {
    const bool noProfile = radioProfile->isChecked() && profilePath.isEmpty();
    const bool noRecord = recordPath.isEmpty();
    // What is missing is said beside its field, where the eye goes to fill it in.
    const auto mark = [](QLabel* l, bool missing, const QString& text) {
        if (missing) l->setText(text);
        else if (l->text() == text) l->clear();
        l->setProperty("missing", missing);
        repolish(l);
    };
    mark(labelProfile, noProfile, NoProfile);
    mark(labelRecord, noRecord, NoRecord);
    const bool ready = !noProfile && !noRecord;
    btnStart->setEnabled(ready && !run);
    return ready;
}

std::optional<QVector<ParameterValue>> ProductionDialog::settings(QString* refusal) const {
    if (radioProfile->isChecked()) {
        auto values = DriverSession::profileValues(profilePath, model);
        if (!values)
            *refusal =
                QStringLiteral("Could not read profile %1.").arg(QDir::toNativeSeparators(profilePath));
        return values;
    }
    // The window's values take the path of a profile file, so that both sources give a driver
    // the same writes, with the same tests and clamps.
    QTemporaryDir dir;
    const QString path = dir.filePath(profileFileName(model));
    std::optional<QVector<ParameterValue>> values;
    if (dir.isValid() && writeProfileFile(path, model, windowValues))
        values = DriverSession::profileValues(path, model);
    if (!values) *refusal = QStringLiteral("Could not take the values in the window.");
    return values;
}

std::optional<ProductionSetup> ProductionDialog::setup(QString* refusal) const {
    const std::optional<QVector<ParameterValue>> values = settings(refusal);
    if (!values) return std::nullopt;
    ProductionSetup s;
    s.model = model;
    s.settings = *values;
    s.addressStart = spinAddressStart->value();
    s.addressStep = spinAddressStep->value();
    s.verify = checkVerify->isChecked();
    s.firmware = firmware;
    s.recordPath = recordPath;
    s.count = spinCount->value();
    return s;
}

bool ProductionDialog::firmwareStillServes() {
    if (firmwarePath.isEmpty()) return true;
    QString error;
    firmware = ProductionSetup::loadFirmware(firmwarePath, model, &error);
    if (firmware) return true;
    // Why, beside the field; the file stays named there until another is chosen.
    labelFirmware->setStyleSheet(QStringLiteral("color: rgb(210, 0, 0);"));
    labelFirmware->setText(error);
    refuse(error);
    return false;
}

void ProductionDialog::start() {
    if (run || !showReadiness()) return;
    // The firmware file is read again: it may have changed since it was chosen, and a file that
    // cannot serve is refused before the first frame.
    if (!firmwareStillServes()) return;
    QString refusal;
    const std::optional<ProductionSetup> s = setup(&refusal);
    if (s) {
        run = std::make_unique<ProductionRun>(link, *s);
        refusal = run->prepare();
    }
    if (!refusal.isEmpty()) {
        run.reset();
        refuse(refusal);
        return;
    }
    connect(run.get(), &ProductionRun::prompt, labelPrompt, &QLabel::setText);
    connect(run.get(), &ProductionRun::step, this, &ProductionDialog::showStep);
    connect(run.get(), &ProductionRun::refused, this, [this](const QString& text) {
        labelResult->setText(QStringLiteral("REFUSED"));
        labelResult->setProperty("result", QStringLiteral("fail"));
        repolish(labelResult);
        labelDetail->setText(text);
        labelStep->clear();
    });
    connect(run.get(), &ProductionRun::driverDone, this, &ProductionDialog::showDriver);
    // A record's database out of reach holds the line until it is back: said in red meanwhile.
    connect(run.get(), &ProductionRun::recordReach, this,
            [this](bool away, const QString& text) { showStatus(text, away); });
    labelContinuation->setText(
        run->runId() > 0 ? QStringLiteral("Run %1. %2").arg(run->runId()).arg(run->continuation()).trimmed()
                         : run->continuation());
    showStatus(QString());
    toolLost = false;
    setRunning(true);
    clock.start();
    showCounters();
    // The run goes on from the event loop, so that Start's click is over before it begins.
    QTimer::singleShot(0, this, &ProductionDialog::runToTheEnd);
}

void ProductionDialog::runToTheEnd() {
    const QString lastWord = run->run();
    labelPrompt->clear();
    labelStep->clear();
    if (!lastWord.isEmpty())
        showStatus(lastWord, true);
    else if (!toolLost)
        showStatus(QStringLiteral("The run is over."));
    // run() has returned: no loop of the run is left on the stack, so it can go.
    run.reset();
    setRunning(false);
    if (closeWhenStopped) close();
}

void ProductionDialog::stop() {
    if (!run) return;
    showStatus(QStringLiteral("Stopping after this step..."));
    run->requestStop();
}

void ProductionDialog::closeEvent(QCloseEvent* event) {
    if (!run) {
        closeWhenStopped = false;
        QDialog::closeEvent(event);
        return;
    }
    closeAfterTheRun();
    event->ignore();
}

void ProductionDialog::reject() {
    // Esc would hide the dialog with its run still going.
    if (run)
        closeAfterTheRun();
    else
        QDialog::reject();
}

void ProductionDialog::closeAfterTheRun() {
    // runToTheEnd() closes the dialog once run() has returned.
    closeWhenStopped = true;
    stop();
}

void ProductionDialog::refuse(const QString& text) {
    showStatus(text, true);
    Prompts::current().information(this, QLatin1String(TipTitle), text);
}

void ProductionDialog::showStatus(const QString& text, bool alarm) {
    labelStatus->setStyleSheet(alarm ? QStringLiteral("color: rgb(210, 0, 0); font-weight: bold;")
                                     : QString());
    labelStatus->setText(text);
}

void ProductionDialog::showStep(const QString& text) {
    // The driver on the line now, until its own result replaces the last one.
    labelPrompt->clear();
    // Its number and address are its own once its write begins.
    const std::optional<DriverSlot> slot = run->slot();
    labelResult->setText(slot ? QStringLiteral("Driver %1").arg(slot->number) : QStringLiteral("Driver"));
    labelResult->setProperty("result", QStringLiteral("none"));
    repolish(labelResult);
    labelDetail->setText(slot ? QStringLiteral("Address %1").arg(slot->address) : QString());
    labelStep->setText(text);
}

void ProductionDialog::showDriver(const DriverRecord& record, const QString& failedValue) {
    labelResult->setText(record.passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
    labelResult->setProperty("result", record.passed ? QStringLiteral("pass") : QStringLiteral("fail"));
    repolish(labelResult);
    labelDetail->setText(ProductionRun::summary(record, failedValue));
    labelStep->clear();
    showCounters();
}

void ProductionDialog::showCounters() {
    const int passed = run ? run->passed() : 0;
    const int failed = run ? run->failed() : 0;
    labelPassed->setText(QStringLiteral("Passed: %1").arg(passed));
    labelFailed->setText(QStringLiteral("Failed: %1").arg(failed));
    const qint64 ms = clock.isValid() ? qMax<qint64>(1, clock.elapsed()) : 0;
    const int perHour = ms > 0 ? qRound((passed + failed) * 3600000.0 / double(ms)) : 0;
    labelPerHour->setText(QStringLiteral("Drivers per hour: %1").arg(perHour));
}

void ProductionDialog::setRunning(bool on) {
    setupBox->setEnabled(!on);
    btnStop->setEnabled(on);
    showReadiness();
}
