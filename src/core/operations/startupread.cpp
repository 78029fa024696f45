#include "startupread.h"

#include "models.h"
#include "ntcsupport.h"
#include "parameterops.h"

#include <QMap>

namespace {
// The three- and two-channel windows share their tags and wait counts; they announce different
// retries. The single-channel window names its steps after their frames and announces every retry.
QVector<StartupRow> multiChannelRows(bool announcesAll, bool checksNtcSupport) {
    const bool a = announcesAll;
    QVector<StartupRow> rows{
        {"channels", "ReadChannelMask", 5, true, true},
        {"address-mode", "ReadAddrMode", 5, true, a},
        {"level", "ReadDefaultLevel", 10, true, a},
        {"address", "ReadDMXAddr", 10, true, a},
        {"current", "ReadProgrammedCurrent", 10, true, a},
    };
    if (checksNtcSupport)
        rows += {{"product-index", "CMDNTCPI", 10, false, false},
                 {"firmware-version", "CMDReadNTCVersion", 10, false, false}};
    rows += {{"ntc-type", "CMDReadNTCType", 10, false, true}, {"otp-trigger", "CMDReadOTP", 10, false, false}};
    return rows;
}
} // namespace

const QVector<StartupRow>& startupRows(DriverModel model) {
    static const QMap<DriverModel, QVector<StartupRow>> rows{
        {DriverModel::TX3, multiChannelRows(true, true)},
        {DriverModel::TX2, multiChannelRows(false, false)},
        {DriverModel::TX1,
         {
             {"level", "CMDReadPowerOnLevel", 10, true, true},
             {"address", "CMDReadDMXAddr", 10, true, true},
             {"current", "CMDReadCurrentProgramming", 10, true, true},
             {"ntc-type", "CMDReadNTCType", 10, false, true},
             {"otp-trigger", "CMDReadOTP", 10, false, true},
         }},
    };
    return *rows.find(model);
}

Chain startupRead(DriverModel model, const OpHooks& hooks) {
    const QVector<StartupRow>& table = startupRows(model);
    QVector<ChainStep> steps;
    for (int i = 0; i < table.size(); ++i) {
        const StartupRow& r = table.at(i);
        if (r.name == QLatin1String("product-index")) {
            // The NTC support check: two rows with their own branches. A failure counts, and the
            // NTC type is read all the same.
            steps += ntcSupportRows(r.tag, table.at(i + 1).tag, hooks, CheckMiss::ToNtcType);
            ++i;
            continue;
        }
        const Parameter& p = *findParameter(model, r.name);
        Item item = parameterItem(p, 0);
        item.counted = p.name != QLatin1String("ntc-type");
        item.announced = r.announced;
        // The trigger point is taken from byte 2 alone here; every other value as its Read button
        // takes it.
        const Reader reader = p.name == QLatin1String("otp-trigger") ? byteAt(2) : valueReader(p);
        ChainStep step = readStep(
            r.tag, item, [&p] { return p.readFrame(0); }, r.wait, reader, hooks, Flow::next());
        step.pauseAfter = r.pauseAfter;
        steps << step;
    }
    // The window's own step pause comes before the first frame.
    steps.first().pauseBefore = true;
    return {steps, {}};
}
