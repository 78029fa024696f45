#include "exchangefailure.h"

ExchangeFailure failureOf(const QByteArray& answer, bool portLost) {
    if (!answer.isEmpty() && quint8(answer.at(0)) == 1) return ExchangeFailure::None;
    // A port that went away says more than the bytes that made it before: nothing more will come.
    if (portLost) return ExchangeFailure::Vanished;
    if (answer.isEmpty()) return ExchangeFailure::Silent;
    switch (quint8(answer.at(0))) {
    case 1:
        return ExchangeFailure::None;
    case 0:
        return ExchangeFailure::Refused;
    default:
        return ExchangeFailure::Garbled;
    }
}

const char* failureName(ExchangeFailure failure) {
    switch (failure) {
    case ExchangeFailure::None:
        return "none";
    case ExchangeFailure::Silent:
        return "silent";
    case ExchangeFailure::Refused:
        return "refused";
    case ExchangeFailure::Garbled:
        return "garbled";
    case ExchangeFailure::Vanished:
        return "vanished";
    }
    return "none";
}
