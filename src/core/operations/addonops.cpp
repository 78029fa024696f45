/*
 * Builds the chains of exchanges for the constant lumen output, its time counters and the smart
 * timer dim mode. Nothing is sent here: each function returns rows holding a tag, an item, a frame
 * builder and a wait, and whoever runs the chain does the rest. Values pass in the front end's
 * units; readers convert from the driver's bytes and encoders convert back, so neither callers nor
 * hooks need to know the byte formats. The lambdas outlive the builders, so they capture their
 * indices by value.
 */
#include "addonops.h"

#include "ack.h"
#include "addonvalues.h"
#include "frames.h"
#include "levels.h"
#include "models.h"

using namespace frames;

namespace {
// Wait counts (polls of 10 ms) of the curve's time reads, point by point.
constexpr int CloTimeReadWaits[CloPoints] = {5, 100, 10, 5, 5, 5, 5, 5};
constexpr int AddonWait = 10;   // every other constant lumen output row, the counters, the STD writes
constexpr int StdReadWait = 5;  // the STD reads

// The index -1 marks an item that exists once, such as the switch; points, steps and counters pass
// theirs from 0.
Item item(const char* name, int index = -1) {
    return {QString::fromLatin1(name), index};
}

// The step pause between each two rows.
Chain paced(QVector<ChainStep> steps) {
    // Starting at 1 leaves the first row without a pause: three rows get pauses before the second
    // and third only. A builder that needs one before the first row sets it itself.
    for (int i = 1; i < steps.size(); ++i)
        steps[i].pauseBefore = true;
    return {steps, {}};
}

// A reader of byte 1 that hands on what `convert` makes of it.
Reader byte1As(std::function<qint64(int byte)> convert) {
    // The converter is copied into the returned reader. A missing byte is passed on as nullopt
    // without calling it, so a short answer cannot turn into a plausible value.
    return [convert](const QByteArray& a) -> std::optional<qint64> {
        const std::optional<qint64> v = byte1()(a);
        if (!v) return std::nullopt;
        return convert(int(*v));
    };
}

// A write row whose value comes from the caller's `values`. Both it and the item are copied into
// the value source, because the references may be gone by the time the row asks for its value.
// `encode` turns that value, still in the item's unit, into the frame.
ChainStep writing(const QString& tag, const Item& it, const ItemValues& values,
                  std::function<QByteArray(qint64 value)> encode, const OpHooks& hooks) {
    return writeStep(
        tag, it, [values, it] { return values(it); }, std::move(encode), AddonWait, hooks, Flow::fail());
}
} // namespace

Chain cloSwitchWrite(bool on, const OpHooks& hooks) {
    return {{writeStep(
                on ? QStringLiteral("EnableCLO") : QStringLiteral("DisableCLO"), item("clo-switch"), constant(on ? 1 : 0),
                [](qint64 v) { return CMDCLOEnable(v != 0); }, AddonWait, hooks, Flow::fail())},
            {}};
}

Chain cloSwitchRead(const OpHooks& hooks) {
    return {{readStep(QStringLiteral("ReadCLOEnable"), item("clo-switch"), CMDReadCLOState, AddonWait, zeroElseOne(),
                      hooks, Flow::fail())},
            {}};
}

// Gives 16 rows, point i taking rows 2i and 2i + 1. Tags count from 1, while the item index and
// the frame argument count from 0: the first point is tagged ReadCLOTimeStep1 but is item and
// frame index 0.
Chain cloCurveRead(const OpHooks& hooks) {
    QVector<ChainStep> steps;
    for (int i = 0; i < CloPoints; ++i) {
        const QString n = QString::number(i + 1);
        steps << readStep(
            QStringLiteral("ReadCLOTimeStep") + n, item("clo-time", i), [i] { return CMDReadCLOTimeStep(i); },
            CloTimeReadWaits[i], byte1(), hooks, Flow::fail());
        // The driver answers with a level, which the reader turns into percent; the time byte
        // above is handed on unchanged.
        steps << readStep(
            QStringLiteral("ReadCLOLevelStep") + n, item("clo-level", i), [i] { return CMDReadCLOLevelStep(i); },
            AddonWait, byte1As(levelToPercent), hooks, Flow::fail());
    }
    return paced(steps);
}

