/*
 * Lays out the panel that steers a SimTool and shows its traffic. Each group builder creates its
 * widgets, sets their starting values and only then connects them, so building them sends nothing
 * to the tool. User actions go to the tool directly or through applyDrivers and armFault, which
 * read several widgets at once. In the other direction, the tool's observer appends each record to
 * the wire log and queues showPlugged to refresh the checkbox.
 */
#include "simcontrolwindow.h"

#include "simtool.h"
#include "wirelogview.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

// The tool is held by reference and used again in the destructor, so it has to outlive the window.
// The observer goes in last, because the showPlugged it queues needs the checkbox from
// buildToolGroup.
SimControlWindow::SimControlWindow(SimTool& tool, QWidget* parent)
    : QWidget(parent)
    , tool(tool) {
    setWindowTitle(QStringLiteral("Simulated tool"));
    auto* top = new QHBoxLayout;
    auto* controls = new QVBoxLayout;
    controls->addWidget(buildToolGroup());
    controls->addWidget(buildDriversGroup());
    controls->addWidget(buildFaultsGroup());
    controls->addWidget(buildProductionGroup());
    controls->addWidget(buildSampleImagesGroup());
    controls->addStretch();
    top->addLayout(controls);
    top->addWidget(buildWireGroup(), 1);
    setLayout(top);
    resize(900, 420);

    // Records are made in whichever thread talks to the tool; they are shown from this one.
    tool.setObserver([this](const SimRecord& r) {
        if (r.fromHost)
            wire.sent(r.port, r.bytes);
        else
            wire.received(r.port, r.bytes);
        // Queued, so that the checkbox is touched from the window's own thread even when the
        // record was made in another; a direct call would use a widget outside the user-interface
        // thread.
        QMetaObject::invokeMethod(this, &SimControlWindow::showPlugged, Qt::QueuedConnection);
    });
}

// The observer captures this window, so it is withdrawn while the log and the widgets still exist.
SimControlWindow::~SimControlWindow() {
    tool.setObserver({});
}

QWidget* SimControlWindow::buildSampleImagesGroup() {
    sampleImagesGroup = new QGroupBox(QStringLiteral("Firmware update"));
    auto* layout = new QVBoxLayout(sampleImagesGroup);
    sampleImages = new QLabel;
    sampleImages->setObjectName(QStringLiteral("sampleImages"));
    sampleImages->setWordWrap(true);
    sampleImages->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(sampleImages);
    sampleImagesGroup->hide();
    return sampleImagesGroup;
}

void SimControlWindow::showSampleImages(const QString& dir) {
    sampleImages->setText(
        dir.isEmpty()
            ? QStringLiteral("The sample firmware images were not found.")
            : QStringLiteral("Sample images to try an update with, for the simulated drivers only (never for a "
                             "real driver), are in\n%1\n(\"Firmware update\" in a model window, then Browse.)")
                  .arg(QDir::toNativeSeparators(dir)));
    sampleImagesGroup->show();
}

// A folder counts only if it holds a file named README, and the one beside the program wins. For a
// program in /usr/bin the second candidate is /usr/bin/../share/drelvo-config/sample-images, which
// cleanPath turns into /usr/share/drelvo-config/sample-images.
QString SimControlWindow::sampleImagesBeside(const QString& programDir) {
    const QDir here(programDir);
    for (const QString& candidate : {here.filePath(QStringLiteral("sample-images")),
                                     here.filePath(QStringLiteral("../share/drelvo-config/sample-images"))})
        if (QFileInfo(candidate + QStringLiteral("/README")).isFile()) return QDir::cleanPath(candidate);
    return {};
}

void SimControlWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

QWidget* SimControlWindow::buildToolGroup() {
    auto* box = new QGroupBox(QStringLiteral("Tool"));
    auto* form = new QFormLayout(box);
    plugged = new QCheckBox(QStringLiteral("Plugged in"));
    plugged->setObjectName(QStringLiteral("plugged"));
    plugged->setChecked(tool.toolPlugged());
    connect(plugged, &QCheckBox::toggled, this, [this](bool on) { tool.setToolPlugged(on); });
    form->addRow(plugged);
    return box;
}

QWidget* SimControlWindow::buildDriversGroup() {
    auto* box = new QGroupBox(QStringLiteral("Drivers on the line"));
    auto* form = new QFormLayout(box);
    model = new QComboBox;
    model->setObjectName(QStringLiteral("model"));
    // applyDrivers casts the position in this list to SimModel, so the order of the names must
    // follow the values of that enumeration.
    model->addItems(
        {QStringLiteral("DRELVO-TX3"), QStringLiteral("DRELVO-TX2"), QStringLiteral("DRELVO-TX1")});
    count = new QSpinBox;
    count->setObjectName(QStringLiteral("count"));
    count->setRange(0, 8);
    count->setValue(tool.driverCount());
    bootloader = new QCheckBox(QStringLiteral("In the bootloader"));
    bootloader->setObjectName(QStringLiteral("bootloader"));
    powered = new QCheckBox(QStringLiteral("Powered"));
    powered->setObjectName(QStringLiteral("powered"));
    powered->setChecked(true);
    form->addRow(QStringLiteral("Model:"), model);
    form->addRow(QStringLiteral("Count:"), count);
    form->addRow(bootloader);
    form->addRow(powered);
    connect(model, qOverload<int>(&QComboBox::currentIndexChanged), this, &SimControlWindow::applyDrivers);
    connect(count, qOverload<int>(&QSpinBox::valueChanged), this, &SimControlWindow::applyDrivers);
    connect(bootloader, &QCheckBox::toggled, this, &SimControlWindow::applyDrivers);
    connect(powered, &QCheckBox::toggled, this, [this](bool on) { tool.setPower(on); });
    return box;
}

