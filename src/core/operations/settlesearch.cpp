#include "settlesearch.h"

#include "parameterops.h"
#include "parameters.h"
#include "serialport.h"
#include "timing.h"

#include <QThread>

namespace {
struct Probe {
    SerialPort& link;
    const Parameter& p;
    int number; // the channel number in the frames

    Attempt write(int value) { return link.exchangeOnce(p.writeFrame(number, value), p.writeWait); }
    // The value a single read gives; nothing when it gave none.
    std::optional<int> read(ExchangeFailure* how = nullptr) {
        const Attempt a = link.exchangeOnce(p.readFrame(number), p.readWait);
        if (how) *how = a.failure;
        if (a.failure != ExchangeFailure::None) return std::nullopt;
        return p.value(a.answer);
    }
};
} // namespace

SettleSearch searchSettle(SerialPort& link, DriverModel model, int upToMs, int stepMs, int tries) {
    SettleSearch found;
    const Parameter& p = *findParameter(model, QStringLiteral("address"));
    Probe probe{link, p, channelNumber(model, p, 0)};
    const std::optional<int> original = probe.read(&found.cause);
    if (!original) {
        if (found.cause == ExchangeFailure::None) found.cause = ExchangeFailure::Garbled;
        return found;
    }
    found.original = *original;
    const int other = *original < p.max ? *original + 1 : *original - 1;
    const int rest = timing().stepPauseMs;

    int value = *original;
    for (int wait = 0; wait <= upToMs && !found.settleMs; wait += qMax(1, stepMs)) {
        bool verified = true;
        for (int t = 0; t < tries && verified; ++t) {
            value = value == other ? *original : other;
            const Attempt written = probe.write(value);
            if (written.failure != ExchangeFailure::None) {
                found.cause = written.failure;
                return found;
            }
            QThread::msleep(ulong(wait));
            verified = probe.read() == value;
        }
        if (verified) found.settleMs = wait;
        // Whatever the driver was still storing is stored before the next wait is tried.
        QThread::msleep(ulong(rest));
    }

    // The driver's own address again, written and read back at the windows' pace.
    if (probe.write(*original).failure == ExchangeFailure::None) {
        QThread::msleep(ulong(rest));
        found.restored = probe.read() == *original;
    }
    return found;
}
