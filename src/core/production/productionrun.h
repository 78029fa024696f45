#pragma once

#include "addressplan.h"
#include "driversession.h"
#include "productionrecord.h"
#include "recordstore.h"
#include "programdriver.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <memory>

class QEventLoop;
class SerialPort;

// What a production run gives every driver.
struct ProductionSetup {
    DriverModel model = DriverModel::TX3;
    // The values every driver gets, as a profile gives them; each driver's DMX address replaces
    // the address in them (every channel's, in Multiple address mode).
    QVector<ParameterValue> settings;
    int addressStart = 1;
    int addressStep = 1;
    bool verify = true;
    // The firmware every driver is brought to first, unless it already reports `version`.
    struct Firmware {
        QByteArray image;
        QByteArray programInfo;
        int version = -1;
    };
    std::optional<Firmware> firmware;
    // The application image of the HEX file at `path`, laid out for `model`, and the version it
    // brings a driver to; nothing, with `error` set, when the file cannot serve.
    static std::optional<Firmware> loadFirmware(const QString& path, DriverModel model, QString* error);
    QString recordPath; // FILE.csv, FILE.sqlite, FILE.db or postgresql://user@host:port/dbname
    int count = 0; // drivers to program; 0: until stopped
    // The pace of each driver's exchanges. The production dialog sets it from its pace choice;
    // at the fast pace every write is read back (whatever `verify` says), and a driver whose
    // exchanges need the windows' pace gets it for the rest of its cycle: the next driver starts
    // at the fast pace again.
    Pace pace = Pace::Windows;
};

// What a run in the record carries besides the settings, and which run it is.
struct RunStart {
    RunChoice join;        // a new run, or the database's run to join
    QString operatorName;
    QString profileSha256; // of the profile file the settings came from
    QString programVersion;
    // The record database's password as typed into the production dialog, held in memory only.
    QString recordPassword;
};

// One profile to many drivers: waits for a driver to answer, checks its model, brings it to
// the firmware version, writes the settings with its own DMX address, reads them back, records
// the result and waits until the driver is taken away. Every exchange goes through the driver
// session, so the frames and pauses are those of the windows.
//
// run() runs the event loop until the run is over, like the session's calls; the program's
// windows stay usable meanwhile, and requestStop() ends the run after the exchange in flight.
class ProductionRun : public QObject {
    Q_OBJECT
public:
    // A look for a driver is one attempt without a retry, waiting this many polls: a missing
    // driver must not hold the line for the retry pause, and the next look comes soon anyway.
    static constexpr int LookWait = 10;

    ProductionRun(SerialPort& link, ProductionSetup setup, QObject* parent = nullptr);
    ~ProductionRun() override;

    // Opens the record and checks the addresses. Why the run cannot start, or an empty text.
    QString prepare(const RunStart& start = {});
    // After prepare(): how the record continues, or an empty text for a new record.
    QString continuation() const;
    // After prepare(): the run in the record's database (0: a CSV record, which has no runs).
    qint64 runId() const;
    // The number and address of the driver being programmed, once its write has begun.
    std::optional<DriverSlot> slot() const { return current; }

    // Programs drivers until the count is reached, a stop is requested or the record cannot be
    // written. The run's last word: an empty text, or why it ended early.
    QString run();
    void requestStop();

    // The tool went away: the run ended there.
    bool toolLost() const { return lost; }

    int passed() const { return passes; }
    int failed() const { return failures; }

    // The values a driver with the given address gets.
    QVector<ParameterValue> valuesFor(int address) const;
    // The record's name of a value: the parameter's name, with its channel where it has one.
    static QString columnName(const ParameterValue& v);
    // "PASS ..." or "FAIL ..." in one line.
    static QString summary(const DriverRecord& r, const QString& failedValue);
    // Why a run ends with a driver whose rows never reached the record: stopped while it was away.
    static QString notRecorded(const DriverRecord& r, const QString& failedValue);

signals:
    // What the person at the line is asked to do ("Connect the next driver.").
    void prompt(const QString& text);
    // A driver that is not programmed (another model), and why; its row is on the disk.
    void refused(const QString& text);
    // A driver's step begins.
    void step(const QString& text);
    // The driver in programming left the fast pace, and why.
    void paceFellBack(const QString& why);
    // A driver is done and its row is on the disk. `failedValue` names the parameter and both
    // values of a failure that read back something else.
    void driverDone(const DriverRecord& record, const QString& failedValue);
    // The record's database is out of reach (`away`: no further driver is programmed until it is
    // back) or back again; `text` says so.
    void recordReach(bool away, const QString& text);

private:
    enum class Presence { Present, Absent, Stopped, Lost };
    // Polls the product index until a driver answers (`present`) or none does.
    Presence waitFor(bool present);
    bool answers();
    // The run ends: the tool went away.
    QString toolLostText();
    bool pause(int ms);
    // Runs a call on the record until it gives an answer: while its database is out of reach, says
    // so and tries again until it is back. Unreachable only when stopped meanwhile.
    StoreResult onRecord(const std::function<StoreResult()>& call);

    SerialPort& link;
    ProductionSetup setup;
    DriverSession session;
    std::unique_ptr<RecordStore> store;
    AddressPlan plan;
    std::optional<DriverSlot> current;
    int done = 0; // drivers programmed (passed or failed)
    int passes = 0;
    int failures = 0;
    bool stopping = false;
    bool lost = false;
    QEventLoop* pausing = nullptr;
};
