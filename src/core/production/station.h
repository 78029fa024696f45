#pragma once

#include "device.h"
#include "productionrun.h"
#include "recordwriter.h"
#include "stationplan.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class StationTool;

// Where each driver's unit identification comes from: a list, standard input, a scanner.
// Called from the tools' threads, one call at a time.
class UnitSource {
public:
    virtual ~UnitSource() = default;
    // The next unit, or nothing when there are no more (the tool that asked ends). A source
    // that waits for a line gives up once `stopping()` is true.
    virtual std::optional<QString> next(const std::function<bool()>& stopping) = 0;
};

// The units of a list, in order.
class ListedUnits : public UnitSource {
public:
    explicit ListedUnits(QStringList units)
        : units(std::move(units)) {}
    std::optional<QString> next(const std::function<bool()>&) override;

private:
    QStringList units;
};

struct StationSetup {
    // What every driver gets; `count` is the drivers that are to pass (0: until stopped).
    ProductionSetup production;
    QString profilePath;    // the profile the settings came from: its digest goes into each row
    QStringList tools;      // the tools' ports
    // How the link of the tool on `port` is made (the system's serial port, a simulated tool).
    std::function<LinkBackend(const QString& port)> backend;
    // Called in a tool's thread when the tool asks for a driver (true) or for its driver to be
    // taken away (false): a simulated line connects and removes drivers here.
    std::function<void(const QString& tool, bool wanted)> line;
    UnitSource* units = nullptr; // nothing: drivers are not identified
    QString operatorName;
    QString programVersion;
    RunChoice join; // a new run, or the record database's run to join
    // The record database's password as typed into the production dialog, held in memory only.
    QString recordPassword;
};

// Several tools programming drivers at once, each on its own link and thread running its own
// cycle: look for a driver, check its model, bring its firmware, take the next address, write,
// read back, judge, record, wait until the driver is gone. The tools share one record, written
// from one thread, whose address plan they take their addresses from (with every other station on
// the same database), and nothing else: a slow or failing driver holds up only its own tool.
// While the record's database is out of reach, each tool finishes its exchange in flight, begins
// no further driver and goes on when the database is back.
//
// The station lives in the thread that calls run(); its signals come there.
class Station : public QObject {
    Q_OBJECT
public:
    explicit Station(StationSetup setup, QObject* parent = nullptr);
    ~Station() override;

    // Opens the record and checks the addresses. Why the station cannot start, or an empty text.
    QString prepare();
    // After prepare(): how the record continues, or an empty text for a new record.
    QString continuation() const;
    // After prepare(): the run in the record's database (0: a CSV record, which has no runs).
    qint64 runId() const;

    // Runs every tool until the wanted drivers have passed, the unit list ends, a stop was
    // requested or the record cannot be written. The last word: empty, or why it ended early.
    QString run();
    // Every tool ends after its exchange in flight; a driver cut short gets its FAIL row.
    void requestStop();

    int passed() const { return passes; }
    int failed() const { return failures; }
    // The tools that left the station during the run (pulled out) and did not come back.
    QStringList toolsGone() const { return gone; }
    const QStringList& tools() const { return setup.tools; }
    // The record's parameter columns' values for a driver at `address`.
    QVector<ParameterValue> valuesFor(int address) const;

signals:
    void prompt(const QString& tool, const QString& text);
    void step(const QString& tool, const QString& text);
    // A driver is done and its rows are committed.
    void driverDone(const QString& tool, const DriverRecord& record, const QString& failedValue);
    // A driver of another kind; its row is committed.
    void refused(const QString& tool, const QString& text);
    // The driver on `tool` left the fast pace, and why.
    void paceFellBack(const QString& tool, const QString& why);
    void toolLeft(const QString& tool);
    void toolBack(const QString& tool);
    // A tool's cycle is over, and why (empty: the run is complete, the unit list has ended or a
    // stop came).
    void toolEnded(const QString& tool, const QString& why);
    // The record's database is out of reach (`away`: no tool begins a further driver until it
    // is back) or back again; `text` says so.
    void recordReach(bool away, const QString& text);

private:
    friend class StationTool;
    // From a tool's thread: runs `f` in the station's thread.
    void post(std::function<void()> f);
    // From a tool's thread: the record could not be written; every tool stops.
    void recordFailed(const QString& error);
    // From a tool's thread: the record is out of reach or back; said once for all the tools.
    void recordReached(bool away, const QString& text);

    StationSetup setup;
    std::unique_ptr<RecordWriter> record;
    std::unique_ptr<StationPlan> plan;
    std::vector<std::unique_ptr<StationTool>> running;
    std::mutex endMutex; // guards the tools' list while they start, the stop and the last word
    bool stopAsked = false;
    QString lastWord;
    bool recordAway = false; // guarded by endMutex
    std::mutex unitMutex;
    int passes = 0;
    int failures = 0;
    QStringList gone;
};
