/*
 * Lets an operator set up a production run, starts a Station with that set-up and shows what the
 * station reports. The constructor builds both halves; after that nearly each change in the set-up
 * goes through showReadiness(), which decides whether Start is enabled. start() gathers the
 * widgets into a StationSetup, lends the window's port, prepares the station, then queues
 * runToTheEnd(), which waits in Station::run() and puts everything back. The `station` pointer is
 * the shared state: non-null means a run is on, and Start, closing, Esc and the counters all
 * depend on it. It therefore has to be set before setRunning(true) and reset before
 * setRunning(false).
 */
#include "productiondialog.h"

#include "profile.h"
#include "prompts.h"
#include "recordtarget.h"
#include "scannedunits.h"
#include "serialport.h"
#include "station.h"
#include "style.h"
#include "toolpanel.h"
#include "version.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The selectors in square brackets match dynamic properties, and Qt applies them when a widget is
// polished. Changing a property alone does not recolour a label; mark() polishes again for that
// reason.
const char* const ResultStyle = R"(
QLabel#labelResult { border: 1px solid #32414B; border-radius: 4px; color: white; }
QLabel#labelResult[result="pass"] { background-color: rgb(0, 160, 0); }
QLabel#labelResult[result="fail"] { background-color: rgb(210, 0, 0); }
QLabel#labelResult[result="none"], QLabel#labelResult[result="busy"] {
    background-color: rgb(228, 230, 229); color: rgb(50, 50, 50); }
QLabel[missing="true"] { color: rgb(210, 0, 0); }
)";

const QString NoProfile = QStringLiteral("Choose a profile file.");
const QString NoRecord = QStringLiteral("Choose a record file.");
// Serves for an empty URL field and also for text that parses as some other kind of record.
const QString NoUrl = QStringLiteral("Give the database as postgresql://user@host:port/dbname.");
const QString NoTool = QStringLiteral("Choose at least one tool.");
const QString NoRunsInCsv = QStringLiteral("A CSV record has no runs to join.");

// What the dialog remembers between runs. Never the password: it lives in its field until the
// dialog closes.
const QString SettingRecordUrl = QStringLiteral("production/recordUrl");
// The operator's name is stored at each start; the URL only when the database is the chosen
// record.
const QString SettingOperator = QStringLiteral("production/operator");

// The values are the row numbers of comboJoinRun, so the order here and the order of its
// addItems() call must change together.
enum JoinIndex { JoinNone, JoinId, JoinLatest };

// Made without a parent: the layout it is added to gives it one, and with that an owner. Word wrap
// is on for every label made here; buildRun() turns it off again for the counters.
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

QLineEdit* edit(const char* name, const QString& placeholder) {
    auto* e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    e->setPlaceholderText(placeholder);
    return e;
}

// Says what is missing beside its field (or takes the saying away), in red.
void mark(QLabel* l, const QString& problem, const QString& otherwise = QString()) {
    l->setText(problem.isEmpty() ? otherwise : problem);
    // The property is what the style sheet's missing="true" rule looks at, so an empty `problem`
    // also takes the red away.
    l->setProperty("missing", !problem.isEmpty());
    // Unpolish and polish make the style evaluate the property selectors again; without them the
    // label would keep its earlier colour.
    l->style()->unpolish(l);
    l->style()->polish(l);
}
} // namespace

