// What every model window shares: its form, the start modes, dimming, hiding and closing.

#include "driverrig.h"
#include "timing.h"

#include <QToolBar>
#include <QtTest>

using namespace frames;

// Opens each model's window on a simulated tool and checks it from outside, through object names,
// properties, the status line and the frames the tool received. Most tests run once per model on
// the rows models() adds; two bring their own tables because the expected values differ by model.
// The windows are mostly opened without a start-up read, so a recorded frame can only come from
// what the test itself did.
class TestDriverWindow : public QObject {
    Q_OBJECT
private slots:
    // Shortens the waits for every data row; cleanup() puts the default timing back, since the
    // setting outlives the window that used it.
    void init() { setTiming(Timing().scaledDown(10)); }
    void cleanup() { setTiming(Timing()); }

    void formFacts_data();
    void formFacts();
    void widgetSettings_data() { models(); }
    void widgetSettings();
    void toolBarCarriesSaveAndLoad_data() { models(); }
    void toolBarCarriesSaveAndLoad();
    void startModes_data();
    void startModes();
    void sliderAndSpinBoxStayEqual_data() { models(); }
    void sliderAndSpinBoxStayEqual();
    void dimmingWritesAtOnce_data() { models(); }
    void dimmingWritesAtOnce();
    void toolLossHides_data() { models(); }
    void toolLossHides();
    void closingEmitsSigClose_data() { models(); }
    void closingEmitsSigClose();

private:
    // Kept out of the private slots, because Qt Test would otherwise run it as a test of its own.
    static void models();
};

// Has to be called from a _data function, since Qt Test accepts columns and rows only while it
// collects a test's data.
void TestDriverWindow::models() {
    QTest::addColumn<SimModel>("model");
    for (SimModel m : {SimModel::TX3, SimModel::TX2, SimModel::TX1})
        QTest::newRow(modelName(m)) << m;
}

void TestDriverWindow::formFacts_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::newRow("TX3") << SimModel::TX3 << "DRELVO-TX3 programming tool V0.3" << QSize(642, 608);
    QTest::newRow("TX2") << SimModel::TX2 << "DRELVO-TX2 programming tool V0.3" << QSize(642, 608);
    QTest::newRow("TX1") << SimModel::TX1 << "DRELVO-TX1 programming tool V0.3" << QSize(563, 558);
}

// Covers what the settings table further down does not: title, size, icon and fonts.
void TestDriverWindow::formFacts() {
    QFETCH(SimModel, model);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    DriverRig rig(model);
    DriverWindow* w = rig.open(true, 0);
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->size(), size);
    // Minimum and maximum equal to the size mean that the user cannot resize the window.
    QCOMPARE(w->minimumSize(), size);
    QCOMPARE(w->maximumSize(), size);
    QCOMPARE(w->windowIcon().isNull(), false);
    const QFont status = rig.find<QLabel>("labelMsgStatus")->font();
    // QFont::family() gives the name the form asked for, not the font the system found for it, so
    // this holds on a machine without Arial.
    QCOMPARE(status.family(), QStringLiteral("Arial"));
    QCOMPARE(status.pointSize(), 10);
    const QFont otp = rig.find<QLineEdit>("lineEditHighOTP")->font();
    QCOMPARE(otp.family(), QStringLiteral("Arial"));
    QCOMPARE(otp.pointSize(), 14);
    const QFont heading = rig.find<QLabel>("label_9")->font();
    QCOMPARE(rig.find<QLabel>("label_9")->text(), QStringLiteral("DMX512&RDM Program Tool"));
    QCOMPARE(heading.pointSize(), 18);
    QVERIFY(heading.bold());
    // The connection indicator is a small button without a caption, so its size and empty text are
    // all there is to compare.
    QCOMPARE(rig.button("btnConnectState")->size(), QSize(20, 20));
    QVERIFY(rig.button("btnConnectState")->text().isEmpty());
}

namespace {
// Object name, property, value, and which models have it.
struct Setting {
    const char* object;
    // Looked up by name through the property system, which lets one table cover buttons, spin
    // boxes, group boxes and labels alike.
    const char* property;
    QVariant value;
    // A row whose flag is false is skipped for that model; it does not check that the widget is
    // absent.
    bool tx3, tx2, tx1;

