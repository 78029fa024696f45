// Detection and the bootloader's operations through their dialogs and through the driver
// session, compared as the simulated tool recorded them: detection (a driver of each model, one
// in update mode, one answering on the retry, none), the entry into update mode from the
// application (taken, and unanswered so that the mode check decides), and the download of an
// application or bootloader image with its firmware information, with the boot flag and without.

#include "bootloader.h"
#include "driversession.h"
#include "firmwarerig.h"
#include "frames.h"
#include "frontends.h"
#include "hexwriter.h"
#include "simprogram.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace frames;

namespace {
// A trace cut to its first `count` frames: the session goes on where the dialog leaves the rest
// to another button.
Trace firstFrames(Trace t, int count) {
    t.frames = t.frames.mid(0, count);
    t.atUs = t.atUs.mid(0, count);
    return t;
}

// The HEX file of a release laid out for `modelCode` (170: the application at 0x08002800, 166:
// at 0x08004000), with the application image, the bootloader image or both, and the information
// block recording their sizes.
QByteArray release(int modelCode, const QByteArray& app, const QByteArray& bootloader) {
    QByteArray hex;
    if (!bootloader.isEmpty()) hex += hexwriter::dataRecords(0x08001000, bootloader);
    if (!app.isEmpty()) hex += hexwriter::dataRecords(modelCode == 166 ? 0x08004000 : 0x08002800, app);
    hex += hexwriter::dataRecords(0x0800F800, hexwriter::programInfo(quint32(app.size()), 0x0A0B0C0D, 6,
                                                                      quint32(bootloader.size()), 0x01020304, 2));
    return hex + hexwriter::endOfFile();
}

bool noSequenceLeft(QObject* owner) {
    return owner->findChildren<BootSequence*>().isEmpty() && owner->findChildren<Operation*>().isEmpty();
}
} // namespace

class TestEquivalenceFirmware : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { setTiming(Timing()); }
    void detection_data();
    void detection();
    void entryFromTheApplication_data();
    void entryFromTheApplication();
    void download_data();
    void download();
};

void TestEquivalenceFirmware::detection_data() {
    QTest::addColumn<SimModel>("sim");
    QTest::addColumn<bool>("inUpdateMode");
    QTest::addColumn<int>("fault"); // -1: none; else on every frame after the tool check
    QTest::addColumn<int>("times"); // how many frames meet the fault (-1: all)
    for (SimModel m : {SimModel::TX3, SimModel::TX2, SimModel::TX1})
        QTest::addRow("%s", modelName(m)) << m << false << -1 << -1;
    QTest::newRow("in update mode") << SimModel::TX2 << true << -1 << -1;
    QTest::newRow("answered on the retry") << SimModel::TX1 << false << int(SimFault::Silent) << 1;
    QTest::newRow("no driver answers") << SimModel::TX2 << false << int(SimFault::Silent) << -1;
    QTest::newRow("refusing driver") << SimModel::TX2 << false << int(SimFault::WrongFirstByte) << -1;
}