// `givenTools` may have either function empty, and each is filled in on its own. `link` is kept by
// reference and used again when a run lends and takes back the port, so it must outlive the
// dialog.
ProductionDialog::ProductionDialog(SerialPort& link, DriverModel model, WindowValues windowValues,
                                   QWidget* parent, Tools givenTools)
    : QDialog(parent)
    , link(link)
    , model(model)
    , windowValues(std::move(windowValues))
    , tools(std::move(givenTools))
    , units(std::make_unique<ScannedUnits>()) {
    // The default asks the link anew at each call, so "Look again" sees ports that have come or
    // gone. If the link lists nothing but has a port name, that one port is offered, so the list
    // is not empty for a window that has a tool.
    if (!tools.ports)
        tools.ports = [&link] {
            QStringList ports = link.listedPorts();
            if (ports.isEmpty() && !link.portName().isEmpty()) ports << link.portName();
            return ports;
        };
    // The backend is taken from the link once, here, and the same one is handed out whatever port
    // is asked for.
    if (!tools.backend) tools.backend = [backend = link.backend()](const QString&) { return backend; };
    setObjectName(QStringLiteral("ProductionDialog"));
    setWindowTitle(QStringLiteral("Production - %1").arg(modelInfo(model).name));
    setWindowModality(Qt::WindowModal);
    setStyleSheet(commonStyleSheet() + QLatin1String(ResultStyle));
    setFont(QFont(QStringLiteral("Arial"), 10));

    auto* title = label("labelTitle", QFont(QStringLiteral("Arial"), 18, QFont::Bold));
    title->setText(QStringLiteral("Production programming: %1").arg(modelInfo(model).name));
    // Both buttons must exist before buildSetup(), because it ends in lookForTools() and so in
    // showReadiness(), which enables or disables btnStart.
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
    // The label is empty at zero, so it shows a number only while entered lines wait for a tool.
    connect(units.get(), &ScannedUnits::waitingChanged, this, [this](int count) {
        labelUnits->setText(count > 0 ? QStringLiteral("Entered, not yet taken: %1").arg(count) : QString());
    });
    // Comes after both halves are built, since it touches the set-up box, the Stop button and the
    // unit field. With no station yet it leaves Stop and the unit field disabled.
    setRunning(false);
    showCounters();
    resize(1100, 620);
}

// Defined here, where ScannedUnits and Station are complete types, as their unique_ptrs need; the
// header only declares them. Members go in reverse order, so the station is destroyed before the
// `units` it may point to.
ProductionDialog::~ProductionDialog() = default;

