// The model windows' operations and the driver session's, compared as the simulated tool
// recorded them: the start-up read, every parameter's write (addressed, per channel, broadcast)
// and read, the channel switches, the OTP write (addressed and broadcast) and read, per model, and
// an older three-channel driver that takes no NTC type.

#include "driverrig.h"
#include "driversession.h"
#include "frontends.h"
#include "operation.h"
#include "scriptedprompts.h"

#include <QtTest>

// What the user does in the window, and what the session is asked for the same.
struct Case {
    QStringList entries; // widgets set first (a combo box by its index)
    QString press;       // the button pressed; empty: the window's start-up read
    bool broadcast = false;
    std::function<void(DriverSession&, DriverModel)> session;
};
Q_DECLARE_METATYPE(Case)

namespace {
const Parameter* param(DriverModel m, const char* name) {
    return findParameter(m, QString::fromLatin1(name));
}

ParameterValue value(DriverModel m, const char* name, int channel, int v) {
    return {param(m, name), channel, v};
}

// An older three-channel driver: product index low byte 92, firmware version 2.
void makeOlder(SimTool& tool) {
    SimDriver d = tool.driver(0);
    d.productLow = 92;
    d.firmwareVersion = 2;
    tool.setDriver(0, d);
}

// Waits until the window runs no operation any more.
bool idle(DriverWindow* window) {
    return runUntil([window] { return window->findChildren<Operation*>().isEmpty(); });
}
} // namespace

class TestEquivalenceDrivers : public QObject {
    Q_OBJECT
private slots:
    void operations_data();
    void operations();
};

void TestEquivalenceDrivers::operations_data() {
    QTest::addColumn<SimModel>("sim");
    QTest::addColumn<bool>("older");
    QTest::addColumn<Case>("c");
    QTest::addColumn<bool>("silent"); // the driver answers nothing: waits, retries and failure paths
    // Each case with a driver that answers; most of them also with one that does not (the
    // broadcast parameter writes go on the same way whatever the answers).
    const auto add = [](const QString& name, SimModel sim, bool older, const Case& c) {
        QTest::newRow(qPrintable(name)) << sim << older << c << false;
        if (!(c.broadcast && c.press != QLatin1String("btnOTP")))
            QTest::newRow(qPrintable(name + QStringLiteral(", silent driver"))) << sim << older << c << true;
    };
    for (SimModel sim : {SimModel::TX3, SimModel::TX2, SimModel::TX1}) {
        const bool multi = sim != SimModel::TX1;
        const char* name = modelName(sim);
        const int ch = multi ? 1 : 0; // CH02 where the model has it
        add(QString::asprintf("%s start-up read", name), sim, false, Case{{}, {}, false, [](DriverSession& s, DriverModel m) { s.read(m); }});
        for (bool broadcast : {false, true}) {
            const char* mode = broadcast ? "broadcast" : "addressed";
            const QStringList channelEntries =
                multi ? QStringList{"cbPersonality=1", "cbPersonalityChannel=1", "cbDeviceAddr=1", "cbChannel=2"}
                      : QStringList{};
            add(QString::asprintf("%s level write, %s", name, mode), sim, false, Case{channelEntries + QStringList{"spinDefaultlevel=77"}, "btnWriteRDMFeature", broadcast,
                        [=](DriverSession& s, DriverModel m) {
                            s.write(m, {value(m, "level", ch, 77)}, broadcast, false);
                        }});
            add(QString::asprintf("%s address write, %s", name, mode), sim, false, Case{channelEntries + QStringList{"spinBoxAddress=300"}, "btnWriteRDMAddr", broadcast,
                        [=](DriverSession& s, DriverModel m) {
                            s.write(m, {value(m, "address", ch, 300)}, broadcast, false);
                        }});
            add(QString::asprintf("%s current write, %s", name, mode), sim, false, Case{channelEntries + QStringList{"lineEditCurrent=1500"}, "btnCurrentPrgramming", broadcast,
                        [=](DriverSession& s, DriverModel m) {
                            s.write(m, {value(m, "current", ch, 1500)}, broadcast, false);
                        }});
            add(QString::asprintf("%s OTP write, %s", name, mode), sim, false, Case{{"lineEditHighOTP=95", "cbNTCType=1"}, "btnOTP", broadcast,
                        [=](DriverSession& s, DriverModel m) {
                            s.write(m, {value(m, "otp-trigger", -1, 95), value(m, "ntc-type", -1, 1)}, broadcast,
                                    false);
                        }});
            if (multi)
                add(QString::asprintf("%s address mode write, %s", name, mode), sim, false, Case{{"cbPersonality=1"}, "btnWritePersonality", broadcast,
                            [=](DriverSession& s, DriverModel m) {
                                s.write(m, {value(m, "address-mode", -1, 1)}, broadcast, false);
                            }});
        }
        const QStringList readEntries = multi ? QStringList{"cbPersonality=1", "cbPersonalityChannel=1",
                                                            "cbDeviceAddr=1", "cbChannel=2"}
                                              : QStringList{};
        add(QString::asprintf("%s level read", name), sim, false, Case{readEntries, "btnReadRDMFeature", false,
                    [=](DriverSession& s, DriverModel m) { s.read(m, {value(m, "level", ch, 0)}); }});
        add(QString::asprintf("%s address read", name), sim, false, Case{readEntries, "btnReadRDMAddr", false,
                    [=](DriverSession& s, DriverModel m) { s.read(m, {value(m, "address", ch, 0)}); }});
        add(QString::asprintf("%s current read", name), sim, false, Case{readEntries, "btnCurrentPrgrammingRead", false,
                    [=](DriverSession& s, DriverModel m) { s.read(m, {value(m, "current", ch, 0)}); }});
        add(QString::asprintf("%s OTP read", name), sim, false, Case{{}, "btnOTPRead", false, [](DriverSession& s, DriverModel m) {
                        s.read(m, {value(m, "ntc-type", -1, 0), value(m, "otp-trigger", -1, 0)});
                    }});
        if (multi) {
            add(QString::asprintf("%s address mode read", name), sim, false, Case{{}, "btnReadPersonality", false,
                        [](DriverSession& s, DriverModel m) { s.read(m, {value(m, "address-mode", -1, 0)}); }});
            // CH02 switched off: the channel-state value of CH01 alone, or with CH03.
            const int mask = sim == SimModel::TX3 ? 5 : 1;
            add(QString::asprintf("%s CH02 switched off", name), sim, false, Case{{}, "checkBoxChannelMask2", false, [mask](DriverSession& s, DriverModel m) {
                            s.write(m, {value(m, "channels", -1, mask)}, false, false);
                        }});
        }
    }
    add("older TX3 start-up read", SimModel::TX3, true, Case{{}, {}, false, [](DriverSession& s, DriverModel m) { s.read(m); }});
    add("older TX3 OTP write", SimModel::TX3, true, Case{{"lineEditHighOTP=95", "cbNTCType=1"}, "btnOTP", false, [](DriverSession& s, DriverModel m) {
                    s.write(m, {value(m, "otp-trigger", -1, 95), value(m, "ntc-type", -1, 1)}, false, false);
                }});
}

