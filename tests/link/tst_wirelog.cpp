/*
 * Checks WireLog first by itself, then as SerialPort fills it, and last how a failed opening is
 * turned into a reason. The log numbers its entries and keeps a bounded count of the newest; a
 * reader passes the last number it saw to since and gets what came later. That call also lets the
 * grew signal fire again. The tests of the link compare formatted lines with the time cut off, so
 * they cover the order of events as well as their text.
 */
#include "frames.h"
#include "openfailure.h"
#include "qtdevice.h"
#include "serialport.h"
#include "simpty.h"
#include "simtool.h"
#include "testsupport.h"
#include "timing.h"
#include "wirelog.h"

#include <QTemporaryDir>
#include <QtTest>

// The wire log the link keeps for diagnosis, and why a port did not open.
class TestWireLog : public QObject {
    Q_OBJECT
private slots:
    void init() { setTiming(Timing().scaledDown(10)); }
    void cleanup() { setTiming(Timing()); }
    void keepsTheLastEntries_data();
    void keepsTheLastEntries();
    void sinceGivesOnlyNewerEntries();
    void announcesOnceUntilRead();
    void linesShowTimePortDirectionAndBytes_data();
    void linesShowTimePortDirectionAndBytes();
    void theLinkLogsAnExchange();
    void theLinkLogsARefusedPort();
    void openFailureKinds_data();
    void openFailureKinds();
    void aPortHeldByAnotherIsBusy();
};

// The rows lie on both sides of the bound. The last one passes it twice, so entries that have
// themselves replaced older ones are replaced in turn.
void TestWireLog::keepsTheLastEntries_data() {
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("kept");
    QTest::newRow("fewer than the bound") << 10 << 10;
    QTest::newRow("exactly the bound") << WireLog::DefaultCapacity << WireLog::DefaultCapacity;
    QTest::newRow("past the bound") << WireLog::DefaultCapacity + 57 << WireLog::DefaultCapacity;
    QTest::newRow("twice round") << 2 * WireLog::DefaultCapacity + 3 << WireLog::DefaultCapacity;
}

void TestWireLog::keepsTheLastEntries() {
    QFETCH(int, added);
    QFETCH(int, kept);
    WireLog log;
    // Counting from 1 makes each entry's bytes spell its own sequence number, so numbers and
    // contents can be checked against the same formula.
    for (int i = 1; i <= added; ++i)
        log.sent(QStringLiteral("ttyUSB0"), QByteArray::number(i));
    QCOMPARE(log.size(), kept);
    quint64 newest = 0;
    // Numbering starts at 1, so 0 asks for everything still kept.
    const QVector<WireLog::Entry> entries = log.since(0, &newest);
    QCOMPARE(entries.size(), kept);
    QCOMPARE(newest, quint64(added));
    // Oldest first, the newest last, none missing in between.
    for (int i = 0; i < entries.size(); ++i) {
        // With 57 entries past the bound, the first one kept is number 58: added - kept is 57,
        // plus 1.
        QCOMPARE(entries[i].seq, quint64(added - kept + 1 + i));
        QCOMPARE(entries[i].bytes, QByteArray::number(added - kept + 1 + i));
    }
}

void TestWireLog::sinceGivesOnlyNewerEntries() {
    WireLog log(5);
    for (int i = 1; i <= 3; ++i)
        log.received(QStringLiteral("p"), QByteArray(1, char(i)));
    quint64 seen = 0;
    QCOMPARE(log.since(0, &seen).size(), 3);
    QCOMPARE(seen, quint64(3));
    // The number passed in is exclusive: a reader that has seen entry 3 does not get it again.
    QVERIFY(log.since(seen).isEmpty());
    for (int i = 4; i <= 9; ++i)
        log.received(QStringLiteral("p"), QByteArray(1, char(i)));
    // Entries 4 and 5 have left the bound of 5: only what is kept comes back.
    const QVector<WireLog::Entry> later = log.since(seen, &seen);
    // Six entries are newer than 3, but nine entries in a log of 5 leave only 5 to 9. Entry 4 was
    // dropped unread, so a slow reader sees a gap in the numbers.
    QCOMPARE(later.size(), 5);
    QCOMPARE(later.first().bytes, QByteArray(1, char(5)));
    QCOMPARE(later.last().bytes, QByteArray(1, char(9)));
    log.clear();
    QCOMPARE(log.size(), 0);
    QVERIFY(log.since(0).isEmpty());
    log.note(QStringLiteral("p"), QStringLiteral("opened"));
    // Clearing removes entries but does not restart the numbering. The reader still holds 9 and
    // the note becomes 10; had it become 1, this call would return nothing.
    const QVector<WireLog::Entry> afterClear = log.since(seen);
    QCOMPARE(afterClear.size(), 1);
    QCOMPARE(afterClear[0].seq, quint64(10));
}

// The signal marks the step from read to unread, not each entry, so a burst of traffic costs a
// listener one notification. A listener that never calls since gets no second one.
void TestWireLog::announcesOnceUntilRead() {
    WireLog log;
    QSignalSpy grew(&log, &WireLog::grew);
    log.sent(QStringLiteral("p"), "a");
    log.sent(QStringLiteral("p"), "b");
    log.received(QStringLiteral("p"), "c");
    QCOMPARE(grew.count(), 1);
    // This read is what arms the signal again; without it the count below would stay at 1.
    QCOMPARE(log.since(0).size(), 3);
    log.received(QStringLiteral("p"), "d");
    QCOMPARE(grew.count(), 2);
}