Chain cloCurveWrite(const ItemValues& values, const OpHooks& hooks) {
    QVector<ChainStep> steps;
    for (int i = 0; i < CloPoints; ++i) {
        const QString n = QString::number(i + 1);
        steps << writing(
            QStringLiteral("WriteCLOTime") + n, item("clo-time", i), values,
            [i](qint64 v) { return CMDWriteCLO(ParamCloTimeStep, i, int(v)); }, hooks);
        // Percent becomes a level only inside the encoder, so the value source keeps dealing in
        // percent.
        steps << writing(
            QStringLiteral("WriteCLOLevel") + n, item("clo-level", i), values,
            [i](qint64 v) { return CMDWriteCLO(ParamCloLevelStep, i, percentToLevel(int(v))); }, hooks);
    }
    Chain chain = paced(steps);
    // paced() leaves the first row without a pause, so it is added here. first() needs a non-empty
    // list, which the eight points guarantee.
    chain.steps.first().pauseBefore = true;
    return chain;
}

namespace {
// One row per counter of `model`: `make` builds it for the counter's position and channel number.
Chain perCounter(DriverModel model, const std::function<ChainStep(int counter, int channelNumber)>& make) {
    // Position and channel number are kept apart: the position names the item for the hooks, the
    // channel number goes into the frame and the tag. A channel number 1 at position 0 would be
    // counter 0 with a tag ending in 2.
    QVector<ChainStep> steps;
    const QVector<int>& channels = modelInfo(model).channelNumbers;
    for (int k = 0; k < channels.size(); ++k)
        steps << make(k, channels.at(k));
    return paced(steps);
}
} // namespace

// The tags count the rows of the dialog: row n + 1 holds channel number n.
Chain counterRead(DriverModel model, const OpHooks& hooks) {
    // Capturing the hooks by reference is enough here, since perCounter calls this lambda before
    // it returns. The inner frame lambda runs later and therefore copies the channel number.
    return perCounter(model, [&hooks](int k, int channel) {
        return readStep(
            QStringLiteral("ReadCLOCurrentTime%1").arg(channel + 1), item("counter", k),
            [channel] { return CMDReadCLOCurrentTime(channel); }, AddonWait, long1to4(), hooks, Flow::fail());
    });
}

// Clearing is an ordinary write of the constant 0 to each counter in turn, with the same items as
// the read.
Chain counterClear(DriverModel model, const OpHooks& hooks) {
    return perCounter(model, [&hooks](int k, int channel) {
        return writeStep(
            QStringLiteral("WriteCLOCurrentTime%1").arg(channel + 1), item("counter", k), constant(0),
            [channel](qint64 v) { return CMDWriteCLOCurrenTime(channel, quint32(v)); }, AddonWait, hooks,
            Flow::fail());
    });
}

Chain stdModeRead(const OpHooks& hooks, bool shiftAnyway) {
    ChainStep enable = readStep(QStringLiteral("ReadSTDEnable"), item("std-switch"), CMDReadSTDEnable, StdReadWait,
                                zeroElseOne(), hooks, Flow::fail());
    // Switched off, the mode is "Disable" whatever the driver keeps as its mode.
    enable.answered = [answered = enable.answered, done = hooks.done, shiftAnyway](const QByteArray& a) {
        // The row's own handler runs first, on the unchanged answer, so its verdict stands and the
        // switch is handled before the mode is reported.
        const Flow flow = answered(a);
        // A missing byte counts as 1, so only an answer that really holds 0 takes the branch for a
        // switched-off mode.
        if (flow.kind == Flow::Unusable || ack::u8(a).value_or(1) != 0) return flow;
        if (done) done(item("std-mode"), StdDisable);
        // Skipping 1 row passes over the mode and goes on with the shift; skipping 2 passes over
        // both. The counts depend on the order of the rows in the list below.
        return Flow::skip(shiftAnyway ? 1 : 2);
    };
    ChainStep mode = readStep(QStringLiteral("ReadSTDMode"), item("std-mode"), CMDReadSTDMode, StdReadWait,
                              byte1As(stdModeIndexOf), hooks, Flow::fail());
    // Read as a signed byte because the shift may be negative: -120 is 0x88 on the wire, which
    // unsigned would be 136.
    ChainStep shift = readStep(QStringLiteral("ReadSTDMid"), item("std-midnight-shift"), CMDReadSTDMidnightShift,
                               StdReadWait, signedByte1(), hooks, Flow::fail());
    return paced({enable, mode, shift});
}