    bool in(SimModel model) const {
        return model == SimModel::TX3 ? tx3 : model == SimModel::TX2 ? tx2 : tx1;
    }
};

// Built once, on the first call, and shared by all models. A widget added to a form needs a row
// here to be checked, with flags for the models that have it.
const QVector<Setting>& settings() {
    static const QVector<Setting> rows = {
        {"btnDimming", "text", QStringLiteral("Dimming"), true, true, true},
        {"btnAddonFunctions", "text", QStringLiteral("Add-on functions"), true, true, true},
        {"btnConfig", "text", QStringLiteral("Firmware update"), true, true, true},
        {"horizontalSliderLevel", "minimum", 0, true, true, true},
        {"horizontalSliderLevel", "maximum", 255, true, true, true},
        {"horizontalSliderLevel", "orientation", int(Qt::Horizontal), true, true, true},
        {"spinDimminglevel", "maximum", 255, true, true, true},
        {"spinDimminglevel", "value", 0, true, true, true},
        {"spinDefaultlevel", "minimum", 0, true, true, true},
        {"spinDefaultlevel", "maximum", 255, true, true, true},
        {"spinDefaultlevel", "value", 255, true, true, true},
        {"spinBoxAddress", "minimum", 1, true, true, true},
        {"spinBoxAddress", "maximum", 512, true, true, true},
        {"spinBoxAddress", "value", 1, true, true, true},
        {"lineEditCurrent", "text", QStringLiteral("2000"), true, true, true},
        {"lineEditHighOTP", "text", QStringLiteral("100"), true, true, true},
        {"btnWriteRDMFeature", "text", QStringLiteral("Write"), true, true, true},
        {"btnReadRDMFeature", "text", QStringLiteral("Read"), true, true, true},
        {"btnWriteRDMAddr", "text", QStringLiteral("Write"), true, true, true},
        {"btnReadRDMAddr", "text", QStringLiteral("Read"), true, true, true},
        {"btnCurrentPrgramming", "text", QStringLiteral("Write"), true, true, true},
        {"btnCurrentPrgrammingRead", "text", QStringLiteral("Read"), true, true, true},
        {"btnOTP", "text", QStringLiteral("Write"), true, true, true},
        {"btnOTPRead", "text", QStringLiteral("Read"), true, true, true},
        {"cbNTCType", "currentText", QStringLiteral("33K"), true, true, true},
        {"GrpBoxCurrentProgramming", "title", QStringLiteral("Current programming"), true, true, true},
        {"GrpBoxLampOTP_2", "title", QStringLiteral("OTP on LED fixture"), true, true, true},
        {"GrpBoxLampOTP_3", "title", QStringLiteral("Dimming"), true, true, true},
        {"groupBoxFeature", "title", QStringLiteral("DMX512 default level"), true, true, true},
        {"groupBoxDeviceAddress", "title", QStringLiteral("Device address"), true, true, true},
        {"groupBoxDeviceAddress_2", "title", QStringLiteral("Operating mode"), false, false, true},
        {"groupBoxChannels", "title", QStringLiteral("Activated channels"), true, true, false},
        {"groupBoxPersonality", "title", QStringLiteral("Address mode"), true, true, false},
        {"checkBoxChannelMask1", "text", QStringLiteral("CH01"), true, true, false},
        {"checkBoxChannelMask2", "text", QStringLiteral("CH02"), true, true, false},
        {"checkBoxChannelMask3", "text", QStringLiteral("CH03"), true, false, false},
        {"cbPersonality", "currentIndex", 0, true, true, false},
        {"btnWritePersonality", "text", QStringLiteral("Write"), true, true, false},
        {"btnReadPersonality", "text", QStringLiteral("Read"), true, true, false},
        {"label_30", "text", QStringLiteral("mA"), true, true, true},
        {"label_35", "text", QString::fromUtf8("Ω"), true, true, true},
        {"label_32", "text", QString::fromUtf8("℃"), true, true, true},
        {"label_31", "text", QStringLiteral("Trigger point"), true, true, true},
        {"label_34", "text", QStringLiteral("NTC type"), true, true, true},
    };
    return rows;
}
} // namespace

// One window per model, every setting of its form checked; the failure lists each mismatch.
void TestDriverWindow::widgetSettings() {
    QFETCH(SimModel, model);
    DriverRig rig(model);
    rig.open(true, 0);
    QStringList mismatches;
    // Counts the rows that applied to this model, so that a table without any row for it fails
    // instead of passing with nothing compared.
    int checked = 0;
    for (const Setting& r : settings()) {
        if (!r.in(model)) continue;
        ++checked;
        // Searches for a plain QObject because the rows name widgets of many types. A missing one
        // is noted and the loop goes on, where the rig's own find() would abort the whole run.
        const QObject* object = rig.window()->findChild<QObject*>(r.object);
        if (!object) {
            mismatches << QStringLiteral("%1: no such widget").arg(r.object);
            continue;
        }
        // The orientation property is an enum while the table stores an int, so it is turned into
        // an int before the two variants are compared.
        QVariant got = object->property(r.property);
        if (qstrcmp(r.property, "orientation") == 0) got = got.toInt();
        if (got != r.value)
            mismatches << QStringLiteral("%1.%2 is %3, not %4")
                              .arg(r.object, r.property, got.toString(), r.value.toString());
    }
    QVERIFY(checked > 0);
    // Shows all mismatches in one message, so a changed form can be put right in one go.
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QStringLiteral("; "))));
}

