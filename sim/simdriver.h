#pragma once

#include "drivermodel.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QtGlobal>
#include <optional>

// One simulated driver: what it is, what it holds and what its bootloader has received.

enum class SimModel { TX3, TX2, TX1 };

// The program's name for the model of a simulated driver.
DriverModel driverModelOf(SimModel model);
// The simulated driver of a model.
SimModel simModelOf(DriverModel model);

struct SimDriver {
    SimModel model = SimModel::TX3;
    bool bootloader = false;
    bool powered = true;
    quint8 productHigh = 0;
    quint8 productLow = 166;
    quint8 firmwareVersion = 3;
    // Parameters by key(param, channel, index).
    QMap<quint32, quint32> params;
    // Parameters whose writes the driver acknowledges but does not keep (a read-back difference).
    QList<quint8> ignoresWrites;
    // The time the driver takes to store a written value (0: at once). A read within it answers
    // with the value before the write, or, when `silentWhileSettling`, not at all.
    int settleMs = 0;
    bool silentWhileSettling = false;
    qint64 settledAtMs = 0;           // the end of the settle time of the last write
    QMap<quint32, quint32> unsettled; // the values before that write, by key

    // Bootloader side.
    bool erased = false;
    QByteArray flash;         // the blocks received since the last erase, in order
    QList<QByteArray> blocks; // the same, block by block
    QMap<int, quint32> infoRecords;
    int version = -1;
    int bootFlag = -1;           // 0 after the application flag, 1 after the bootloader flag
    qint64 bootWindowEndMs = -1; // after power-on, an enter-bootloader frame is taken until then

    // A driver of `model` as it leaves the factory: its product index and firmware version.
    static SimDriver fresh(SimModel model, bool inBootloader = false);

    static quint32 key(quint8 param, int channel, int index) {
        return (quint32(param) << 16) | (quint32(channel & 0xFF) << 8) | quint32(index & 0xFF);
    }
    // The driver's own value, or its factory default.
    quint32 value(quint8 param, int channel = 0, int index = 0) const;
    // A write of `value` at `key`, received at `nowMs`.
    void store(quint32 key, quint32 value, qint64 nowMs);
    // What a read of `key` at `nowMs` answers: the value, or nothing while the driver is silent.
    std::optional<quint32> answerFor(quint8 param, int channel, int index, qint64 nowMs);
    // Whether the driver knows the parameter (an older three-channel driver lacks the NTC type).
    bool supports(quint8 param) const;
    // Whether the parameter's eight-byte write carries a step number and a byte rather than a
    // 16-bit value.
    static bool takesStepNumber(quint8 param);
};
