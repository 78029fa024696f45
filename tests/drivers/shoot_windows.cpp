// Draws the pictures of docs/screenshots: each model window after a start-up read, in
// broadcast mode after a write, and after a start-up read that failed in part.
//
// Run: xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/drivers/shoot_windows docs/screenshots

#include "driverrig.h"
#include "timing.h"

#include <QApplication>
#include <QDir>
#include <QtTest>

namespace {
// Runs the event loop until the status line shows exactly `status`, for at most 20 seconds.
// Another closing message, such as a partial failure where success was expected, does not match
// and ends as a timeout, on which main aborts.
bool waitFor(DriverRig& rig, const QString& status) {
    return QTest::qWaitFor([&] { return rig.status() == status; }, 20000);
}

void save(DriverRig& rig, const QString& dir, const QString& name) {
    QTest::qWait(50); // let the last repaint land
    const QString path = QDir(dir).filePath(name);
    // grab() renders the widget itself, so the picture does not depend on where the window stands
    // on the screen or what covers it.
    if (!rig.window()->grab().save(path)) qFatal("cannot write %s", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
}

QString file(SimModel model, const char* what) {
    return QStringLiteral("drivers-%1-%2.png").arg(QString::fromLatin1(modelName(model)).toLower(), what);
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    setTiming(Timing().scaledDown(10));
    using namespace frames;
    // Each picture gets a rig of its own, so that parameters and faults set for one do not carry
    // over into the next.
    for (SimModel model : {SimModel::TX3, SimModel::TX2, SimModel::TX1}) {
        {
            DriverRig rig(model);
            // The values go into the tool before the window opens, because opening starts the
            // read. An address of 37 and a level of 200 differ from the form's own 1 and 255, so
            // the picture shows what was read.
            rig.tool.setParam(ParamChannelState, 0, 0, 3);
            rig.tool.setParam(ParamAddressMode, 0, 0, 1);
            rig.tool.setParam(ParamPowerOnLevel, 0, 0, 200);
            rig.tool.setParam(ParamDmxAddress, 0, 0, 37);
            rig.tool.setParam(ParamOutputCurrent, 0, 0, 1050);
            rig.tool.setParam(ParamNtcType, 0, 0, 1);
            rig.tool.setParam(ParamOtp, 0, 0, 95);
            rig.open(false, 0);
            if (!waitFor(rig, QStringLiteral("Read information successfully."))) qFatal("no start-up read");
            save(rig, dir, file(model, "read"));
        }
        {
            DriverRig rig(model);
            rig.open(false, 2);
            rig.set({"spinBoxAddress=120"});
            rig.click("btnWriteRDMAddr");
            if (!waitFor(rig, QStringLiteral("Write DMX512 address in broadcast way.")))
                qFatal("no broadcast write");
            save(rig, dir, file(model, "broadcast"));
        }
        {
            DriverRig rig(model);
            // Without a count these faults last for ever, so a repeated read goes unanswered too.
            // The other parameters still answer, which makes the failure partial.
            rig.faultOn(SimFault::Silent, CMDReadDMXAddr());
            rig.faultOn(SimFault::Silent, CMDReadNTCType());
            rig.open(false, 0);
            if (!waitFor(rig, QStringLiteral("Part of the parameters read failed.")))
                qFatal("no failed start-up read");
            save(rig, dir, file(model, "failed"));
        }
    }
    return 0;
}