void TestEquivalenceFirmware::detection() {
    QFETCH(SimModel, sim);
    QFETCH(bool, inUpdateMode);
    QFETCH(int, fault);
    QFETCH(int, times);
    const Timing table = frontEndTiming();
    int windowFrames = 0;
    const auto window = [&] {
        setTiming(table);
        SimProgram p({{"ttyUSB0", SimPortKind::Tool}}, true,
                     [&](SimTool& tool) { tool.setDrivers(sim, 1, inUpdateMode); });
        // What is compared begins with the detection: the tool check went before, at start-up.
        p.tool.clearRecords();
        if (fault >= 0) p.tool.injectFault(SimFault(fault), times);
        p.dialog().hide();
        QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
        if (!runUntil([&] { return p.ui().ButtonDriverType->isEnabled(); }, 30000))
            qWarning("the detection did not end");
        const Trace t = hostTrace(p.tool);
        windowFrames = t.frames.size();
        return t;
    };
    const auto session = [&] {
        ToolRig rig(sim);
        setTiming(table);
        rig.tool.setDrivers(sim, 1, inUpdateMode);
        if (fault >= 0) rig.tool.injectFault(SimFault(fault), times);
        DriverSession s(*rig.port);
        const Detection found = s.detect();
        Trace t = hostTrace(rig.tool);
        // A model that reports its firmware version has it read after the detection proper.
        if (found.model && modelInfo(*found.model).readsFirmwareVersion) {
            if (t.frames.size() != windowFrames + 1 || t.frames.last() != CMDReadFwVersion())
                qWarning("the session's firmware version read is not where it belongs");
            t = firstFrames(t, windowFrames);
        }
        return t;
    };
    const QString difference = compareFrontEnds(window, session);
    QVERIFY2(windowFrames > 0, "the dialog sent nothing");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestEquivalenceFirmware::entryFromTheApplication_data() {
    QTest::addColumn<bool>("inUpdateMode"); // a driver already there does not answer the enter command
    QTest::newRow("enter command taken") << false;
    QTest::newRow("enter command unanswered") << true;
}

void TestEquivalenceFirmware::entryFromTheApplication() {
    QFETCH(bool, inUpdateMode);
    const Timing table = frontEndTiming();
    const QByteArray image = hexwriter::pattern(700);
    int windowFrames = 0;
    const auto window = [&] {
        FirmwareRig rig;
        setTiming(table);
        rig.tool.setDrivers(SimModel::TX2, 1, inUpdateMode);
        rig.open(170);
        rig.prompts.answers << true; // "Is driver in app mode?"
        rig.click("btnEnterBL");
        if (!runUntil([&] { return noSequenceLeft(rig.dlg.get()) && rig.tool.hostFrames().contains(CMDCheckMCUMode()); }))
            qWarning("the entry did not end");
        const Trace t = hostTrace(rig.tool);
        windowFrames = t.frames.size();
        return t;
    };
    const auto session = [&] {
        ToolRig rig(SimModel::TX2);
        setTiming(table);
        rig.tool.setDrivers(SimModel::TX2, 1, inUpdateMode);
        DriverSession s(*rig.port);
        // The session enters update mode on its way to a download.
        s.flash(DriverModel::TX2, image, hexwriter::programInfo(700, 1, 1, 0, 0, 0), FlashKind::Application, false);
        return firstFrames(hostTrace(rig.tool), windowFrames);
    };
    const QString difference = compareFrontEnds(window, session);
    QVERIFY2(windowFrames >= 2, "the dialog sent no entry");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestEquivalenceFirmware::download_data() {
    QTest::addColumn<SimModel>("sim");
    QTest::addColumn<bool>("bootloader");
    QTest::addColumn<bool>("eraseFails");
    // The single-channel driver ends with the boot flag, the three-channel one without.
    QTest::newRow("TX1 application") << SimModel::TX1 << false << false;
    QTest::newRow("TX3 application") << SimModel::TX3 << false << false;
    QTest::newRow("TX2 bootloader") << SimModel::TX2 << true << false;
    QTest::newRow("TX3 erase unanswered") << SimModel::TX3 << false << true;
}

void TestEquivalenceFirmware::download() {
    QFETCH(SimModel, sim);
    QFETCH(bool, bootloader);
    QFETCH(bool, eraseFails);
    const Timing table = frontEndTiming();
    const DriverModel model = driverModelOf(sim);
    const int code = modelInfo(model).firmwareCode;
    const QByteArray app = bootloader ? QByteArray() : hexwriter::pattern(1100);
    const QByteArray boot = bootloader ? hexwriter::pattern(600, 3) : QByteArray();
    const QByteArray hex = release(code, app, boot);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("release.hex"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(hex) == hex.size());
    }
    const auto strike = [&](SimTool& tool) {
        if (eraseFails) tool.injectFault(SimFault::Silent, -1, [](const QByteArray& f) { return f == CMDEraseFlash(); });
    };
    const auto window = [&] {
        FirmwareRig rig;
        setTiming(table);
        rig.tool.setDrivers(sim, 1, true);
        strike(rig.tool);
        rig.open(code);
        rig.prompts.answers << path;
        rig.click("btnChooseFile");
        if (!runUntil([&] { return rig.button("btnChooseFile")->isEnabled(); }))
            qWarning("the file did not load");
        if (bootloader) rig.prompts.answers << true; // replacing the bootloader is confirmed
        rig.click("btnFirmwareUpdate");
        if (!runUntil([&] { return rig.button("btnFirmwareUpdate")->isEnabled(); }, 30000))
            qWarning("the download did not end");
        return hostTrace(rig.tool);
    };
    const auto session = [&] {
        ToolRig rig(sim);
        setTiming(table);
        rig.tool.setDrivers(sim, 1, true);
        strike(rig.tool);
        DriverSession s(*rig.port);
        const FlashReport r = s.flash(model, bootloader ? boot : app, hexwriter::programInfo(quint32(app.size()), 0x0A0B0C0D, 6, quint32(boot.size()), 0x01020304, 2),
                                      bootloader ? FlashKind::Bootloader : FlashKind::Application, true);
        Trace t = hostTrace(rig.tool);
        // After a good download the session leaves update mode, as the dialog's exit button does.
        if (r.outcome == Outcome::Done) {
            if (t.frames.last() != CMDExit()) qWarning("the session did not leave update mode");
            t = firstFrames(t, t.frames.size() - 1);
        }
        return t;
    };
    const QString difference = compareFrontEnds(window, session);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_MAIN(TestEquivalenceFirmware)
#include "tst_equivalence_firmware.moc"