void TestWireLog::linesShowTimePortDirectionAndBytes_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The length is given because the data holds a zero byte, which would otherwise end the
    // literal after three bytes.
    QTest::newRow("sent") << int(WireLog::Kind::Sent) << QByteArray("\xFA\x05\x0B\x00\x0A", 5) << QString()
                          << "ttyUSB0  -> FA 05 0B 00 0A";
    QTest::newRow("received") << int(WireLog::Kind::Received) << QByteArray("\x01\x00\xA6", 3) << QString()
                              << "ttyUSB0  <- 01 00 A6";
    QTest::newRow("note") << int(WireLog::Kind::Note) << QByteArray() << "opened"
                          << "ttyUSB0  -- opened";
}

void TestWireLog::linesShowTimePortDirectionAndBytes() {
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    WireLog::Entry entry;
    // Built from local time, so the expected text holds in any time zone as long as the line is
    // formatted in local time too. The small values check the padding: 42 ms must read .042.
    entry.atMs = QDateTime(QDate(2026, 1, 2), QTime(9, 5, 3, 42)).toMSecsSinceEpoch();
    entry.kind = WireLog::Kind(kind);
    entry.port = QStringLiteral("ttyUSB0");
    entry.bytes = bytes;
    entry.text = text;
    QCOMPARE(WireLog::line(entry), "09:05:03.042  " + expected);
}

namespace {
// The time of day differs on every run. It takes 12 characters and two spaces follow, hence the 14
// skipped.
QStringList described(const QVector<WireLog::Entry>& entries) {
    QStringList out;
    for (const WireLog::Entry& e : entries)
        out << WireLog::line(e).mid(14); // without the time of day
    return out;
}
} // namespace

void TestWireLog::theLinkLogsAnExchange() {
    SimTool tool;
    SerialPort link(simBackend(tool));
    QVERIFY(link.openPort(QStringLiteral("ttyUSB0")));
    QSignalSpy states(&link, &SerialPort::SigOPState);
    link.SerialWrite(frames::CMDReadProductIndex(), 10);
    // The exchange must be over before the port is closed, or the answer might be missing from the
    // log. State 3 as the first report also rules out a retry, which would log the frame twice.
    QTRY_COMPARE(states.count(), 1);
    QCOMPARE(states[0][0].toInt(), 3);
    link.closePort();
    QCOMPARE(described(link.wireLog().since(0)),
             (QStringList{"ttyUSB0  -- opened", "ttyUSB0  -> FA 07 15 36 10 00 5C", "ttyUSB0  <- 01 00 A6",
                          "ttyUSB0  -- closed"}));
}

// A refused opening leaves a single note with the reason in words, and neither an opened nor a
// closed entry.
void TestWireLog::theLinkLogsARefusedPort() {
    SimTool tool;
    tool.setPorts({{QStringLiteral("ttyS0"), SimPortKind::NoAccess}});
    SerialPort link(simBackend(tool));
    QVERIFY(!link.openPort(QStringLiteral("ttyS0")));
    QCOMPARE(link.openFailure().kind, OpenFailure::NoAccess);
    QCOMPARE(link.openFailure().group, QString("dialout"));
    QCOMPARE(described(link.wireLog().since(0)),
             QStringList{
                 "ttyS0  -- open failed: permission denied; serial access is granted by the group dialout"});
}

// QSerialPort gives the same PermissionError for missing rights and for a port held elsewhere.
// Whether the account may read and write the device tells them apart: false gives NoAccess, true
// gives Busy. For the other errors the rows expect a kind that follows from the error itself.
void TestWireLog::openFailureKinds_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("mayReadWrite");
    QTest::addColumn<int>("kind");
    QTest::newRow("denied to the account")
        << int(QSerialPort::PermissionError) << false << int(OpenFailure::NoAccess);
    QTest::newRow("locked or exclusive")
        << int(QSerialPort::PermissionError) << true << int(OpenFailure::Busy);
    QTest::newRow("no such device") << int(QSerialPort::DeviceNotFoundError) << false
                                    << int(OpenFailure::Missing);
    QTest::newRow("already open") << int(QSerialPort::OpenError) << true << int(OpenFailure::Other);
    QTest::newRow("resource") << int(QSerialPort::ResourceError) << true << int(OpenFailure::Other);
    QTest::newRow("none") << int(QSerialPort::NoError) << true << int(OpenFailure::None);
}

void TestWireLog::openFailureKinds() {
    QFETCH(int, error);
    QFETCH(bool, mayReadWrite);
    QFETCH(int, kind);
    QCOMPARE(int(openFailureKind(QSerialPort::SerialPortError(error), mayReadWrite)), kind);
}

void TestWireLog::aPortHeldByAnotherIsBusy() {
    // The real device on a pseudo-terminal: while one port holds it, a second opening is
    // refused as busy, and says so; once it is let go, it opens.
    SimTool tool;
    QTemporaryDir dir;
    SimPtyBridge bridge(tool, QStringLiteral("ttyUSB0"), dir.filePath(QStringLiteral("tool")));
    QVERIFY(bridge.isRunning());
    // Holder and link live in one process, so the refusal has to work between two device objects
    // and not just between programs.
    QtSerialDevice holder;
    QVERIFY(holder.open(bridge.slavePath()));
    SerialPort link(pathBackend(bridge.slavePath()));
    QVERIFY(!link.openPort(bridge.slavePath()));
    // The account has rights to its own pseudo-terminal, so the permission error must come out as
    // Busy here, not NoAccess.
    QCOMPARE(link.openFailure().kind, OpenFailure::Busy);
    QCOMPARE(describeOpenFailure(link.openFailure()), QString("busy; another program holds it"));
    holder.close();
    QVERIFY(link.openPort(bridge.slavePath()));
    // A successful opening clears the stored failure; otherwise the earlier Busy would still be
    // reported for an open port.
    QCOMPARE(link.openFailure().kind, OpenFailure::None);
}

QTEST_MAIN(TestWireLog)
#include "tst_wirelog.moc"
