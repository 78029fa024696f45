/*
 * Checks that logLine() puts a fixed-width, 24-hour time stamp and one blank before a message. It
 * needs no application object, as nothing here uses events or windows.
 */
#include "logline.h"

#include <QtTest>

// The time stamp of a detection log line.
class TestLogLine : public QObject {
    Q_OBJECT
private slots:
    void stamps_data();
    void stamps();
};

void TestLogLine::stamps_data() {
    QTest::addColumn<QTime>("at");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");
    // Hour and milliseconds both need leading zeros: unpadded, .42 would read as 420 ms.
    QTest::newRow("42 ms after 9:05:03") << QTime(9, 5, 3, 42) << "Start scan all connected ports."
                                         << "09:05:03.042 Start scan all connected ports.";
    QTest::newRow("50 ms") << QTime(14, 30, 0, 50) << "x"
                           << "14:30:00.050 x";
    QTest::newRow("5 ms") << QTime(14, 30, 0, 5) << "x"
                          << "14:30:00.005 x";
    QTest::newRow("0 ms at midnight") << QTime(0, 0, 0, 0) << "x"
                                      << "00:00:00.000 x";
    QTest::newRow("24-hour clock") << QTime(23, 59, 59, 999) << "x"
                                   << "23:59:59.999 x";
    // The blank stays even without a message, so the text part begins at character 13 in each
    // line.
    QTest::newRow("empty message keeps its blank") << QTime(1, 2, 3, 400) << ""
                                                   << "01:02:03.400 ";
}

void TestLogLine::stamps() {
    QFETCH(QTime, at);
    QFETCH(QString, message);
    QFETCH(QString, line);
    QCOMPARE(logLine(at, message), line);
}

QTEST_APPLESS_MAIN(TestLogLine)
#include "tst_logline.moc"
