/*
 * Keeps the facts of each driver model in one static table and looks rows up by model, command
 * word, combo index, detected type or add-on code. The lookups scan the table from its start and
 * take the first match. The table lives until the program ends, so references to its rows stay
 * valid.
 */
#include "models.h"

#include "modelcodes.h"
#include "productindex.h"

QVector<int> ModelInfo::channelMasks() const {
    int others = 0;
    // Bit 1 is left out here because each mask holds it anyway, and a 0 (not switchable) adds
    // nothing.
    for (int bit : maskBits)
        if (bit > 1) others |= bit;
    QVector<int> masks;
    // Starting at 1 and stepping by 2 keeps channel 1's bit set. Bits 1, 2, 4 give 1, 3, 5, 7;
    // bits 1, 4 give 1 and 5, as 3 holds a bit the model lacks.
    for (int mask = 1; mask <= (others | 1); mask += 2)
        if ((mask & ~(others | 1)) == 0) masks << mask;
    return masks;
}

// clang-format off
const QVector<ModelInfo>& models() {
    // One row per model, its columns in the order ModelInfo declares them.
    static const QVector<ModelInfo> table{
        {DriverModel::TX3, "DRELVO-TX3", "tx3", "configDRELVO_TX3.ini",
         {{-1, 92}, {-1, 166}, {22, 222}}, DriverTX3, ModelIndexTX3, guitype::ThreeChannel,
         guitype::ThreeChannel, {0, 1, 2}, {1, 2, 4}, HexLayout166, false, true,
         true, true, false, 10, 10, 30},
        {DriverModel::TX2, "DRELVO-TX2", "tx2", "configDRELVO-TX2.ini",
         {{23, 141}}, DriverTX2, ModelIndexTX2, guitype::TwoChannel,
         guitype::SingleChannel, {0, 2}, {1, 4}, HexLayout170, true, false,
         true, false, false, 10, 10, 30},
        {DriverModel::TX1, "DRELVO-TX1", "tx1", "configDRELVO_TX1B.ini",
         {{-1, 170}, {-1, 167}}, DriverTX1, ModelIndexTX1, guitype::SingleChannel,
         guitype::SingleChannel, {0}, {0}, HexLayout170, true, false,
         false, false, true, 5, 5, 40},
    };
    return table;
}
// clang-format on

const ModelInfo& modelInfo(DriverModel model) {
    for (const ModelInfo& info : models())
        if (info.model == model) return info;
    // A model without a row gets the first one.
    return models().first();
}

std::optional<DriverModel> modelByWord(const QString& word) {
    // The comparison is exact, so "TX3" finds nothing.
    for (const ModelInfo& info : models())
        if (info.word == word) return info.model;
    return std::nullopt;
}

std::optional<DriverModel> modelByComboIndex(int index) {
    for (const ModelInfo& info : models())
        if (info.comboIndex == index) return info.model;
    return std::nullopt;
}

std::optional<DriverModel> modelByDetectedType(int detectedType) {
    for (const ModelInfo& info : models())
        if (info.detectedType == detectedType) return info.model;
    return std::nullopt;
}

std::optional<DriverModel> modelByAddonCode(int code) {
    for (const ModelInfo& info : models())
        if (info.addonCode == code) return info.model;
    return std::nullopt;
}