void TestDriverWindow::toolBarCarriesSaveAndLoad() {
    QFETCH(SimModel, model);
    DriverRig rig(model);
    rig.open(true, 0);
    auto* bar = rig.find<QToolBar>("toolBar");
    QCOMPARE(bar->windowTitle(), QStringLiteral("toolBar"));
    QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // The order matters, as the checks below go by position. The leading separator counts as an
    // action too: separator, Save, Load, Production, wire log and About make six.
    const QList<QAction*> actions = bar->actions();
    // Save and Load as the form gives them, Production beside them, then the wire log and About
    // at the end.
    QCOMPARE(actions.size(), 6);
    QCOMPARE(actions[4]->objectName(), QStringLiteral("actionWireLog"));
    QCOMPARE(actions[4]->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    QCOMPARE(actions[5]->objectName(), QStringLiteral("actionAbout"));
    QCOMPARE(actions[5]->text(), QStringLiteral("About"));
    // Compared with the platform's standard help key and not with a fixed one, because Qt chooses
    // that binding by platform.
    QCOMPARE(actions[5]->shortcut(), QKeySequence(QKeySequence::HelpContents));
    QVERIFY(actions[0]->isSeparator());
    QCOMPARE(actions[1]->objectName(), QStringLiteral("actionSaveprofile"));
    QCOMPARE(actions[1]->text(), QStringLiteral("Save"));
    QCOMPARE(actions[2]->objectName(), QStringLiteral("actionLoad"));
    QCOMPARE(actions[2]->text(), QStringLiteral("Load"));
    QCOMPARE(actions[3]->objectName(), QStringLiteral("actionProduction"));
    QCOMPARE(actions[3]->text(), QStringLiteral("Production"));
}

// The rows pin down which read buttons a broadcast window disables. With many drivers on the line
// no single one can be asked for its values, so reading is off while the write buttons stay
// usable.
void TestDriverWindow::startModes_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<int>("commway");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("disabled"); // every other push button is enabled
    // The one-channel form has no address-mode group, so its list goes without btnReadPersonality;
    // the other four read buttons are common to all forms.
    const QStringList multiReads = {"btnReadPersonality", "btnReadRDMFeature", "btnReadRDMAddr",
                                    "btnCurrentPrgrammingRead", "btnOTPRead"};
    const QStringList singleReads = {"btnReadRDMFeature", "btnReadRDMAddr", "btnCurrentPrgrammingRead",
                                     "btnOTPRead"};
    // The three-channel window announces broadcast mode in its status line, while the other two
    // just show that they are connected.
    QTest::newRow("TX3 broadcast") << SimModel::TX3 << 2 << "Configure GUI in broadcast way." << multiReads;
    QTest::newRow("TX2 broadcast") << SimModel::TX2 << 2 << "Connected" << multiReads;
    QTest::newRow("TX1 broadcast") << SimModel::TX1 << 2 << "Connected" << singleReads;
    // A choice of 1 has to behave exactly as 2 does: the window tests for non-zero, not for one
    // value.
    QTest::newRow("TX3 broadcast, any non-zero choice")
        << SimModel::TX3 << 1 << "Configure GUI in broadcast way." << multiReads;
    // Without a detected driver no button is disabled, so the user can still try to read or write
    // by hand.
    QTest::newRow("TX3 undetected") << SimModel::TX3 << 0 << "Tool connected. Driver disconnected."
                                    << QStringList();
    QTest::newRow("TX2 undetected") << SimModel::TX2 << 0 << "Tool connected. Driver disconnected."
                                    << QStringList();
    QTest::newRow("TX1 undetected") << SimModel::TX1 << 0 << "Tool connected. Driver disconnected."
                                    << QStringList();
}

