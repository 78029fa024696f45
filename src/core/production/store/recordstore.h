#pragma once

#include "productionrecord.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// What a production run is created with. A run on a database keeps these from its creation on:
// a station that joins it later programs with the run's addresses, not with its own.
struct RunInfo {
    QString station;        // the host name of the station that created the run
    QString operatorName;
    QString programVersion;
    QString model;          // the model's name, "DRELVO-TX3"
    QString profileSha256;  // of the profile file every driver gets
    int addressStart = 1;
    int addressStep = 1;
    int addressSpan = 1;    // addresses one driver occupies
    QStringList parameters; // the record's names of the values, in order
    // A station's rows name their tool and unit: a CSV record gets the trace columns for them
    // (a database holds them in every run).
    bool traced = false;
};

// Which run a station records into: a new one, a given one, or the newest open one.
struct RunChoice {
    enum class Kind { New, Id, Latest };
    Kind kind = Kind::New;
    qint64 id = 0;
    // "12" or "latest"; nothing for any other text.
    static std::optional<RunChoice> parse(const QString& text);
};

// A driver's place in the run: its number and its first DMX address.
struct DriverSlot {
    int number = 0;
    int address = 0;
};

// How a call on the record ended. Unreachable: the record's database cannot be reached now and
// may be later (the call changed nothing); Failed: it cannot serve, with a reason.
struct StoreResult {
    enum class Kind { Ok, Unreachable, Failed };
    Kind kind = Kind::Ok;
    QString error;
    bool ok() const { return kind == Kind::Ok; }
    static StoreResult fail(const QString& text) { return {Kind::Failed, text}; }
    static StoreResult unreachable(const QString& text) { return {Kind::Unreachable, text}; }
};

// The record of a production run and its address plan, whatever holds them: a CSV file for one
// bench, or a database that every station of a factory shares. A driver takes its place when its
// write begins; its row, once appended, is committed; a failed driver's address goes back to the
// plan, so the passed drivers' addresses have no gap and no repeat. Used from one thread.
class RecordStore {
public:
    virtual ~RecordStore();

    // Opens the record named by `target` (FILE.csv, FILE.sqlite, FILE.db or
    // postgresql://user@host:port/dbname) for a run of `info`: a new run, or the one `choice`
    // names. `password`: one typed by a person, for a database (see RecordTarget). Nothing, with
    // `error` set, when it cannot serve.
    static std::unique_ptr<RecordStore> open(const QString& target, const RunInfo& info, const RunChoice& choice,
                                             QString* error, const QString& password = {});

    // The run recorded into (0: the record has no run numbers, as a CSV file).
    virtual qint64 runId() const = 0;
    // The plan's start, step and span as the run fixed them (a joined run's, not the station's).
    virtual RunInfo run() const = 0;
    // How the record continues an earlier run, or an empty text for a new one.
    virtual QString continuation() const = 0;

    // The next driver's place. No place (ok, without a slot) when the plan has no address left.
    virtual StoreResult take(std::optional<DriverSlot>* slot) = 0;
    // Commits the row of a driver (or of a refused one, without a slot); a failed driver's address
    // goes back to the plan in the same step.
    virtual StoreResult append(const DriverRecord& record) = 0;
    // Whether the record can be reached again after an Unreachable: reconnects if it can.
    virtual bool reconnect() = 0;
    // The station is done with the run.
    virtual void leave() = 0;
};
