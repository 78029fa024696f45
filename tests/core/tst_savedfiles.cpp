// The files the program leaves for people and other installations (profiles, the wire log's lines,
// the production record) are the same bytes whichever Qt the program is built on: each is written
// here and compared with the file the Qt 5 build wrote (tests/core/qt5files), and the profiles of
// that folder read back as the Qt 5 build read them.
//
// The Qt 5 build writes the folder again with
//   DRELVO_QT5FILES_WRITE=tests/core/qt5files build/tests/core/tst_savedfiles
// (after a deliberate change of a file's form only; the committed files are what other builds must
// match).

#include "inibytes.h"
#include "models.h"
#include "productionrecord.h"
#include "profile.h"
#include "wirelog.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(DriverModel)

namespace {
const QString Qt5Files = QStringLiteral(QT5FILES_DIR);

// The folder the Qt 5 build writes the files to, when asked to.
QString writeFolder() { return qEnvironmentVariable("DRELVO_QT5FILES_WRITE"); }

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a profile gives, one "widget=value" line per setting (a text value quoted).
QByteArray settingsText(const QVector<ProfileSetting>& settings) {
    QByteArray out;
    for (const ProfileSetting& s : settings) {
        out += s.widget.toUtf8() + '=';
        if (const int* number = std::get_if<int>(&s.value))
            out += QByteArray::number(*number);
        else
            out += '"' + std::get<QString>(s.value).toUtf8() + '"';
        out += '\n';
    }
    return out;
}

// The Qt 5 build's file `name` and `bytes`: the same. When asked to write the folder, a Qt 5 build
// writes `bytes` there instead.
bool sameAsQt5(const QString& name, const QByteArray& bytes) {
    if (!writeFolder().isEmpty()) {
        if (QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)) qFatal("only the Qt 5 build writes the folder of Qt 5 files");
        QFile f(QDir(writeFolder()).filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(name));
        return true;
    }
    const QString path = QDir(Qt5Files).filePath(name);
    if (!QFile::exists(path)) {
        qInfo("%s is missing", qPrintable(path));
        return false;
    }
    const QByteArray expected = readAll(path);
    if (bytes == expected) return true;
    qInfo("%s differs:\n--- written now\n%s\n--- by the Qt 5 build\n%s", qPrintable(name), bytes.constData(),
             expected.constData());
    return false;
}

// A profile's value for each widget: the keys' defaults (a check box checked), and `texts` for
// the widgets it names.
std::function<QVariant(const QString&)> valuesOf(DriverModel model, const QMap<QString, QVariant>& texts) {
    QMap<QString, QVariant> values;
    for (const ProfileKey& key : profileKeys(model))
        values.insert(key.widget, key.widget.startsWith("checkBox") ? QVariant(2) : QVariant(key.byDefault));
    for (auto it = texts.begin(); it != texts.end(); ++it) values.insert(it.key(), it.value());
    return [values](const QString& widget) { return values.value(widget); };
}

QString baseName(DriverModel model) { return QFileInfo(profileFileName(model)).completeBaseName(); }
} // namespace

class TestSavedFiles : public QObject {
    Q_OBJECT
private slots:
    void profileWrittenAndReadAsQt5_data();
    void profileWrittenAndReadAsQt5();
    void oddProfileReadAsQt5_data();
    void oddProfileReadAsQt5();
    void qt6IniFormMadeQt5s_data();
    void qt6IniFormMadeQt5s();
    void wireLogLinesAsQt5();
    void productionRecordAsQt5();
};

void TestSavedFiles::profileWrittenAndReadAsQt5_data() {
    QTest::addColumn<DriverModel>("model");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QVariantMap>("texts");
    // Texts a technician may leave in the free-text fields: spaces and separators QSettings
    // quotes, quotes and backslashes it escapes, and characters outside ASCII, where Qt 5 and
    // Qt 6 differ.
    const QVariantMap odd{
        {"lineEditCurrent", QString::fromUtf8(" 1500 mA; \xc3\xa4" "1b \xe2\x82\xac\xf0\x9f\x98\x80")},
        {"lineEditHighOTP", QString::fromUtf8("q\"u\\o,t=e\x7f" "9\tx")},
    };
    const QVariantMap numbers{{"lineEditCurrent", 1400}, {"lineEditHighOTP", QString("135")},
                              {"spinBoxAddress", QString("512")}, {"spinDefaultlevel", QString("0")}};
    for (const ModelInfo& info : models()) {
        const QByteArray name = baseName(info.model).toUtf8();
        QTest::newRow(name + " defaults") << info.model << "defaults" << QVariantMap();
        QTest::newRow(name + " numbers") << info.model << "numbers" << numbers;
        QTest::newRow(name + " odd texts") << info.model << "odd" << odd;
    }
}

void TestSavedFiles::profileWrittenAndReadAsQt5() {
    QFETCH(DriverModel, model);
    QFETCH(QString, variant);
    QFETCH(QVariantMap, texts);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(profileFileName(model));
    QVERIFY(writeProfileFile(path, model, valuesOf(model, texts)));
    const QString name = QStringLiteral("%1-%2").arg(baseName(model), variant);
    QVERIFY(sameAsQt5(name + ".ini", readAll(path)));

    // The Qt 5 build's file, read here, gives what the Qt 5 build read from it.
    const auto read = readProfile(writeFolder().isEmpty() ? QDir(Qt5Files).filePath(name + ".ini") : path, model);
    QVERIFY(read);
    QVERIFY(sameAsQt5(name + ".read", settingsText(*read)));
}