// Broadcast mode and undetected mode send nothing when the window opens.
void TestDriverWindow::startModes() {
    QFETCH(SimModel, model);
    QFETCH(int, commway);
    QFETCH(QString, status);
    QFETCH(QStringList, disabled);
    DriverRig rig(model);
    // A broadcast window skips the reading even when the driver was recognised.
    rig.open(commway != 0 ? false : true, commway);
    QCOMPARE(rig.status(), status);
    // Compares in both directions: a listed button must be disabled and any other must be enabled.
    // A push button added to a form is therefore checked without a change to the table.
    for (QPushButton* b : rig.window()->findChildren<QPushButton*>())
        QVERIFY2(b->isEnabled() == !disabled.contains(b->objectName()), qPrintable(b->objectName()));
    // The one-channel window has no channel boxes or address-mode list, and find() would abort the
    // run on them.
    if (model != SimModel::TX1) {
        // Channel 1 is shown as on and cannot be clicked, while channel 2 starts on but stays the
        // user's to change.
        QVERIFY(rig.find<QCheckBox>("checkBoxChannelMask1")->isChecked());
        QVERIFY(!rig.find<QCheckBox>("checkBoxChannelMask1")->isEnabled());
        QVERIFY(rig.find<QCheckBox>("checkBoxChannelMask2")->isChecked());
        QVERIFY(rig.find<QCheckBox>("checkBoxChannelMask2")->isEnabled());
        QCOMPARE(rig.find<QComboBox>("cbPersonality")->currentText(), QStringLiteral("Single address"));
    }
    // Longer than the pause before a start-up read would begin: still nothing on the wire.
    QTest::qWait(timing().stepPauseMs * 5);
    QCOMPARE(rig.tool.hostFrames(), QList<QByteArray>());
}

// Each control follows the other through its change signal. This does not run in circles, because
// Qt sends no change signal when a value is set to what it already is.
void TestDriverWindow::sliderAndSpinBoxStayEqual() {
    QFETCH(SimModel, model);
    DriverRig rig(model);
    rig.open(true, 0);
    auto* slider = rig.find<QSlider>("horizontalSliderLevel");
    auto* spin = rig.find<QSpinBox>("spinDimminglevel");
    slider->setValue(200);
    QCOMPARE(spin->value(), 200);
    spin->setValue(17);
    QCOMPARE(slider->value(), 17);
    // Moving the level sends nothing and leaves the status line alone; only the Dimming button
    // writes.
    QCOMPARE(rig.tool.hostFrames(), QList<QByteArray>());
    QCOMPARE(rig.status(), QStringLiteral("Tool connected. Driver disconnected."));
}

// The level is the fourth byte of the frame and the last byte is the sum of the others modulo 256.
// For 200 that is 250 + 7 + 10 + 200 + 0 + 8 = 475, and 475 - 256 = 219.
void TestDriverWindow::dimmingWritesAtOnce() {
    QFETCH(SimModel, model);
    DriverRig rig(model);
    rig.open(true, 0);
    rig.find<QSlider>("horizontalSliderLevel")->setValue(200);
    rig.click("btnDimming");
    // A direct write: on the wire when the handler returns, nothing awaited, the button stays.
    QCOMPARE(rig.tool.hostFrames(), QList<QByteArray>({bytes({250, 7, 10, 200, 0, 8, 219})}));
    QCOMPARE(rig.status(), QStringLiteral("Send dimming command."));
    QVERIFY(rig.button("btnDimming")->isEnabled());
    // This time the level comes from the spin box, to show that the button sends the same value
    // whichever control set it. For 100 the sum is 375, and 375 - 256 = 119.
    rig.find<QSpinBox>("spinDimminglevel")->setValue(100);
    rig.click("btnDimming");
    QCOMPARE(rig.tool.hostFrames().last(), bytes({250, 7, 10, 100, 0, 8, 119}));
    // Asks the simulated tool itself, which shows that the frame was understood and not merely
    // received.
    QCOMPARE(rig.tool.dimmingLevel(), 100);
}

void TestDriverWindow::toolLossHides() {
    QFETCH(SimModel, model);
    DriverRig rig(model);
    DriverWindow* w = rig.open(true, 0);
    // The argument says whether the tool is connected, despite the slot's name: true must leave
    // the window open.
    w->ToolDisconnected(true);
    QVERIFY(w->isVisible());
    // As the routing connects it: the link's loss report.
    QObject::connect(rig.port.get(), &SerialPort::SigConnectedState, w, &DriverWindow::ToolDisconnected);
    rig.port->StartScanSerialDetect();
    // The scan has to have listed the port before the tool is unplugged, as otherwise there would
    // be no port to lose and no loss to report.
    QTRY_VERIFY(!rig.port->listedPorts().isEmpty());
    rig.tool.setToolPlugged(false);
    // The loss is noticed by the running scan and not by the unplugging call, so the test has to
    // wait for the window to hide.
    QTRY_VERIFY(!w->isVisible());
}

// The signal is how the window tells its owner that it is gone, so it must come exactly once for a
// close and carry true.
void TestDriverWindow::closingEmitsSigClose() {
    QFETCH(SimModel, model);
    DriverRig rig(model);
    DriverWindow* w = rig.open(true, 0);
    QSignalSpy closed(w, &DriverWindow::SigClose);
    // close() delivers the close event before it returns, so the signal can be counted straight
    // away without a wait.
    QVERIFY(w->close());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.at(0).at(0).toBool(), true);
    QVERIFY(!w->isVisible());
}

QTEST_MAIN(TestDriverWindow)
#include "tst_driverwindow.moc"
