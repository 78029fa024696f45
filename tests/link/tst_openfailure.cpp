// Who may open a serial device, and what a user without access is told: the group that grants
// access read from the device node's owner, group and mode; a node no group may use.

#include "device.h"
#include "openfailure.h"
#include "qtdevice.h"
#include "serialport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Works from the rule outwards: first the choice of the group on made-up facts, then the facts
// read from a real file, then the texts made from them, and at the end a refused open through
// SerialPort.
class TestOpenFailure : public QObject {
    Q_OBJECT
private slots:
    void grantingGroupFromTheNode_data();
    void grantingGroupFromTheNode();
    void examinesANode();
    void describesTheRefusal_data();
    void describesTheRefusal();
    void adviceNamesDeviceGroupAndLogin();
    void nodeTheAccountMayNotOpen();
};

// The facts are given by hand, so owners, groups and modes can be covered that an ordinary account
// could not create on disk.
void TestOpenFailure::grantingGroupFromTheNode_data() {
    QTest::addColumn<bool>("examined");
    QTest::addColumn<uint>("group");
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Debian's serial devices") << true << 20u << "dialout" << 0660u << "dialout";
    QTest::newRow("another distribution's group") << true << 14u << "uucp" << 0660u << "uucp";
    QTest::newRow("group reads and writes, others too") << true << 20u << "dialout" << 0666u << "dialout";
    // The group needs both bits: 0640 lets it read but not write, 0620 the reverse, and neither is
    // enough to use a port.
    QTest::newRow("group may only read") << true << 20u << "dialout" << 0640u << "";
    QTest::newRow("group may only write") << true << 20u << "dialout" << 0620u << "";
    QTest::newRow("owner only") << true << 20u << "dialout" << 0600u << "";
    // Group 0 is not named even where the mode lets it read and write, so the user is not told to
    // join root's group.
    QTest::newRow("root's group") << true << 0u << "root" << 0660u << "";
    QTest::newRow("root's group, owner only") << true << 0u << "root" << 0600u << "";
    // Without a name, the number itself is given as text.
    QTest::newRow("a group without a name") << true << 1234u << "" << 0660u << "1234";
    // When nothing is known about the node, the answer falls back to dialout. An empty text would
    // say that no group may use it, which is a different statement.
    QTest::newRow("not examined") << false << 0u << "" << 0u << "dialout";
}

void TestOpenFailure::grantingGroupFromTheNode() {
    QFETCH(bool, examined);
    QFETCH(uint, group);
    QFETCH(QString, groupName);
    QFETCH(uint, mode);
    QFETCH(QString, expected);
    DeviceNode node;
    node.examined = examined;
    node.group = group;
    node.groupName = groupName;
    node.mode = mode;
    QCOMPARE(grantingGroup(node), expected);
}

// An ordinary file stands in for the device node, since owner, group and mode are read from both
// in the same way.
void TestOpenFailure::examinesANode() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ttyFAKE0"));
    QFile node(path);
    QVERIFY(node.open(QIODevice::WriteOnly));
    node.close();
    for (const uint mode : {0660u, 0600u, 0640u}) {
        // chmod sets the mode exactly, whereas the mode a file is created with also depends on the
        // umask.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
        const DeviceNode facts = examineDeviceNode(path);
        QVERIFY(facts.examined);
        QCOMPARE(facts.owner, uint(::getuid()));
        QCOMPARE(facts.group, uint(::getgid()));
        // stat reports the file type in the same field as the permissions. The comparison holds
        // only if those bits have been masked off.
        QCOMPARE(facts.mode, mode);
        // The shortcut by path must agree with the two separate steps, for modes with and without
        // a group to name.
        QCOMPARE(serialAccessGroup(path), grantingGroup(facts));
    }
    // A path that does not exist is no error: the node is merely marked as not examined, which
    // leads to the fallback in the next line.
    QVERIFY(!examineDeviceNode(dir.filePath(QStringLiteral("gone"))).examined);
    QCOMPARE(serialAccessGroup(dir.filePath(QStringLiteral("gone"))), QStringLiteral("dialout"));
}

void TestOpenFailure::describesTheRefusal_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("expected");
    QTest::newRow("group") << int(OpenFailure::NoAccess) << "dialout"
                           << "permission denied; serial access is granted by the group dialout";
    // An empty group means that no group may use the device, and the sentence changes accordingly.
    QTest::newRow("no group") << int(OpenFailure::NoAccess) << ""
                              << "permission denied; it is owned by root and no group may use it";
    QTest::newRow("busy") << int(OpenFailure::Busy) << "" << "busy; another program holds it";
    QTest::newRow("missing") << int(OpenFailure::Missing) << "" << "no such device";
}

void TestOpenFailure::describesTheRefusal() {
    QFETCH(int, kind);
    QFETCH(QString, group);
    QFETCH(QString, expected);
    // The system's text is the same in every row, yet the busy and missing rows expect other
    // words: the sentence follows from the kind, and for a refusal from the group.
    QCOMPARE(describeOpenFailure({OpenFailure::Kind(kind), group, QStringLiteral("Permission denied")}), expected);
}

void TestOpenFailure::adviceNamesDeviceGroupAndLogin() {
    // A bare port name gets /dev/ in front, while a full path is left as it is.
    QCOMPARE(devicePath(QStringLiteral("ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(devicePath(QStringLiteral("/tmp/pty")), QStringLiteral("/tmp/pty"));
    // Device, group and login all have to appear in the text, the last two also in the command the
    // administrator may copy.
    const QString group = serialAccessAdvice(QStringLiteral("/dev/ttyUSB0"),
                                             {OpenFailure::NoAccess, QStringLiteral("uucp"), {}}, QStringLiteral("ann"));
    QCOMPARE(group, QStringLiteral("Your user account may not open /dev/ttyUSB0, so the tool can not be found.\n\n"
                                   "Serial access is granted by the group \"uucp\". Ask your administrator to add "
                                   "your account to it, for example with:\n\n"
                                   "    sudo usermod -aG uucp ann\n\n"
                                   "then log out and log in again: the new group takes effect at the next login."));
    const QString root =
        serialAccessAdvice(QStringLiteral("/dev/ttyUSB0"), {OpenFailure::NoAccess, {}, {}}, QStringLiteral("ann"));
    QVERIFY2(root.contains(QStringLiteral("/dev/ttyUSB0 is owned by root and no group may use it, so joining a "
                                          "group would not help.")),
             qPrintable(root));
    QVERIFY2(root.contains(QStringLiteral("log out and log in again")), qPrintable(root));
    // With no group to join, a usermod command would be of no use, so it must be absent.
    QVERIFY2(!root.contains(QStringLiteral("usermod")), qPrintable(root));
}

void TestOpenFailure::nodeTheAccountMayNotOpen() {
    // Root opens whatever the mode says: only an ordinary account sees the refusal for real.
    if (::getuid() == 0) QSKIP("root may open every node; the seam tests above cover the logic");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ttyFAKE0"));
    QFile node(path);
    QVERIFY(node.open(QIODevice::WriteOnly));
    node.close();
    // Mode 0 refuses the owner as well, so the open below fails for the very account that made the
    // file.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
    SerialPort link(pathBackend(path));
    QVERIFY(!link.openPort(path));
    // The reason is kept in the port after the failed open and is read from there, not from the
    // return value.
    QCOMPARE(link.openFailure().kind, OpenFailure::NoAccess);
    // The file's group may not read and write it: no group to name.
    QCOMPARE(link.openFailure().group, QString());
}

QTEST_MAIN(TestOpenFailure)
#include "tst_openfailure.moc"