// Builds the left half and connects it. Initial values are set before the connections are made, so
// that filling the form does not set off the handlers; the tools are looked up last, when every
// widget that showReadiness() reads exists.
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
    // Without a source for window values the profile file is the only choice left, and it has just
    // been ticked.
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
    // Qt shows this text in place of the minimum, so a count of 0 reads "Until stopped" and
    // start() passes that 0 on as the count.
    spinCount->setSpecialValueText(QStringLiteral("Until stopped"));
    form->addRow(QStringLiteral("First DMX address:"), spinAddressStart);
    form->addRow(QStringLiteral("Address step:"), spinAddressStep);
    form->addRow(QStringLiteral("Drivers:"), spinCount);

    checkVerify = new QCheckBox(QStringLiteral("Verify by reading back"));
    checkVerify->setObjectName(QStringLiteral("checkVerify"));
    checkVerify->setChecked(true);
    form->addRow(QString(), checkVerify);

    // The fast pace reads every write back: the verify box is ticked and held while it is chosen.
    comboPace = new QComboBox;
    comboPace->setObjectName(QStringLiteral("comboPace"));
    comboPace->addItems({QStringLiteral("The windows' pace"),
                         QStringLiteral("Fast: as quick as the driver takes it, every write read back")});
    // Index 1 is the fast pace, here and in start(). Going back to the windows' pace frees the
    // verify box but leaves it ticked, whatever it was before.
    connect(comboPace, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        const bool fast = index == 1;
        if (fast) checkVerify->setChecked(true);
        checkVerify->setEnabled(!fast);
    });
    form->addRow(QStringLiteral("Pace:"), comboPace);

    labelFirmware = label("labelFirmware");
    labelFirmware->setText(QStringLiteral("None"));
    auto* chooseFirmware = button("btnChooseFirmware", QStringLiteral("Choose..."));
    auto* noFirmware = button("btnNoFirmware", QStringLiteral("None"));
    auto* firmwareRow = new QHBoxLayout;
    firmwareRow->addWidget(labelFirmware, 1);
    firmwareRow->addWidget(chooseFirmware);
    firmwareRow->addWidget(noFirmware);
    form->addRow(QStringLiteral("Firmware:"), firmwareRow);

    listTools = new QListWidget;
    listTools->setObjectName(QStringLiteral("listTools"));
    listTools->setMaximumHeight(90);
    auto* lookAgain = button("btnListTools", QStringLiteral("Look again"));
    labelTools = label("labelTools");
    auto* toolsRow = new QHBoxLayout;
    toolsRow->addWidget(listTools, 1);
    toolsRow->addWidget(lookAgain, 0, Qt::AlignTop);
    form->addRow(QStringLiteral("Tools:"), toolsRow);
    form->addRow(QString(), labelTools);

    radioRecordFile = new QRadioButton(QStringLiteral("A file (.csv, .sqlite, .db)"));
    radioRecordFile->setObjectName(QStringLiteral("radioRecordFile"));
    radioRecordFile->setChecked(true);
    radioRecordDatabase = new QRadioButton(QStringLiteral("A PostgreSQL database"));
    radioRecordDatabase->setObjectName(QStringLiteral("radioRecordDatabase"));
    labelRecord = label("labelRecord");
    auto* chooseRecord = button("btnChooseRecord", QStringLiteral("Choose..."));
    auto* recordRow = new QHBoxLayout;
    recordRow->addWidget(radioRecordFile);
    recordRow->addWidget(chooseRecord);
    editRecordUrl = edit("editRecordUrl", QStringLiteral("postgresql://user@host:port/dbname"));
    // Set before textChanged is connected below: a remembered URL must not switch the record from
    // file to database by itself.
    editRecordUrl->setText(QSettings().value(SettingRecordUrl).toString());
    // Handed to the connection in memory only: never saved, never shown, never in the URL.
    editPassword = edit("editPassword", QStringLiteral("Password, if the server asks for one"));
    editPassword->setEchoMode(QLineEdit::Password);
    labelRecordUrl = label("labelRecordUrl");
    form->addRow(QStringLiteral("Record:"), recordRow);
    form->addRow(QString(), labelRecord);
    form->addRow(QString(), radioRecordDatabase);
    form->addRow(QString(), editRecordUrl);
    form->addRow(QString(), editPassword);
    form->addRow(QString(), labelRecordUrl);

    comboJoinRun = new QComboBox;
    comboJoinRun->setObjectName(QStringLiteral("comboJoinRun"));
    // The rows are in the order of JoinIndex, which joinChoice() and showReadiness() compare with
    // the current index.
    comboJoinRun->addItems({QStringLiteral("A new run"), QStringLiteral("Join run number"),
                            QStringLiteral("Join the newest open run")});
    spinJoinRun = new QSpinBox;
    spinJoinRun->setObjectName(QStringLiteral("spinJoinRun"));
    spinJoinRun->setRange(1, 999999999);
    labelJoinRun = label("labelJoinRun");
    auto* joinRow = new QHBoxLayout;
    joinRow->addWidget(comboJoinRun, 1);
    joinRow->addWidget(spinJoinRun);
    form->addRow(QStringLiteral("Run:"), joinRow);
    form->addRow(QString(), labelJoinRun);

    editOperator = edit("editOperator", QStringLiteral("Who programs the drivers"));
    editOperator->setText(QSettings().value(SettingOperator).toString());
    form->addRow(QStringLiteral("Operator:"), editOperator);
    checkUnits = new QCheckBox(QStringLiteral("Identify each unit (typed or scanned)"));
    checkUnits->setObjectName(QStringLiteral("checkUnits"));
    checkUnits->setChecked(true);
    form->addRow(QString(), checkUnits);

    connect(chooseProfile, &QPushButton::clicked, this, &ProductionDialog::chooseProfile);
    connect(chooseFirmware, &QPushButton::clicked, this, &ProductionDialog::chooseFirmware);
    // Clears the loaded image and its path together. With an empty path firmwareStillServes() has
    // nothing to reload, and start() hands the station an empty firmware. The style is cleared
    // too, because a failed reload may have left the label red.
    connect(noFirmware, &QPushButton::clicked, this, [this] {
        firmware.reset();
        firmwarePath.clear();
        labelFirmware->setStyleSheet(QString());
        labelFirmware->setText(QStringLiteral("None"));
    });
    connect(chooseRecord, &QPushButton::clicked, this, &ProductionDialog::chooseRecord);
    connect(lookAgain, &QPushButton::clicked, this, &ProductionDialog::lookForTools);
    // itemChanged is what a tick or untick of a port emits, so Start follows the number of ticked
    // tools.
    connect(listTools, &QListWidget::itemChanged, this, &ProductionDialog::showReadiness);
    // Two choices in one box: each pair of buttons excludes only its own other.
    for (auto pair : {std::make_pair(radioWindowValues, radioProfile),
                      std::make_pair(radioRecordFile, radioRecordDatabase)}) {
        auto* group = new QButtonGroup(box);
        group->addButton(pair.first);
        group->addButton(pair.second);
    }
    // One button of each pair is enough: the pairs are exclusive, so choosing the other one
    // toggles this one as well.
    for (QRadioButton* r : {radioProfile, radioRecordFile})
        connect(r, &QRadioButton::toggled, this, &ProductionDialog::showReadiness);
    // Typing a URL chooses the database. The explicit showReadiness() is for the later keystrokes,
    // when the button is already checked and setChecked() emits nothing.
    connect(editRecordUrl, &QLineEdit::textChanged, this, [this] {
        radioRecordDatabase->setChecked(true);
        showReadiness();
    });
    connect(comboJoinRun, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ProductionDialog::showReadiness);
    // Last on purpose: it runs showReadiness(), which reads the profile, tool, record and run
    // widgets made above.
    lookForTools();
    return box;
}

