#include "addonvalues.h"

#include "levels.h"
#include "models.h"

#include <QRegularExpression>

QString operatingHoursText(quint32 seconds) {
    // Ten-thousandths of an hour: seconds x 10000 / 3600 = seconds x 25 / 9. A remainder of
    // exactly half never occurs with 9, so rounding half up is exact.
    const quint64 tenThousandths = (quint64(seconds) * 25 * 2 + 9) / 18;
    QString fraction = QStringLiteral("%1").arg(tenThousandths % 10000, 4, 10, QLatin1Char('0'));
    while (fraction.size() > 1 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return QString::number(tenThousandths / 10000) + QLatin1Char('.') + fraction;
}

QVector<int> counterChannels(int guiType) {
    // The two-channel driver's second channel is channel number 2.
    const std::optional<DriverModel> model = modelByAddonCode(guiType);
    return modelInfo(model.value_or(DriverModel::TX3)).channelNumbers;
}

QVector<int> cloHeldTimes(QVector<int> kHours) {
    for (int i = 0; i < kHours.size(); ++i)
        kHours[i] = i == 0 ? 0 : qMax(kHours[i], kHours[i - 1]);
    return kHours;
}

bool stdEnabled(int modeIndex) {
    return modeIndex != StdDisable;
}

int stdDriverMode(int modeIndex) {
    return modeIndex == StdDisable ? 0 : modeIndex - 1;
}

int stdModeIndexOf(int driverMode) {
    switch (driverMode) {
    case 1:
        return StdMidnightCentric;
    case 2:
        return StdRatioRescale;
    default:
        return StdFixedTimer;
    }
}

int minutesOf(const QTime& t) {
    return t.hour() * 60 + t.minute();
}

int stdBaseMinutes(int modeIndex) {
    return modeIndex == StdMidnightCentric ? 12 * 60 : 0;
}

int stdTimeToByte(const QTime& time, int modeIndex) {
    int minutes = minutesOf(time) - stdBaseMinutes(modeIndex);
    if (minutes < 0) minutes += MinutesPerDay;
    return roundHalfEven(minutes, StdUnitMinutes);
}

QTime stdTimeFromByte(int byte, int modeIndex) {
    const int minutes = (stdBaseMinutes(modeIndex) + byte * StdUnitMinutes) % MinutesPerDay;
    return QTime(minutes / 60, minutes % 60);
}

QVector<QTime> stdPresetTimes(int modeIndex) {
    if (modeIndex == StdMidnightCentric)
        return {QTime(16, 0), QTime(20, 0), QTime(1, 0), QTime(3, 0), QTime(5, 0)};
    return {QTime(2, 0), QTime(5, 0), QTime(6, 0), QTime(12, 0), QTime(16, 0)};
}

int fadeToByte(int seconds) {
    return seconds * 10;
}

int fadeFromByte(int byte) {
    return qMin(byte / 10, StdMaxFadeSeconds);
}

MidnightShift parseMidnightShift(const QString& text) {
    // [0-9], not \d: other scripts' digits are not decimal for the driver; \z, not $: a
    // trailing line break is not part of a number.
    static const QRegularExpression decimal(QStringLiteral("\\A-?[0-9]+\\z"));
    MidnightShift shift;
    if (!decimal.match(text).hasMatch()) return shift;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok); // fails only on overflow: far out of range
    if (!ok || value < -MidnightShiftLimit || value > MidnightShiftLimit) {
        shift.check = MidnightShift::OutOfRange;
        return shift;
    }
    shift.check = MidnightShift::Ok;
    shift.minutes = int(value);
    return shift;
}