void TestSavedFiles::oddProfileReadAsQt5_data() {
    QTest::addColumn<DriverModel>("model");
    QTest::addColumn<QByteArray>("content");
    // Files that no build writes but an editor may leave: a byte order mark before the first
    // (bare) key, bytes that are not UTF-8 at a value's end and inside it, UTF-8 written raw
    // (as Qt 6's own QSettings writes it), and Qt 5's escapes.
    QTest::newRow("TX1 byte order mark")
        << DriverModel::TX1 << QByteArray("\xef\xbb\xbf" "DMX512Address=7\nCurrentProgramming=900\n");
    QTest::newRow("TX1 Latin-1 after digits")
        << DriverModel::TX1 << QByteArray("DMX512Address=12\xe4\nCurrentProgramming=9\xe4" "00\n");
    QTest::newRow("TX3 byte order mark before a section")
        << DriverModel::TX3 << QByteArray("\xef\xbb\xbf[DMXAddr]\nValue=17\nChannel=1\n");
    QTest::newRow("TX3 UTF-8 raw") << DriverModel::TX3
                                   << QByteArray("[DMXAddr]\nValue=1\xc3\xa4\n[CurrentProgram]\nCurrent=\xc3\xa4\n");
    QTest::newRow("TX2 escapes") << DriverModel::TX2
                                 << QByteArray("[DMXAddr]\nValue=\\x31\\x32\nChannel=\\xe4\nOTPNTCType=1\n");
}

void TestSavedFiles::oddProfileReadAsQt5() {
    QFETCH(DriverModel, model);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath("profile.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    const auto read = readProfile(file.fileName(), model);
    QVERIFY(read);
    const QString name = QStringLiteral("read-%1.read").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(sameAsQt5(name, settingsText(*read)));
}

void TestSavedFiles::qt6IniFormMadeQt5s_data() {
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("qt5");
    // Qt 6's INI lines and Qt 5's for the same value, as the two write them.
    QTest::newRow("ASCII") << QByteArray("[S]\nK=\" 15\"\nL=q\\\"q\\x1\\x61\n") << QByteArray("[S]\nK=\" 15\"\nL=q\\\"q\\x1\\x61\n");
    QTest::newRow("a letter, hex digits after it") << QByteArray("K=\xc3\xa4" "1bz\n") << QByteArray("K=\\xe4\\x31\\x62z\n");
    QTest::newRow("a letter, no hex digit after it") << QByteArray("K=\xc3\xa4z\n") << QByteArray("K=\\xe4z\n");
    QTest::newRow("delete") << QByteArray("K=\x7f" "1\n") << QByteArray("K=\\x7f\\x31\n");
    QTest::newRow("euro sign") << QByteArray("K=\xe2\x82\xac\n") << QByteArray("K=\\x20ac\n");
    QTest::newRow("outside the BMP") << QByteArray("K=\xf0\x9f\x98\x80\n") << QByteArray("K=\\xd83d\\xde00\n");
    QTest::newRow("quoted") << QByteArray("K=\"a;\xc3\xa9\"\n") << QByteArray("K=\"a;\\xe9\"\n");
}

void TestSavedFiles::qt6IniFormMadeQt5s() {
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, qt5);
    QCOMPARE(inibytes::asWrittenByQt5(written), qt5);
    QCOMPARE(inibytes::asWrittenByQt5(qt5), qt5);
}

void TestSavedFiles::wireLogLinesAsQt5() {
    // Times are local: the test runs in UTC (see CMakeLists.txt).
    const qint64 at = QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7, 42), Qt::UTC).toMSecsSinceEpoch();
    const QVector<WireLog::Entry> entries{
        {1, at, WireLog::Kind::Sent, "ttyUSB0", QByteArray::fromHex("5aa50a0100ff"), {}},
        {2, at + 25, WireLog::Kind::Received, "ttyUSB0", QByteArray::fromHex("01a600"), {}},
        {3, at + 1000, WireLog::Kind::Note, "ttyUSB0", {}, QString::fromUtf8("can not be opened: \xc3\xa4 \"busy\"")},
        {4, at + 3600000, WireLog::Kind::Received, "/dev/pts/3", QByteArray(), {}},
    };
    QByteArray text;
    for (const WireLog::Entry& e : entries) text += WireLog::line(e).toUtf8() + '\n';
    QVERIFY(sameAsQt5("wirelog.txt", text));
}

void TestSavedFiles::productionRecordAsQt5() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("record.csv");
    QString error;
    auto record = ProductionRecord::open(path, {"address", "current"}, &error);
    QVERIFY2(record, qPrintable(error));
    DriverRecord pass;
    pass.time = QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7, 42));
    pass.model = "DRELVO-TX3";
    pass.productIndex = "166";
    pass.firmwareBefore = pass.firmwareAfter = "3";
    pass.number = 1;
    pass.address = 1;
    pass.values = {{"1", "1"}, {"1500", "1500"}};
    pass.passed = true;
    pass.durationMs = 2250;
    QVERIFY2(record->append(pass, &error), qPrintable(error));
    DriverRecord fail = pass;
    fail.number = 2;
    fail.address = 4;
    fail.values = {{"4", "4"}, {"1500", QString::fromUtf8("=1+1,\"\xc3\xa4\"\n")}};
    fail.passed = false;
    fail.failedStep = QString::fromUtf8("current: wrote 1500, read \xe2\x82\xac");
    QVERIFY2(record->append(fail, &error), qPrintable(error));
    DriverRecord refused;
    refused.time = pass.time.addSecs(60);
    refused.model = "DRELVO-TX1";
    refused.productIndex = "170";
    refused.refused = true;
    QVERIFY2(record->append(refused, &error), qPrintable(error));
    record.reset();
    QVERIFY(sameAsQt5("record.csv", readAll(path)));
}

QTEST_GUILESS_MAIN(TestSavedFiles)
#include "tst_savedfiles.moc"
