// The add-on dialog's operations and the driver session's, compared as the simulated tool recorded
// them: the curve of the constant lumen output read and written, its switch, the counters read and
// cleared, the smart timer dim mode and schedule read and written, per model, addressed and in
// broadcast mode, with a driver that answers and one that does not.
//
// The session reads every add-on setting in one go and reads first what a write does not give; the
// part of its trace compared is the one that starts with the dialog's first frame.

#include "addonrig.h"
#include "addonvalues.h"
#include "driversession.h"
#include "frontends.h"
#include "operation.h"

#include <QtTest>

// What the user presses in the dialog, and what the session is asked for the same.
struct AddonCase {
    QString press;
    bool broadcast = false;
    std::function<void(DriverSession&, DriverModel)> session;
};
Q_DECLARE_METATYPE(AddonCase)

namespace {
Item named(const char* name, int index = -1) {
    return {QString::fromLatin1(name), index};
}

// The values the dialog opens with, as the session is given them.
QVector<AddonValue> openingCurve() {
    QVector<AddonValue> values;
    for (int i = 0; i < 8; ++i)
        values << AddonValue{named("clo-time", i), i * 10} << AddonValue{named("clo-level", i), 50 + i * 5};
    return values;
}

QVector<AddonValue> openingSchedule() {
    const int times[] = {2 * 60, 5 * 60, 9 * 60, 12 * 60, 0};
    QVector<AddonValue> values;
    for (int i = 0; i < StdSteps; ++i)
        values << AddonValue{named("std-time", i), times[i]} << AddonValue{named("std-level", i), 10 + i * 10}
               << AddonValue{named("std-fade", i), 1};
    return values;
}

QVector<AddonValue> clearedCounters(DriverModel m) {
    QVector<AddonValue> values;
    for (int k = 0; k < modelInfo(m).channelCount(); ++k)
        values << AddonValue{named("counter", k), 0};
    return values;
}

// The part of `whole` that starts where `from`'s first frame is, as long as `from`.
Trace partOf(const Trace& whole, const Trace& from) {
    if (from.frames.isEmpty()) return whole;
    const int at = whole.frames.indexOf(from.frames.first());
    if (at < 0) return whole;
    Trace t;
    t.frames = whole.frames.mid(at, from.frames.size());
    t.atUs = whole.atUs.mid(at, from.frames.size());
    return t;
}

// The dialog has nothing running any more.
bool idle(QObject* dialog) {
    return runUntil([dialog] { return dialog->findChildren<Operation*>().isEmpty(); });
}
} // namespace

class TestEquivalenceAddon : public QObject {
    Q_OBJECT
private slots:
    void operations_data();
    void operations();
};

void TestEquivalenceAddon::operations_data() {
    QTest::addColumn<SimModel>("sim");
    QTest::addColumn<AddonCase>("c");
    QTest::addColumn<bool>("silent"); // the driver answers nothing: retries and the failure ending
    const auto add = [](const QString& name, SimModel sim, const AddonCase& c, bool alsoSilent = true) {
        QTest::newRow(qPrintable(name)) << sim << c << false;
        if (alsoSilent) QTest::newRow(qPrintable(name + QStringLiteral(", silent driver"))) << sim << c << true;
    };
    const auto read = [](DriverSession& s, DriverModel m) { s.readAddon(m); };
    for (SimModel sim : {SimModel::TX3, SimModel::TX2, SimModel::TX1}) {
        const char* name = modelName(sim);
        add(QString::asprintf("%s curve read", name), sim, {"btnReadCLO", false, read});
        add(QString::asprintf("%s counters read", name), sim, {"btnReadCLOCurrentTime_2", false, read});
        add(QString::asprintf("%s STD mode read", name), sim, {"btnReadSTDMode", false, read});
        add(QString::asprintf("%s STD schedule read", name), sim, {"btnReadSTD", false, read});
        for (bool broadcast : {false, true}) {
            const char* mode = broadcast ? "broadcast" : "addressed";
            add(QString::asprintf("%s curve write, %s", name, mode), sim,
                {"btnWriteCLO", broadcast,
                 [=](DriverSession& s, DriverModel m) { s.writeAddon(m, openingCurve(), broadcast, false); }});
            add(QString::asprintf("%s CLO enable, %s", name, mode), sim,
                {"btnCLOEnable", broadcast, [=](DriverSession& s, DriverModel m) {
                     s.writeAddon(m, {{named("clo-switch"), 1}}, broadcast, false);
                 }});
            add(QString::asprintf("%s CLO disable, %s", name, mode), sim,
                {"btnCLODisable", broadcast, [=](DriverSession& s, DriverModel m) {
                     s.writeAddon(m, {{named("clo-switch"), 0}}, broadcast, false);
                 }});
            add(QString::asprintf("%s counters clear, %s", name, mode), sim,
                {"btnWriteCLOCurrentTime", broadcast,
                 [=](DriverSession& s, DriverModel m) { s.writeAddon(m, clearedCounters(m), broadcast, false); }});
            add(QString::asprintf("%s STD mode write, %s", name, mode), sim,
                {"btnWriteSTDMode", broadcast, [=](DriverSession& s, DriverModel m) {
                     s.writeAddon(m, {{named("std-mode"), StdDisable}, {named("std-midnight-shift"), 0}}, broadcast,
                                  false);
                 }});
            // The session needs the mode whose grid the times are on: the addressed write reads the
            // driver's (Disable, as the dialog's box shows), a broadcast writes it first. A silent
            // driver ends the session's write there, before the schedule.
            add(QString::asprintf("%s STD schedule write, %s", name, mode), sim,
                {"btnWriteSTD", broadcast,
                 [=](DriverSession& s, DriverModel m) {
                     QVector<AddonValue> values = openingSchedule();
                     if (broadcast)
                         values << AddonValue{named("std-mode"), StdDisable} << AddonValue{named("std-midnight-shift"), 0};
                     s.writeAddon(m, values, broadcast, false);
                 }},
                false);
        }
    }
}

void TestEquivalenceAddon::operations() {
    QFETCH(SimModel, sim);
    QFETCH(AddonCase, c);
    QFETCH(bool, silent);
    const Timing table = frontEndTiming();
    const DriverModel model = driverModelOf(sim);
    Trace dialogTrace;
    const auto dialog = [&] {
        AddonRig rig(sim, modelInfo(model).addonCode, c.broadcast ? 1 : 0);
        setTiming(table);
        if (silent) rig.tool.injectFault(SimFault::Silent);
        rig.win->hide(); // what is compared is what the front ends decide, not drawing
        rig.click(c.press);
        if (!idle(rig.win.get())) qWarning("the dialog's operation did not end");
        dialogTrace = hostTrace(rig.tool);
        return dialogTrace;
    };
    const auto session = [&] {
        ToolRig rig(sim);
        setTiming(table);
        if (silent) rig.tool.injectFault(SimFault::Silent);
        DriverSession s(*rig.port);
        c.session(s, model);
        return partOf(hostTrace(rig.tool), dialogTrace);
    };
    const QString difference = compareFrontEnds(dialog, session);
    setTiming(Timing());
    QVERIFY2(!dialogTrace.frames.isEmpty(), "the dialog sent nothing");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_MAIN(TestEquivalenceAddon)
#include "tst_equivalence_addon.moc"
