#pragma once

#include <QByteArray>
#include <QMetaType>

// How an exchange failed, as far as the bytes on the line tell. Whoever started the exchange
// gets it with the failure (state 4, or an answer its readers could not use), so that the
// message names what happened instead of guessing.
enum class ExchangeFailure {
    None,     // the exchange did not fail
    Silent,   // no byte came back within the wait count
    Refused,  // an answer whose first byte is 0: the driver said no
    Garbled,  // an answer that makes no sense: another first byte, or too short for its readers
    Vanished, // the port went away under the exchange (the tool was pulled out)
};
Q_DECLARE_METATYPE(ExchangeFailure)

// What an attempt's `answer` says about it; `portLost` when the port was no longer open after it.
// A first byte of 1 is a good acknowledgement here: whether it holds the value is its reader's to
// say.
ExchangeFailure failureOf(const QByteArray& answer, bool portLost);

// The failure's one-word name, as the command line's JSON output gives it ("silent", ...).
const char* failureName(ExchangeFailure failure);
