#include "fuzzcheck.h"
#include "targets.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <vector>

// Every file of every fuzz target's corpus (its seeds, and the inputs that once broke it) run
// through the target as libFuzzer runs it. The checks are the targets' own: an input that breaks
// an invariant fails its row with the invariant's text.
class TestFuzzReplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setFuzzChecksThrow(true); }
    void everyTargetHasSeeds();
    void replay_data();
    void replay();
};

namespace {
QDir corpusOf(const FuzzTarget& t) {
    return QDir(QStringLiteral(DRELVO_FUZZ_CORPUS "/") + QLatin1String(t.name));
}
QStringList filesOf(const FuzzTarget& t) {
    return corpusOf(t).entryList(QDir::Files, QDir::Name);
}
} // namespace

void TestFuzzReplay::everyTargetHasSeeds() {
    for (const FuzzTarget& t : fuzzTargets())
        QVERIFY2(!filesOf(t).isEmpty(), qPrintable(corpusOf(t).path() + " holds no seed"));
}

void TestFuzzReplay::replay_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("path");
    for (const FuzzTarget& t : fuzzTargets())
        for (const QString& file : filesOf(t))
            QTest::newRow(qPrintable(QLatin1String(t.name) + '/' + file))
                << QString::fromLatin1(t.name) << corpusOf(t).filePath(file);
}

void TestFuzzReplay::replay() {
    QFETCH(QString, target);
    QFETCH(QString, path);
    const FuzzTarget* t = findFuzzTarget(qPrintable(target));
    QVERIFY(t);
    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray content = f.readAll();
    // A buffer of exactly the input's size, not a QByteArray with its terminating zero: the
    // sanitizer build then catches a read one past the end, as under libFuzzer.
    const std::vector<char> exact(content.begin(), content.end());
    try {
        t->run(QByteArray::fromRawData(exact.data(), int(exact.size())));
    } catch (const FuzzCheckFailure& broken) {
        QFAIL(broken.what());
    }
}

QTEST_GUILESS_MAIN(TestFuzzReplay)
#include "tst_fuzzreplay.moc"
