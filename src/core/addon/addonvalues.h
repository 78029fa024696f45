#pragma once

#include <QString>
#include <QTime>
#include <QVector>
#include <QtGlobal>

// The values of the add-on functions as the dialog shows them and as the driver keeps them,
// and the conversions between the two. Pure functions: no widget, no link.

// --- Operating-time counters ---

// Seconds as hours, rounded to four decimals, without trailing zeros but with at least one
// decimal: 5400 gives "1.5", 0 gives "0.0", 4294967295 gives "1193046.4708".
QString operatingHoursText(quint32 seconds);

// The channel numbers whose counters the model that the add-on dialog's model code `guiType`
// stands for has, in the order they are read and cleared: one a channel of the model (the model
// table's). Channel number n shows in counter row n + 1.
QVector<int> counterChannels(int guiType);

// --- Constant lumen output ---

constexpr int CloMinPercent = 50; // the percent boxes' minimum
constexpr int CloMaxPercent = 100;
constexpr int CloMaxKHours = 255;

// The curve's times as the dialog holds them: point 1 at 0 (the start of the driver's life), and
// no point before the one ahead of it (a time below it is raised to it).
QVector<int> cloHeldTimes(QVector<int> kHours);

// --- Smart timer dim ---

// The entries of the mode box.
enum StdModeIndex { StdDisable = 0, StdFixedTimer = 1, StdMidnightCentric = 2, StdRatioRescale = 3 };

constexpr int StdSteps = 5;
constexpr int StdUnitMinutes = 6;
constexpr int StdMaxFadeSeconds = 10;
constexpr int StdMaxPercent = 100;
constexpr int MidnightShiftLimit = 120; // minutes either way

// The driver's two values for a mode entry: the switch (parameter 26) and the mode (31).
bool stdEnabled(int modeIndex);
int stdDriverMode(int modeIndex);
// The mode entry for a mode the driver reports while its switch is on (unknown modes: fixed timer).
int stdModeIndexOf(int driverMode);

constexpr int MinutesPerDay = 24 * 60;
// Minutes past midnight of a time of day, seconds dropped.
int minutesOf(const QTime& t);

// The schedule's times count in 6-minute units from a base: midnight, or noon of the day
// before for the midnight centric timer.
int stdBaseMinutes(int modeIndex);
// A time of day as its unit count from the base, a half unit rounded to the even count (0 to 240).
int stdTimeToByte(const QTime& time, int modeIndex);
// The time of day a unit count stands for (past midnight it wraps).
QTime stdTimeFromByte(int byte, int modeIndex);

// The five times a mode change puts into the schedule.
QVector<QTime> stdPresetTimes(int modeIndex);

// Fade times travel in tenths of a second; the dialog shows whole seconds up to 10.
int fadeToByte(int seconds);
int fadeFromByte(int byte);

// The midnight shift as typed: an optional minus sign and decimal digits, -120 to 120 minutes.
struct MidnightShift {
    enum Check { Ok, NotDecimal, OutOfRange } check = NotDecimal;
    int minutes = 0;
};
MidnightShift parseMidnightShift(const QString& text);
