// drelvo-cli's command line as a request, without a tool: which command, which options, on
// either side of the command, and the values of a saved read taken back.

#include "models.h"
#include "request.h"
#include "valueforms.h"

#include <QTemporaryDir>
#include <QtTest>

// Checks how an argument list becomes a request and how a saved read becomes assignments again. Qt
// Test pairs each slot with the one of the same name ending in _data and runs it once for each row
// of that table. Three of the tests hand their arguments to parseRequest and look at the Parsed it
// returns: a request when the line is accepted, otherwise a text and an exit status. The fourth
// writes a file into a temporary directory and reads it back through savedReadValues. The tests
// share no state, so they can run in any order.
class TestRequest : public QObject {
    Q_OBJECT
private slots:
    void globalOptionsEitherSide_data();
    void globalOptionsEitherSide();
    void helpNamesTheGlobalOptions_data();
    void helpNamesTheGlobalOptions();
    void stationRefusals_data();
    void stationRefusals();
    void savedRead_data();
    void savedRead();
};

void TestRequest::globalOptionsEitherSide_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("json");
    // The operands and options of produce itself, kept together so that the first two rows differ
    // only in where --sim and --model stand.
    const QStringList produce{"tx3.ini", "--address-start", "1", "--record", "r.csv", "--count", "2"};
    QTest::newRow("before") << QStringList{"--sim", "tx3", "--model", "tx3", "produce"} + produce << "produce"
                            << "tx3" << false;
    QTest::newRow("after") << QStringList{"produce"} + produce + QStringList{"--model", "tx3", "--sim", "tx3"}
                           << "produce" << "tx3" << false;
    // --log takes the next word as its value, so "read" is a file name here and "detect" is the
    // command. The empty model means that none was given.
    QTest::newRow("a value that looks like a command") << QStringList{"--log", "read", "detect", "--json"}
                                                       << "detect" << "" << true;
    QTest::newRow("mixed") << QStringList{"--json", "write", "level=3", "--model", "tx2", "--channel", "2"}
                           << "write" << "tx2" << true;
}

void TestRequest::globalOptionsEitherSide() {
    QFETCH(QStringList, args);
    const Parsed p = parseRequest(args);
    // This has to come before the checks below, which dereference the request; on a failure it
    // leaves the slot and prints the parser's text.
    QVERIFY2(p.request, qPrintable(p.text));
    QTEST(p.request->word, "word");
    QFETCH(QString, model);
    // An absent model becomes an empty string, so one column covers both rows with --model and
    // rows without.
    QCOMPARE(p.request->model ? modelInfo(*p.request->model).word : QString(), model);
    QTEST(p.request->json, "json");
}

void TestRequest::helpNamesTheGlobalOptions_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("mentions");
    QTest::newRow("produce") << "produce"
                             << QStringList{"--model", "--port", "--sim",     "--record",
                                            "--count", "--tools", "--unit-list", "--operator"};
    QTest::newRow("write") << "write" << QStringList{"--model", "--port", "--json", "--from", "--broadcast"};
    // LEVEL is an operand, not an option: the help has to name it as well.
    QTest::newRow("dim") << "dim" << QStringList{"--port", "--sim", "LEVEL"};
}

void TestRequest::helpNamesTheGlobalOptions() {
    QFETCH(QString, command);
    QFETCH(QStringList, mentions);
    const Parsed p = parseRequest({command, "--help"});
    // Asking for help is no error: the status is 0 and the help comes in the same text field that
    // carries a refusal.
    QCOMPARE(p.status, 0);
    QVERIFY(p.text.contains("Global options it takes"));
    for (const QString& m : mentions)
        QVERIFY2(p.text.contains(m), qPrintable(m));
}

