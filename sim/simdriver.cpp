#include "simdriver.h"

#include "frames.h"
#include "models.h"
#include "parameters.h"

using namespace frames;

namespace {
// What a driver of each model reports about itself when it leaves the factory.
struct Identity {
    SimModel model;
    DriverModel driverModel;
    quint8 productHigh;
    quint8 productLow;
    quint8 firmwareVersion;
};

constexpr Identity identities[] = {
    {SimModel::TX3, DriverModel::TX3, 0, 166, 3},
    {SimModel::TX2, DriverModel::TX2, 23, 141, 1},
    {SimModel::TX1, DriverModel::TX1, 0, 170, 1},
};

const Identity& identity(SimModel model) {
    for (const Identity& i : identities)
        if (i.model == model) return i;
    return identities[0];
}

// A parameter the driver treats in its own way. One not listed reads 0 until it is written,
// and its eight-byte write carries a 16-bit value.
struct ParameterRow {
    quint8 param;
    bool stepNumber; // an eight-byte write carries a step number and a byte
    quint32 (*factory)(const SimDriver& d, int index);
};

// A fresh driver holds what the program's parameter table stands for where nothing is known.
quint32 fallbackOf(const SimDriver& d, const char* name) {
    return quint32(findParameter(driverModelOf(d.model), QLatin1String(name))->fallback);
}

const ParameterRow parameterRows[] = {
    {ParamDmxAddress, false, [](const SimDriver& d, int) { return fallbackOf(d, "address"); }},
    {ParamPowerOnLevel, false, [](const SimDriver& d, int) { return fallbackOf(d, "level"); }},
    {ParamCloTimeStep, true, [](const SimDriver&, int step) { return quint32(step * 10); }},
    {ParamCloLevelStep, true, [](const SimDriver&, int) { return 204u; }},
    {ParamStdTimeStep, true, [](const SimDriver&, int step) { return quint32(20 + step * 20); }},
    {ParamStdLevelStep, true, [](const SimDriver&, int) { return 128u; }},
    {ParamStdFadeTime, true, [](const SimDriver&, int) { return 10u; }},
    {ParamFirmwareVersion, false, [](const SimDriver& d, int) { return quint32(d.firmwareVersion); }},
    // Every channel of the model switched on.
    {ParamChannelState, false,
     [](const SimDriver& d, int) {
         return quint32(modelInfo(driverModelOf(d.model)).channelMasks().last());
     }},
    {ParamOutputCurrent, false, [](const SimDriver& d, int) { return fallbackOf(d, "current"); }},
    // The trigger point, then the maximum point 10 degrees above it.
    {ParamOtp, true,
     [](const SimDriver& d, int point) { return fallbackOf(d, "otp-trigger") + (point == 0 ? 0u : 10u); }},
    {ParamProductIndex, false,
     [](const SimDriver& d, int) { return (quint32(d.productHigh) << 8) | d.productLow; }},
};

const ParameterRow* row(quint8 param) {
    for (const ParameterRow& r : parameterRows)
        if (r.param == param) return &r;
    return nullptr;
}
} // namespace

DriverModel driverModelOf(SimModel model) {
    return identity(model).driverModel;
}

SimModel simModelOf(DriverModel model) {
    for (const Identity& i : identities)
        if (i.driverModel == model) return i.model;
    return identities[0].model;
}

SimDriver SimDriver::fresh(SimModel model, bool inBootloader) {
    const Identity& i = identity(model);
    SimDriver d;
    d.model = model;
    d.bootloader = inBootloader;
    d.productHigh = i.productHigh;
    d.productLow = i.productLow;
    d.firmwareVersion = i.firmwareVersion;
    return d;
}

quint32 SimDriver::value(quint8 param, int channel, int index) const {
    auto it = params.constFind(key(param, channel, index));
    if (it != params.constEnd()) return *it;
    const ParameterRow* r = row(param);
    return r ? r->factory(*this, index) : 0;
}

bool SimDriver::supports(quint8 param) const {
    // The three-channel drivers of the first product indices learnt the NTC type with
    // firmware 3.
    const bool older =
        modelInfo(driverModelOf(model)).checksNtcSupport && (productLow == 92 || productLow == 166);
    return !(param == ParamNtcType && older && firmwareVersion <= 2);
}

bool SimDriver::takesStepNumber(quint8 param) {
    const ParameterRow* r = row(param);
    return r && r->stepNumber;
}

void SimDriver::store(quint32 k, quint32 v, qint64 nowMs) {
    if (settleMs > 0) {
        if (nowMs >= settledAtMs) unsettled.clear();
        if (!unsettled.contains(k)) unsettled.insert(k, params.value(k, value(quint8(k >> 16), (k >> 8) & 0xFF, k & 0xFF)));
        settledAtMs = nowMs + settleMs;
    }
    params[k] = v;
}

std::optional<quint32> SimDriver::answerFor(quint8 param, int channel, int index, qint64 nowMs) {
    if (nowMs < settledAtMs) {
        if (silentWhileSettling) return std::nullopt;
        const auto before = unsettled.constFind(key(param, channel, index));
        if (before != unsettled.constEnd()) return *before;
    }
    return value(param, channel, index);
}