Chain stdModeWrite(const ItemValues& values, const OpHooks& hooks) {
    const ValueSource mode = [values] { return values(item("std-mode")); };
    // The switch is derived from the mode, so `values` is asked for "std-mode" here and never for
    // "std-switch". The two rows cannot disagree as long as `values` gives the same mode both
    // times.
    ChainStep enable = writeStep(
        QStringLiteral("WriteSTDEnable"), item("std-switch"), [mode] { return stdEnabled(int(mode())) ? 1 : 0; },
        [](qint64 v) { return CMDSTDEnable(v != 0); }, AddonWait, hooks, Flow::fail());
    // This row and the shift are sent even when the mode is the disabled one; the index is mapped
    // to the driver's own mode number in the encoder.
    ChainStep driverMode = writing(
        QStringLiteral("WriteSTDMode"), item("std-mode"), values,
        [](qint64 v) { return CMDSTDMode(stdDriverMode(int(v))); }, hooks);
    ChainStep shift = writing(
        QStringLiteral("WriteSTDMid"), item("std-midnight-shift"), values,
        [](qint64 v) { return CMDWriteMid(int(v)); }, hooks);
    Chain chain = paced({enable, driverMode, shift});
    chain.steps.first().pauseBefore = true;
    chain.steps.last().pauseAfter = true;
    return chain;
}

// Gives 15 rows, step i taking rows 3i to 3i + 2. The time is handed on as the raw byte, which has
// room for its whole range of 0 to 240 units; level and fade time are converted.
Chain stdScheduleRead(const OpHooks& hooks) {
    QVector<ChainStep> steps;
    for (int i = 0; i < StdSteps; ++i) {
        const QString n = QString::number(i + 1);
        steps << readStep(
            QStringLiteral("ReadSTDTimeStep") + n, item("std-time", i), [i] { return CMDReadSTDTimeStep(i); },
            StdReadWait, byte1(), hooks, Flow::fail());
        steps << readStep(
            QStringLiteral("ReadSTDLevelStep") + n, item("std-level", i), [i] { return CMDReadSTDPercent(i); },
            StdReadWait, byte1As(levelToPercent), hooks, Flow::fail());
        steps << readStep(
            QStringLiteral("ReadSTDFadeTime") + n, item("std-fade", i), [i] { return CMDReadSTDFadeTime(i); },
            StdReadWait, byte1As(fadeFromByte), hooks, Flow::fail());
    }
    return paced(steps);
}

Chain stdScheduleWrite(const ItemValues& values, const OpHooks& hooks) {
    QVector<ChainStep> steps;
    for (int i = 0; i < StdSteps; ++i) {
        const QString n = QString::number(i + 1);
        steps << writing(
            QStringLiteral("WriteSTDTime") + n, item("std-time", i), values,
            [i](qint64 v) { return CMDWriteSTDTime(i, int(v)); }, hooks);
        steps << writing(
            QStringLiteral("WriteSTDLevel") + n, item("std-level", i), values,
            [i](qint64 v) { return CMDWriteSTDLevel(i, percentToLevel(int(v))); }, hooks);
        // fadeToByte undoes what fadeFromByte does in the read, so the two must be changed
        // together.
        steps << writing(
            QStringLiteral("WriteSTDFadeTime") + n, item("std-fade", i), values,
            [i](qint64 v) { return CMDWriteSTDFadeTime(i, fadeToByte(int(v))); }, hooks);
    }
    // Unlike the curve and mode writes, the schedule starts without a pause before its first row.
    return paced(steps);
}