void TestEquivalenceDrivers::operations() {
    QFETCH(SimModel, sim);
    QFETCH(bool, older);
    QFETCH(Case, c);
    QFETCH(bool, silent);
    const Timing table = frontEndTiming();
    int windowFrames = 0;
    const auto window = [&] {
        ScriptedPrompts prompts;
        prompts.answers << true; // a channel switch is confirmed
        DriverRig rig(sim);
        setTiming(table);
        if (older) makeOlder(rig.tool);
        if (silent) rig.tool.injectFault(SimFault::Silent);
        DriverWindow* w = rig.open(!c.press.isEmpty(), c.broadcast ? 1 : 0);
        // Hidden, the window spends no time drawing itself between the steps: what is compared is
        // what the two front ends decide, not how long a picture takes.
        w->hide();
        if (!c.press.isEmpty()) {
            rig.set(c.entries);
            rig.click(c.press);
        }
        if (!idle(w)) qWarning("the window's operation did not end");
        const Trace t = hostTrace(rig.tool);
        windowFrames = t.frames.size();
        return t;
    };
    const auto session = [&] {
        ToolRig rig(sim);
        setTiming(table);
        if (older) makeOlder(rig.tool);
        if (silent) rig.tool.injectFault(SimFault::Silent);
        DriverSession s(*rig.port);
        c.session(s, driverModelOf(sim));
        Trace t = hostTrace(rig.tool);
        // The session's read of every value goes on past the start-up read with the other channels.
        if (c.press.isEmpty() && t.frames.size() > windowFrames) {
            t.frames = t.frames.mid(0, windowFrames);
            t.atUs = t.atUs.mid(0, windowFrames);
        }
        return t;
    };
    const QString difference = compareFrontEnds(window, session);
    setTiming(Timing());
    QVERIFY2(windowFrames > 0, "the window sent nothing");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_MAIN(TestEquivalenceDrivers)
#include "tst_equivalence_drivers.moc"