void TestRequest::stationRefusals_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("refusal"); // empty: the request parses
    // Neither --sim nor --count is in this base; each row adds what it needs.
    const QStringList produce{"produce", "tx3.ini", "--model", "tx3", "--address-start", "1", "--record", "r.csv"};
    QTest::newRow("several ports") << produce + QStringList{"--port", "/dev/a", "--port", "/dev/b"} << "";
    QTest::newRow("several ports for a read")
        << QStringList{"read", "--port", "/dev/a", "--port", "/dev/b"} << "read works on one tool: give --port once";
    // Different ports are accepted for produce in the first row; the same port repeated is
    // refused.
    QTest::newRow("a port twice") << produce + QStringList{"--port", "/dev/a", "--port", "/dev/a"}
                                  << "a --port is given twice";
    QTest::newRow("simulated tools") << produce + QStringList{"--sim", "tx3", "--tools", "4", "--count", "8"} << "";
    QTest::newRow("tools without --sim")
        << produce + QStringList{"--port", "/dev/a", "--tools", "2"}
        << "--tools is for simulated tools (--sim); give --port once for each real tool";
    QTest::newRow("no tools") << produce + QStringList{"--sim", "tx3", "--tools", "0", "--count", "1"}
                              << "--tools takes 1 or more, not '0'";
    QTest::newRow("a unit list bounds a simulated run")
        << produce + QStringList{"--sim", "tx3", "--unit-list", "units.txt"} << "";
    // The name is a single space, which counts as no name.
    QTest::newRow("an empty operator") << produce + QStringList{"--sim", "tx3", "--count", "1", "--operator", " "}
                                       << "--operator needs a NAME";
    QTest::newRow("a wire log of a station")
        << produce + QStringList{"--sim", "tx3", "--tools", "2", "--count", "2", "--log", "w.log"}
        << "--log follows one tool; a station has several";
    // A station records into any record, and joins a database's run like one tool.
    QTest::newRow("a station into a SQLite file")
        << produce + QStringList{"--sim", "tx3", "--tools", "2", "--count", "2", "--record", "r.sqlite"} << "";
    QTest::newRow("an operator into PostgreSQL")
        << produce + QStringList{"--sim", "tx3", "--count", "2", "--operator", "Ann", "--record",
                                 "postgresql://station@db.example/records"}
        << "";
    QTest::newRow("a station joins the newest run")
        << produce + QStringList{"--sim", "tx3", "--tools", "4", "--count", "2", "--record", "r.sqlite", "--join-run",
                                 "latest"}
        << "";
}

void TestRequest::stationRefusals() {
    QFETCH(QStringList, args);
    QFETCH(QString, refusal);
    const Parsed p = parseRequest(args);
    if (refusal.isEmpty()) {
        QVERIFY2(p.request, qPrintable(p.text));
        // Rows with neither --port nor --tools, such as the unit list one, pass only if station()
        // is true for a single simulated tool.
        QVERIFY(p.request->station() || p.request->ports.size() > 1);
        return;
    }
    QVERIFY(!p.request);
    QCOMPARE(p.status, 2);
    // The whole text is compared, with its prefix and the closing line break.
    QCOMPARE(p.text, "drelvo-cli: " + refusal + '\n');
}

void TestRequest::savedRead_data() {
    QTest::addColumn<QByteArray>("file");
    // Channels count from 0, so CH02 becomes 1, and -1 marks a value that belongs to no channel.
    QTest::addColumn<QStringList>("assignments"); // name@channel=value
    // Entries without a usable value, "unsupported" and "(no answer)", are left out, while "70 %"
    // keeps its unit.
    QTest::newRow("plain") << QByteArray("channels      7\nlevel CH02    9\nntc-type      unsupported\n"
                                         "address CH01  (no answer)\nclo-level-1   70 %\n")
                           << QStringList{"channels@-1=7", "level@1=9", "clo-level-1@-1=70 %"};
    // A place in an array gives the channel: [255,9] becomes level@0=255 and level@1=9. The null
    // is dropped, and the addon values join the same list.
    QTest::newRow("json") << QByteArray(R"({"model":"tx2","values":{"level":[255,9],"ntc-type":"unsupported",)"
                                        R"("otp-trigger":null},"addon":{"clo-switch":"on"}})")
                          << QStringList{"level@0=255", "level@1=9", "clo-switch@-1=on"};
}

void TestRequest::savedRead() {
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    QFile f(dir.filePath("read.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    // Closing flushes the text to disk before savedReadValues opens the file by its name.
    f.close();
    QString error;
    const auto values = savedReadValues(f.fileName(), &error);
    QVERIFY2(values, qPrintable(error));
    QStringList got;
    for (const Request::Assignment& a : *values)
        got << QStringLiteral("%1@%2=%3").arg(a.name).arg(a.channel).arg(a.value);
    // Lists are compared in order, so the assignments must also come in the expected sequence.
    QTEST(got, "assignments");
}

QTEST_GUILESS_MAIN(TestRequest)
#include "tst_request.moc"