// Replaces all the drivers even if only one setting changed. showDriverCount calls this directly,
// with the count's signal blocked, so that the drivers are replaced exactly once even when the
// count stays the same.
void SimControlWindow::applyDrivers() {
    // New drivers come with their factory settings and powered; keep the power as shown.
    tool.setDrivers(SimModel(model->currentIndex()), count->value(), bootloader->isChecked());
    if (!powered->isChecked()) tool.setPower(false);
}

QWidget* SimControlWindow::buildFaultsGroup() {
    auto* box = new QGroupBox(QStringLiteral("Faults"));
    auto* form = new QFormLayout(box);
    fault = new QComboBox;
    fault->setObjectName(QStringLiteral("fault"));
    const QList<QPair<QString, SimFault>> kinds{
        {QStringLiteral("No answer"), SimFault::Silent},
        {QStringLiteral("Wrong first byte"), SimFault::WrongFirstByte},
        {QStringLiteral("Late answer"), SimFault::Late},
        {QStringLiteral("Answer in pieces"), SimFault::Split},
        {QStringLiteral("Answer byte by byte"), SimFault::ByteByByte},
        {QStringLiteral("Garbage"), SimFault::Garbage},
        {QStringLiteral("First byte only"), SimFault::Short},
        {QStringLiteral("Unplug on the frame"), SimFault::Unplug},
    };
    // The enumerator travels as item data and armFault reads it back from there, so this list can
    // be reordered freely, unlike the model names.
    for (const auto& k : kinds)
        fault->addItem(k.first, int(k.second));
    faultDelay = new QSpinBox;
    faultDelay->setObjectName(QStringLiteral("faultDelay"));
    faultDelay->setRange(0, 5000);
    faultDelay->setValue(150);
    faultDelay->setSuffix(QStringLiteral(" ms"));
    faultDelay->setToolTip(
        QStringLiteral("How late a late answer comes, or the gap between the pieces of an answer in pieces"));
    firstPiece = new QSpinBox;
    firstPiece->setObjectName(QStringLiteral("firstPiece"));
    firstPiece->setRange(1, 8);
    firstPiece->setSuffix(QStringLiteral(" bytes"));
    firstPiece->setToolTip(QStringLiteral("What an answer in pieces delivers before the gap"));
    auto* buttons = new QHBoxLayout;
    auto* once = new QPushButton(QStringLiteral("Next frame"));
    auto* always = new QPushButton(QStringLiteral("Always"));
    auto* off = new QPushButton(QStringLiteral("Off"));
    buttons->addWidget(once);
    buttons->addWidget(always);
    buttons->addWidget(off);
    form->addRow(QStringLiteral("Kind:"), fault);
    form->addRow(QStringLiteral("Delay:"), faultDelay);
    form->addRow(QStringLiteral("First piece:"), firstPiece);
    form->addRow(buttons);
    // This button and the next differ only in the count: 1 for a single frame, -1 for a fault that
    // stays until it is cleared.
    connect(once, &QPushButton::clicked, this, [this] { armFault(1); });
    connect(always, &QPushButton::clicked, this, [this] { armFault(-1); });
    connect(off, &QPushButton::clicked, this, [this] { tool.clearFaults(); });
    return box;
}

// Takes the kind, delay and first piece as they stand at the click; changing them later does not
// alter a fault already armed. The empty argument is the place where connectDriver passes a test
// that picks the frames.
void SimControlWindow::armFault(int times) {
    tool.injectFault(SimFault(fault->currentData().toInt()), times, {}, faultDelay->value(),
                     firstPiece->value());
}

QWidget* SimControlWindow::buildWireGroup() {
    auto* box = new QGroupBox(QStringLiteral("On the wire"));
    auto* layout = new QVBoxLayout(box);
    auto* view = new WireLogView(wire);
    view->setObjectName(QStringLiteral("wire"));
    view->setMinimumWidth(420);
    auto* clear = new QPushButton(QStringLiteral("Clear"));
    connect(clear, &QPushButton::clicked, this, [this] { wire.clear(); });
    layout->addWidget(view);
    layout->addWidget(clear, 0, Qt::AlignRight);
    return box;
}

// Reads the tool's state when it runs, not when it was queued, so several pending calls all end at
// the latest state. The blocker keeps setChecked from emitting toggled, which would send the state
// back through setToolPlugged as if the user had clicked.
void SimControlWindow::showPlugged() {
    const QSignalBlocker block(plugged);
    plugged->setChecked(tool.toolPlugged());
}