// Builds the right half: the unit field, an empty grid that start() fills with one panel per tool,
// and the counters. The grid takes the spare height.
QWidget* ProductionDialog::buildRun() {
    auto* box = new QGroupBox(QStringLiteral("Run"));
    auto* layout = new QVBoxLayout(box);
    editUnit = edit("editUnit", QStringLiteral("Type or scan the unit, then Enter"));
    editUnit->setFont(QFont(QStringLiteral("Arial"), 14));
    labelUnits = label("labelUnits");
    auto* unitRow = new QHBoxLayout;
    auto* unitLabel = new QLabel(QStringLiteral("Unit:"));
    unitLabel->setFont(QFont(QStringLiteral("Arial"), 14, QFont::Bold));
    unitRow->addWidget(unitLabel);
    unitRow->addWidget(editUnit, 1);
    unitRow->addWidget(labelUnits);
    panelGrid = new QGridLayout;
    labelContinuation = label("labelContinuation");
    labelPassed = label("labelPassed", QFont(QStringLiteral("Arial"), 14, QFont::Bold));
    labelFailed = label("labelFailed", QFont(QStringLiteral("Arial"), 14, QFont::Bold));
    labelRefused = label("labelRefused", QFont(QStringLiteral("Arial"), 14, QFont::Bold));
    labelPerHour = label("labelPerHour", QFont(QStringLiteral("Arial"), 14, QFont::Bold));
    auto* counters = new QHBoxLayout;
    for (QLabel* l : {labelPassed, labelFailed, labelRefused, labelPerHour}) {
        // label() turned wrapping on; a counter such as "Drivers per hour: 120" should stay on one
        // line.
        l->setWordWrap(false);
        counters->addWidget(l);
    }
    layout->addLayout(unitRow);
    layout->addLayout(panelGrid, 1);
    layout->addWidget(labelContinuation);
    layout->addLayout(counters);
    // A scanner types the line and Enter: the line goes to the next tool that asks for a unit.
    connect(editUnit, &QLineEdit::returnPressed, this, [this] {
        // The text is handed over before the field is cleared, and the field is then ready for the
        // next scan even if no tool has taken this line yet.
        units->enter(editUnit->text());
        editUnit->clear();
    });
    return box;
}

// Fills the list again from tools.ports() and keeps the ticks of ports that are still there. A
// ticked port that is no longer listed drops out of the choice; a new one appears unticked.
void ProductionDialog::lookForTools() {
    QStringList checked = chosenTools();
    // At first the window's own tool is the one chosen.
    if (listTools->count() == 0 && !link.portName().isEmpty()) checked << link.portName();
    // Each setCheckState() would otherwise emit itemChanged and run showReadiness() on a
    // half-filled list. One call after the loop does instead.
    listTools->blockSignals(true);
    listTools->clear();
    for (const QString& port : tools.ports()) {
        auto* item = new QListWidgetItem(port, listTools);
        // Ports can be ticked but not selected or edited, so an item's text remains the port name
        // that chosenTools() returns.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.contains(port) ? Qt::Checked : Qt::Unchecked);
    }
    listTools->blockSignals(false);
    if (btnStart) showReadiness();
}

// Returns the ticked ports in list order, and an empty list when none is ticked, which
// showReadiness() reports as a missing tool.
QStringList ProductionDialog::chosenTools() const {
    QStringList chosen;
    for (int i = 0; i < listTools->count(); ++i)
        if (listTools->item(i)->checkState() == Qt::Checked) chosen << listTools->item(i)->text();
    return chosen;
}

