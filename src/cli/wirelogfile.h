#pragma once

#include <QFile>
#include <QObject>

class WireLog;

// --log FILE: the link's wire log written to a file as it grows, in the lines the log window
// shows. What is still unwritten when it goes is written then.
class WireLogFile : public QObject {
    Q_OBJECT
public:
    explicit WireLogFile(WireLog& log);
    ~WireLogFile() override;

    // False when the file cannot be written.
    bool open(const QString& path);

private:
    void writeNew();

    WireLog& log;
    QFile file;
    quint64 written = 0; // the sequence number of the last entry in the file
};
