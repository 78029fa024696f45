#pragma once

#include <QByteArray>
#include <QVector>

// The fuzz targets: each takes one input as bytes, runs a piece of the program on it and
// checks what that piece promises. The libFuzzer programs (libfuzzer_main.cpp) and the replay
// test (tests/fuzz) both run them from this one list; a target's seed corpus lives in
// fuzz/corpus/<name>/.
struct FuzzTarget {
    const char* name;
    void (*run)(const QByteArray& input);
};

// The input as the text of an Intel HEX file, parsed with both flash layouts.
void fuzzHexParser(const QByteArray& input);
// The input as an acknowledgement, read by every reader and decoded as a product index.
void fuzzAckReaders(const QByteArray& input);

// The input as a profile file, loaded for the three-, two- or single-channel window.
void fuzzProfileTX3(const QByteArray& input);
void fuzzProfileTX2(const QByteArray& input);
void fuzzProfileTX1(const QByteArray& input);

const QVector<FuzzTarget>& fuzzTargets();
// The target of that name, or nullptr.
const FuzzTarget* findFuzzTarget(const char* name);