void ProductionDialog::chooseProfile() {
    const QString path = Prompts::current().openFileName(
        this, QStringLiteral("Choose profile"), QDir::currentPath(), QStringLiteral("Setting files(*.ini)"));
    // A cancelled prompt gives an empty path and leaves the earlier choice as it was.
    if (path.isEmpty()) return;
    profilePath = path;
    labelProfile->setText(QFileInfo(path).fileName());
    labelProfile->setToolTip(QDir::toNativeSeparators(path));
    // If the button was already checked this emits nothing, hence the explicit showReadiness()
    // after it, which also renews the label for a second file.
    radioProfile->setChecked(true);
    showReadiness();
}

// Loads the file at once, so that an unsuitable one is refused when it is chosen. A failed load
// also drops the firmware chosen before, and the run would then go without any; a cancelled prompt
// changes nothing.
void ProductionDialog::chooseFirmware() {
    const QString path = Prompts::current().openFileName(
        this, QStringLiteral("Choose firmware"), QDir::currentPath(), QStringLiteral("HEX files(*.hex)"));
    if (path.isEmpty()) return;
    QString error;
    firmware = ProductionSetup::loadFirmware(path, model, &error);
    labelFirmware->setStyleSheet(QString());
    if (!firmware) {
        // The path must go with the image: left in place, it would make firmwareStillServes() load
        // the earlier file again at Start.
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

// Only stores the path and selects the file option. Whether the name can be a record is judged by
// RecordTarget::parse() in showReadiness(), which also writes the label.
void ProductionDialog::chooseRecord() {
    const QString path = Prompts::current().saveFileName(
        this, QStringLiteral("Choose record file"), QDir::currentPath(),
        QStringLiteral("Records (*.csv *.sqlite *.db)"),
        Prompts::Existing::Offer); // an existing record is continued, not replaced
    if (path.isEmpty()) return;
    recordPath = path;
    // The name fits the set-up; the whole path is one hover away.
    labelRecord->setToolTip(QDir::toNativeSeparators(path));
    radioRecordFile->setChecked(true);
    showReadiness();
}

QString ProductionDialog::recordText() const {
    return radioRecordFile->isChecked() ? recordPath : editRecordUrl->text().trimmed();
}

// Every branch returns a value, which is why start() may dereference the result unchecked. The
// number in spinJoinRun counts only for JoinId; a new run is a default RunChoice.
std::optional<RunChoice> ProductionDialog::joinChoice() const {
    switch (comboJoinRun->currentIndex()) {
    case JoinId:
        return RunChoice{RunChoice::Kind::Id, spinJoinRun->value()};
    case JoinLatest:
        return RunChoice{RunChoice::Kind::Latest, 0};
    default:
        return RunChoice{};
    }
}

// Works everything out afresh from the widgets, so it can be called at any time and in any order
// once they exist. start() calls it again as its own last check.
bool ProductionDialog::showReadiness() {
    // What is missing is said beside its field, where the eye goes to fill it in.
    const bool noProfile = radioProfile->isChecked() && profilePath.isEmpty();
    mark(labelProfile, noProfile ? NoProfile : QString(),
         profilePath.isEmpty() ? QString() : QFileInfo(profilePath).fileName());
    const bool noTool = chosenTools().isEmpty();
    mark(labelTools, noTool ? NoTool : QString());

    const bool file = radioRecordFile->isChecked();
    QString fileProblem, urlProblem;
    // Stays empty unless the chosen kind of record parses, so further down it stands for "the
    // record is usable".
    std::optional<RecordTarget> target;
    if (file && recordPath.isEmpty()) {
        fileProblem = NoRecord;
    } else if (file) {
        // On failure the parser's own message becomes the text beside the field.
        target = RecordTarget::parse(recordPath, &fileProblem);
    } else if (editRecordUrl->text().trimmed().isEmpty()) {
        urlProblem = NoUrl;
    } else {
        target = RecordTarget::parse(editRecordUrl->text().trimmed(), &urlProblem);
        // The parser also knows file records. Text in the URL field that turns out to name one is
        // refused, so that the database option cannot end up writing a file.
        if (target && target->kind != RecordTarget::Kind::Postgres) {
            target.reset();
            urlProblem = NoUrl;
        }
    }
    // Only the problem of the chosen kind can be set; the other label falls back to the file name
    // or to nothing.
    mark(labelRecord, fileProblem, recordPath.isEmpty() ? QString() : QFileInfo(recordPath).fileName());
    mark(labelRecordUrl, urlProblem);
    editPassword->setEnabled(!file);

    spinJoinRun->setEnabled(comboJoinRun->currentIndex() == JoinId);
    // For example, a record parsed as CSV with "Join the newest open run" selected gives true and
    // blocks Start, while the same file with "A new run" gives false.
    const bool joinsCsv =
        comboJoinRun->currentIndex() != JoinNone && target && target->kind == RecordTarget::Kind::Csv;
    mark(labelJoinRun, joinsCsv ? NoRunsInCsv : QString());

    // Firmware, operator and units are optional and do not count here.
    const bool ready = !noProfile && !noTool && target && !joinsCsv;
    // The button also needs that no run is on, but the return value leaves that out; start() tests
    // `station` itself.
    btnStart->setEnabled(ready && !station);
    return ready;
}

// Gives the parameter values for every driver of the run, or nothing with the reason in `refusal`.
// `refusal` must not be null; it is written only on failure.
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
    // The three steps depend on each other: a usable temporary folder, the file written, the file
    // read back. If one fails, `values` stays empty and the same refusal covers them all. The
    // folder is deleted on return, when the values are already in memory.
    if (dir.isValid() && writeProfileFile(path, model, windowValues))
        values = DriverSession::profileValues(path, model);
    if (!values) *refusal = QStringLiteral("Could not take the values in the window.");
    return values;
}

// With no file chosen there is nothing to check. Otherwise the reloaded image replaces the old
// one, so start() passes on what the file holds now. Unlike chooseFirmware(), a failure keeps the
// path, so the next Start tries the same file again.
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

// Everything that can refuse comes first, and the visible part of the run is set up only after
// prepare() has succeeded. A refusal on the way leaves no station behind and the window's port
// back with its link.
void ProductionDialog::start() {
    if (station || !showReadiness()) return;
    // The firmware file is read again: it may have changed since it was chosen, and a file that
    // cannot serve is refused before the first frame.
    if (!firmwareStillServes()) return;
    QString refusal;
    // The profile the settings came from is traced in every row: the window's values are saved
    // into one for the run.
    QTemporaryDir profileDir;
    const std::optional<QVector<ParameterValue>> values = settings(&refusal);
    if (!values) {
        refuse(refusal);
        return;
    }
    StationSetup s;
    ProductionSetup& p = s.production;
    p.model = model;
    p.settings = *values;
    p.addressStart = spinAddressStart->value();
    p.addressStep = spinAddressStep->value();
    // The fast pace keeps this box ticked and disabled, so Pace::Fast goes out with verify on.
    p.verify = checkVerify->isChecked();
    p.pace = comboPace->currentIndex() == 1 ? Pace::Fast : Pace::Windows;
    p.firmware = firmware;
    p.recordPath = recordText();
    // The password enters the set-up only for a database record; for a file it stays in its field.
    if (radioRecordDatabase->isChecked()) s.recordPassword = editPassword->text();
    p.count = spinCount->value();
    s.profilePath = profilePath;
    if (!radioProfile->isChecked()) {
        s.profilePath = profileDir.filePath(profileFileName(model));
        writeProfileFile(s.profilePath, model, windowValues);
    }
    s.tools = chosenTools();
    s.backend = tools.backend;
    s.join = *joinChoice();
    // Lines left over from the previous run are thrown away, or the first driver of this run could
    // be given an old unit.
    units->clear();
    // The station gets a plain pointer to the dialog's object, and only when units are to be
    // identified.
    if (checkUnits->isChecked()) s.units = units.get();
    s.operatorName = editOperator->text().trimmed();
    s.programVersion = QString::fromLatin1(DrelvoVersion);

    // Saved before the station is prepared, so the entries are remembered even if the start is
    // refused.
    QSettings remembered;
    if (!radioRecordFile->isChecked()) remembered.setValue(SettingRecordUrl, editRecordUrl->text().trimmed());
    remembered.setValue(SettingOperator, editOperator->text().trimmed());

    // The window's port is let go before the station opens it, and taken back if it cannot start.
    lendPort(s.tools);
    // The dialog is the station's parent only so that it can be found; the pointer owns it.
    station = std::make_unique<Station>(std::move(s), this);
    // An empty string means that the station is ready to run; any other text is the reason it
    // cannot.
    refusal = station->prepare();
    if (!refusal.isEmpty()) {
        // The station goes first, so that it no longer holds the port when the window's link opens
        // it again. Only then is the user told.
        station.reset();
        takePortBack();
        refuse(refusal);
        return;
    }

    // The panels of the last run stay up until here, so its results can be read after it ends.
    // Deleting a widget also takes it out of the grid.
    qDeleteAll(panels);
    panels.clear();
    const QStringList chosen = station->tools();
    // One tool gets one column, two to four get two, five or more get three.
    const int across = chosen.size() > 4 ? 3 : chosen.size() > 1 ? 2 : 1;
    // The panels share the width alike, whatever each one shows.
    for (int column = 0; column < 3; ++column)
        panelGrid->setColumnStretch(column, column < across ? 1 : 0);
    // panels.size() is the index of the panel being added. With five tools and three columns the
    // fifth has index 4 and lands in row 4 / 3 = 1, column 4 % 3 = 1.
    for (const QString& port : chosen) {
        auto* panel = new ToolPanel(port);
        panelGrid->addWidget(panel, panels.size() / across, panels.size() % across);
        panels << panel;
    }
    // The station is new for each run, so its signals are connected each time; the connections end
    // when it is destroyed.
    Station* st = station.get();
    connect(st, &Station::prompt, this, [this](const QString& tool, const QString& text) {
        panelOf(tool)->showPrompt(text);
        // The focus moves only if the prompt is exactly this text, so the wording here has to
        // match the one the station sends.
        if (text == QLatin1String("Identify the unit.")) editUnit->setFocus();
    });
    connect(st, &Station::step, this,
            [this](const QString& tool, const QString& text) { panelOf(tool)->showStep(text); });
    connect(st, &Station::paceFellBack, this, [this](const QString& tool, const QString& why) {
        panelOf(tool)->showStep(why + QStringLiteral("; this driver goes on at the windows' pace."));
    });
    connect(st, &Station::driverDone, this,
            [this](const QString& tool, const DriverRecord& r, const QString& value) {
                panelOf(tool)->showDriver(r, value);
                showCounters();
            });
    connect(st, &Station::refused, this, [this](const QString& tool, const QString& text) {
        // Refusals are counted by the dialog itself, while passed and failed are asked of the
        // station.
        ++refusals;
        panelOf(tool)->showRefused(text);
        showCounters();
    });
    connect(st, &Station::toolLeft, this, [this](const QString& tool) { panelOf(tool)->showToolLeft(); });
    connect(st, &Station::toolBack, this, [this](const QString& tool) { panelOf(tool)->showToolBack(); });
    connect(st, &Station::toolEnded, this,
            [this](const QString& tool, const QString& why) { panelOf(tool)->showEnded(why); });
    // While the record is out of reach the text is shown as an alarm; once it is back, in the
    // normal style.
    connect(st, &Station::recordReach, this,
            [this](bool away, const QString& text) { showStatus(text, away); });
    QString continuation = station->continuation();
    // A new run in a database is named, as the command line names it, so that a second station
    // can join it by its number.
    if (continuation.isEmpty() && station->runId() > 0)
        continuation = QStringLiteral("Run %1, new in the record's database.").arg(station->runId());
    labelContinuation->setText(continuation);
    showStatus(QString());
    refusals = 0;
    // Needs `station` to be set, as showReadiness() keeps Start disabled because of it. It also
    // enables the unit field, which must happen before the field is given the focus below.
    setRunning(true);
    clock.start();
    showCounters();
    if (checkUnits->isChecked()) editUnit->setFocus();
    // The run goes on from the event loop, so that Start's click is over before it begins.
    QTimer::singleShot(0, this, &ProductionDialog::runToTheEnd);
}

// The port must be one of station->tools(), for which start() has made the panels; there is no
// fallback for another name.
ToolPanel* ProductionDialog::panelOf(const QString& port) const {
    for (ToolPanel* p : panels)
        if (p->port() == port) return p;
    Q_UNREACHABLE();
}

// Does nothing if the link's port is closed or not among the chosen tools. `lentPort` then stays
// empty, and that is how takePortBack() knows there is nothing to return.
void ProductionDialog::lendPort(const QStringList& chosen) {
    if (!link.isPortOpen() || !chosen.contains(link.portName())) return;
    lentPort = link.portName();
    // Noted before the watcher is stopped, so that takePortBack() starts it again only if it was
    // running.
    watching = link.isWatcherRunning();
    // Without the watcher the window does not take the closed port for a lost tool.
    link.StopScanSerialDetect();
    link.closePort();
}

// Undoes lendPort(). It may be called after any run: with nothing lent it returns at once, and
// clearing `lentPort` at the end makes a second call harmless.
void ProductionDialog::takePortBack() {
    if (lentPort.isEmpty()) return;
    // A tool that left during the run and is not back fails to open: the watcher, started again,
    // tells the window it is gone.
    link.openPort(lentPort);
    if (watching) link.StartScanSerialDetect();
    lentPort.clear();
}

// Stays inside station->run() for the whole run, while the nested event loop goes on serving the
// panels, Stop and closing.
void ProductionDialog::runToTheEnd() {
    const QString lastWord = station->run();
    // The station's last word takes precedence over the list of tools that left; only with neither
    // is the end reported without alarm.
    if (!lastWord.isEmpty())
        showStatus(lastWord, true);
    else if (!station->toolsGone().isEmpty())
        showStatus(
            QStringLiteral("The run is over. Tools that left: %1").arg(station->toolsGone().join(", ")),
            true);
    else
        showStatus(QStringLiteral("The run is over."));
    // Has to come before the reset: without a station showCounters() would put passed and failed
    // back to 0.
    showCounters();
    // run() has returned: no loop of the run is left on the stack, so it can go.
    station.reset();
    takePortBack();
    // After the reset, since showReadiness() enables Start only when `station` is null.
    setRunning(false);
    // closeEvent() now finds no station and lets the dialog go.
    if (closeWhenStopped) close();
}

// Only asks; the station ends in its own time and runToTheEnd() cleans up. Without a run it does
// nothing.
void ProductionDialog::stop() {
    if (!station) return;
    showStatus(QStringLiteral("Stopping after this step..."));
    station->requestStop();
}

void ProductionDialog::closeEvent(QCloseEvent* event) {
    if (!station) {
        // Cleared here, so that a dialog shown again does not close itself after its next run.
        closeWhenStopped = false;
        QDialog::closeEvent(event);
        return;
    }
    closeAfterTheRun();
    // The dialog stays open for now, because run() is still on the stack and uses it; the close is
    // made up for in runToTheEnd().
    event->ignore();
}

void ProductionDialog::reject() {
    // Esc would hide the dialog with its run still going.
    if (station)
        closeAfterTheRun();
    else
        QDialog::reject();
}

void ProductionDialog::closeAfterTheRun() {
    // runToTheEnd() closes the dialog once run() has returned.
    closeWhenStopped = true;
    stop();
}

// Puts the reason in the status line as well as in a message, so it can still be read after the
// message is dismissed.
void ProductionDialog::refuse(const QString& text) {
    showStatus(text, true);
    Prompts::current().information(this, QLatin1String(TipTitle), text);
}

void ProductionDialog::showStatus(const QString& text, bool alarm) {
    // An empty style sheet takes away the red and bold of an earlier alarm.
    labelStatus->setStyleSheet(alarm ? QStringLiteral("color: rgb(210, 0, 0); font-weight: bold;")
                                     : QString());
    labelStatus->setText(text);
}

void ProductionDialog::showCounters() {
    const int passed = station ? station->passed() : 0;
    const int failed = station ? station->failed() : 0;
    labelPassed->setText(QStringLiteral("Passed: %1").arg(passed));
    labelFailed->setText(QStringLiteral("Failed: %1").arg(failed));
    labelRefused->setText(QStringLiteral("Refused: %1").arg(refusals));
    // The clock is invalid until the first run starts, which gives a rate of 0. At least 1 ms is
    // assumed, so the division below cannot be by zero.
    const qint64 ms = clock.isValid() ? qMax<qint64>(1, clock.elapsed()) : 0;
    // Passed and failed drivers both count, refusals do not. With 10 passed and 2 failed after 30
    // minutes: 12 * 3600000 / 1800000 = 24 per hour.
    const int perHour = ms > 0 ? qRound((passed + failed) * 3600000.0 / double(ms)) : 0;
    labelPerHour->setText(QStringLiteral("Drivers per hour: %1").arg(perHour));
}

// Disabling the whole set-up box holds the choices still during a run, including checkUnits, on
// which the unit field depends. The closing showReadiness() brings Start into line with `station`.
void ProductionDialog::setRunning(bool on) {
    setupBox->setEnabled(!on);
    btnStop->setEnabled(on);
    editUnit->setEnabled(on && checkUnits->isChecked());
    showReadiness();
}
