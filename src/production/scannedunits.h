#pragma once

#include "station.h"

#include <QObject>
#include <QStringList>
#include <condition_variable>
#include <mutex>

// The units typed or scanned into the production dialog (a barcode scanner types a line and
// Enter), handed to the station's tools in the order they were entered. A tool that asks before
// a line is there waits for one, looking at its stop every tenth of a second.
class ScannedUnits : public QObject, public UnitSource {
    Q_OBJECT
public:
    // From the dialog: a line entered. An empty line identifies nothing and is dropped.
    void enter(const QString& line);
    // From the dialog: forgets the lines no tool has taken (a new run starts without them).
    void clear();
    int waiting() const;

    std::optional<QString> next(const std::function<bool()>& stopping) override;

signals:
    // The lines entered and not yet taken changed in number (emitted in the taker's thread).
    void waitingChanged(int count);

private:
    mutable std::mutex mutex;
    std::condition_variable arrived;
    QStringList lines;
};
