#pragma once

#include "drivermodel.h"
#include "timing.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// What one drelvo-cli command line asks for, every argument checked against what can be known
// without the tool: a request that parses can run; one that does not was refused before anything
// was sent. Global options (--port, --sim, --model, --json, --log, --pace) go on either side of
// the command.
struct Request {
    enum class Command { Ports, Detect, Read, Write, Apply, Save, Flash, Dim, Produce, Record, Settle };

    // One NAME=VALUE of `write`, as given: the value in any form `read` prints it, the channel
    // counting from 0 (CH01), -1 where the command line names none.
    struct Assignment {
        QString name;
        QString value;
        int channel = -1;
    };

    Command command = Command::Detect;
    QString word; // the command as typed: "read"

    // Global options.
    QString port;                       // --port PATH
    std::optional<DriverModel> simModel; // --sim MODEL
    bool simBoot = false;               // --sim boot: a driver in its bootloader
    std::optional<DriverModel> model;   // --model MODEL
    bool json = false;
    QString log; // --log FILE
    Pace pace = Pace::Windows; // --pace windows|fast

    // read
    QStringList names;
    bool addon = false;
    // write
    QVector<Assignment> assignments;
    bool broadcast = false;
    bool verify = true;
    // apply, save, flash, produce: the file
    QString path;
    bool bootloaderImage = false; // flash --bootloader
    int level = 0;                // dim
    // produce
    int addressStart = 1;
    std::optional<int> addressStep;
    QString firmware;
    QString record; // and record export: FILE.csv, FILE.sqlite, FILE.db or postgresql://...
    int count = 0; // 0: until stopped
    QString joinRun; // --join-run ID|latest; empty: a new run
    // settle: the longest wait tried
    int settleUpToMs = 200;
    // record init, record export
    bool recordInit = false;   // init: create or upgrade the tables, nothing else
    std::optional<qint64> run; // --run ID; nothing: the newest
    bool jsonFormat = false;   // --format json
    // A station of several tools: every --port given, or --tools simulated ones.
    QStringList ports;
    int tools = 1;
    QString unitList; // --unit-list FILE, "-" for standard input
    QString operatorName;
    // Whether produce runs as a station: several tools, or drivers traced to their units.
    bool station() const { return ports.size() > 1 || tools > 1 || !unitList.isEmpty() || !operatorName.isEmpty(); }

    // The model the arguments are checked against before the driver has told its own: --model,
    // or the simulated tool's model.
    std::optional<DriverModel> knownModel() const;
};

// What a command line comes to: a request to run, or a text to print (help or the version on
// standard output with status 0; a refusal on standard error with status 2).
struct Parsed {
    std::optional<Request> request;
    int status = 0;
    QString text;
};
Parsed parseRequest(const QStringList& args);
