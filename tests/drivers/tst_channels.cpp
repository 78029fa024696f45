// Switching channels 2 and 3 of the three- and two-channel windows: the confirmation, the
// channel-state frame, and the silent revert on Cancel and on a failed write.

#include "driverrig.h"
#include "timing.h"

#include <QtTest>

using namespace frames;

// Drives the real window against a simulated tool: scripted answers stand in for the message
// boxes, a click on a channel box raises the question, and the frames the tool recorded show what
// was sent. The table-driven test covers one click from question to final box state; the others
// cover a second click after a revert, the moment at which clicks start to ask, and the length of
// the wait for an answer. Answers must be queued before the click, since the question is settled
// inside it.
class TestChannels : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after each data row, so a test that sets its own
    // timing, as channelWriteWaitsFivePolls does, leaves nothing behind for the next one.
    void init() { setTiming(Timing().scaledDown(10)); }
    void cleanup() { setTiming(Timing()); }

    void confirmations_data();
    void confirmations();
    void askedAgainAfterARevert_data();
    void askedAgainAfterARevert();
    void handlersAttachAfterTheDriverIsRead_data();
    void handlersAttachAfterTheDriverIsRead();
    void channelWriteWaitsFivePolls();
};

// The sixth byte of a frame is the set of channels left on, and the last is the sum of the others
// modulo 256. With three channels CH01 counts 1, CH02 counts 2 and CH03 counts 4: CH02 off leaves
// 7 - 2 = 5, and 250 + 7 + 21 + 40 + 0 + 5 = 323 gives 323 - 256 = 67.
void TestChannels::confirmations_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<int>("commway");
    QTest::addColumn<QStringList>("before"); // boxes the user switched already (confirmed, written)
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QByteArray>("frame"); // empty: nothing is sent
    // The status line right after the click, before any answer can have been handled; `status` is
    // the one it settles on.
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("checked");
    const SimModel tx3 = SimModel::TX3, tx2 = SimModel::TX2;
    const QString ch2 = "checkBoxChannelMask2", ch3 = "checkBoxChannelMask3";
    const QString idle = "Tool connected. Driver disconnected.";
    const QString off2 = "CH02 will be disabled. Please confirm.",
                  on2 = "CH02 will be enabled. Please confirm.";
    const QString off3 = "CH03 will be disabled. Please confirm.",
                  on3 = "CH03 will be enabled. Please confirm.";

    QTest::newRow("TX3 CH02 off, Cancel")
        << tx3 << 0 << QStringList() << ch2 << false << false << off2 << QByteArray() << idle << idle << true;
    QTest::newRow("TX3 CH02 off, Yes") << tx3 << 0 << QStringList() << ch2 << true << false << off2
                                       << bytes({250, 7, 21, 40, 0, 5, 67}) << "Disabling channel 2"
                                       << "Disable CH02 successfully." << false;
    // A failed write leaves the driver as it was, so the box has to end checked again although the
    // user confirmed.
    QTest::newRow("TX3 CH02 off, Yes, write fails")
        << tx3 << 0 << QStringList() << ch2 << true << true << off2 << bytes({250, 7, 21, 40, 0, 5, 67})
        << "Disabling channel 2"
        << "Disable CH02 failed" << true;
    // Listing the box in `before` switches it off first, so the click under test switches it on
    // and the full set 7 is sent.
    QTest::newRow("TX3 CH02 on, Yes") << tx3 << 0 << QStringList{ch2} << ch2 << true << false << on2
                                      << bytes({250, 7, 21, 40, 0, 7, 69}) << "Enabling channel 2"
                                      << "Enable CH02 successfully." << true;
    QTest::newRow("TX3 CH03 off, Cancel")
        << tx3 << 0 << QStringList() << ch3 << false << false << off3 << QByteArray() << idle << idle << true;
    QTest::newRow("TX3 CH03 on with CH02 on") << tx3 << 0 << QStringList{ch3} << ch3 << true << false << on3
                                              << bytes({250, 7, 21, 40, 0, 7, 69}) << "Enabling channel 3"
                                              << "Enable CH03 successfully." << true;
    // Both boxes end up off: 7 - 2 - 4 = 1, CH01 alone. The frame carries the whole set of
    // channels, not just the one clicked.
    QTest::newRow("TX3 CH03 off with CH02 off")
        << tx3 << 0 << QStringList{ch2} << ch3 << true << false << off3 << bytes({250, 7, 21, 40, 0, 1, 63})
        << "Disabling channel 3"
        << "Disable CH03 successfully." << false;
    QTest::newRow("TX3 CH03 on, write fails") << tx3 << 0 << QStringList{ch3} << ch3 << true << true << on3
                                              << bytes({250, 7, 21, 40, 0, 7, 69}) << "Enabling channel 3"
                                              << "Enable CH03 failed" << false;
    // In broadcast mode this write still depends on the tool's answer: a wrong one fails it and
    // puts the box back, just as with a single driver.
    QTest::newRow("TX3 broadcast CH02 off, write fails")
        << tx3 << 2 << QStringList() << ch2 << true << true << off2 << bytes({250, 7, 21, 40, 0, 5, 67})
        << "Disabling channel 2"
        << "Disable CH02 failed" << true;

    QTest::newRow("TX2 CH02 off, Cancel")
        << tx2 << 0 << QStringList() << ch2 << false << false << off2 << QByteArray() << idle << idle << true;
    // In the two-channel window CH02 counts 4, the value CH03 has in the three-channel one. Off
    // therefore sends 1 and on sends 1 + 4 = 5, so the same byte 5 means different boxes in the
    // two windows.
    QTest::newRow("TX2 CH02 off, Yes") << tx2 << 0 << QStringList() << ch2 << true << false << off2
                                       << bytes({250, 7, 21, 40, 0, 1, 63}) << "Disabling channel 2"
                                       << "Disable CH02 successfully." << false;
    QTest::newRow("TX2 CH02 on, Yes") << tx2 << 0 << QStringList{ch2} << ch2 << true << false << on2
                                      << bytes({250, 7, 21, 40, 0, 5, 67}) << "Enabling channel 2"
                                      << "Enable CH02 successfully." << true;
    QTest::newRow("TX2 CH02 on, write fails") << tx2 << 0 << QStringList{ch2} << ch2 << true << true << on2
                                              << bytes({250, 7, 21, 40, 0, 5, 67}) << "Enabling channel 2"
                                              << "Enable CH02 failed" << false;
    QTest::newRow("TX2 broadcast CH02 off, Yes") << tx2 << 2 << QStringList() << ch2 << true << false << off2
                                                 << bytes({250, 7, 21, 40, 0, 1, 63}) << "Disabling channel 2"
                                                 << "Disable CH02 successfully." << false;
}

void TestChannels::confirmations() {
    QFETCH(SimModel, model);
    QFETCH(int, commway);
    QFETCH(QStringList, before);
    QFETCH(QString, box);
    QFETCH(bool, yes);
    QFETCH(bool, fails);
    QFETCH(QString, question);
    QFETCH(QByteArray, frame);
    QFETCH(QString, progress);
    QFETCH(QString, status);
    QFETCH(bool, checked);
    ScriptedPrompts prompts;
    DriverRig rig(model);
    rig.open(true, commway);
    // Brings the boxes to their starting state through real confirmed writes. The status is set
    // back to the idle text after each, so that a leftover success message cannot satisfy a later
    // wait.
    for (const QString& b : before) {
        prompts.answers << true;
        rig.click(b);
        QTRY_VERIFY(rig.status().endsWith(QLatin1String("successfully.")));
        rig.find<QLabel>("labelMsgStatus")->setText(QStringLiteral("Tool connected. Driver disconnected."));
    }
    // Forgets the preparing clicks, so that the counts and frames below belong to the click under
    // test alone. The fault is injected after them for the same reason: they have to succeed.
    prompts.asked.clear();
    rig.tool.clearRecords();
    if (fails) rig.tool.injectFault(SimFault::WrongFirstByte);

    auto* target = rig.find<QCheckBox>(box);
    const bool was = target->isChecked();
    prompts.answers << yes;
    rig.click(box);
    // Checked without waiting: the question is asked, answered and followed by the progress text
    // before click() returns.
    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(prompts.asked[0].kind, QStringLiteral("confirm"));
    QCOMPARE(prompts.asked[0].title, QStringLiteral("Tip"));
    QCOMPARE(prompts.asked[0].text, question);
    QCOMPARE(rig.status(), progress);
    if (yes) {
        QCOMPARE(target->isChecked(), !was);
        QVERIFY(target->isEnabled()); // the box stays usable while its write is in flight
    }
    if (frame.isEmpty()) {
        // Nothing goes out however long one waits, and the status line is not touched.
        TextTrail watch(rig);
        QTest::qWait(nothingSentWaitMs());
        QCOMPARE(watch.texts(), QStringList{status});
    }
    // The box is compared only once the closing status is there, since a failed write puts it back
    // at the end and not at the click.
    QTRY_COMPARE(rig.status(), status);
    QCOMPARE(target->isChecked(), checked);
    // A wrong answer makes the window send the same frame once more before it gives up, hence two
    // equal frames for a failure, one for a success and none after Cancel.
    const QList<QByteArray> expected = frame.isEmpty() ? QList<QByteArray>()
                                       : fails         ? QList<QByteArray>({frame, frame})
                                                       : QList<QByteArray>({frame});
    QCOMPARE(rig.tool.hostFrames(), expected);
    QCOMPARE(prompts.asked.size(), 1); // putting the box back asks nothing
}

void TestChannels::askedAgainAfterARevert_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("TX3") << SimModel::TX3 << bytes({250, 7, 21, 40, 0, 5, 67});
    QTest::newRow("TX2") << SimModel::TX2 << bytes({250, 7, 21, 40, 0, 1, 63});
}

// A box put back, by Cancel or by a failed write, still reports the user's next click.
void TestChannels::askedAgainAfterARevert() {
    QFETCH(SimModel, model);
    QFETCH(QByteArray, frame);
    ScriptedPrompts prompts;
    DriverRig rig(model);
    rig.open(true, 0);
    auto* box = rig.find<QCheckBox>("checkBoxChannelMask2");
    prompts.answers << false;
    rig.click("checkBoxChannelMask2");
    QVERIFY(box->isChecked());
    // Two wrong answers use up both attempts of one write, so the second click fails while the
    // third finds a tool that answers properly again.
    rig.tool.injectFault(SimFault::WrongFirstByte, 2);
    prompts.answers << true;
    rig.click("checkBoxChannelMask2");
    QTRY_COMPARE(rig.status(), QStringLiteral("Disable CH02 failed"));
    QVERIFY(box->isChecked());
    prompts.answers << true;
    rig.click("checkBoxChannelMask2");
    QTRY_COMPARE(rig.status(), QStringLiteral("Disable CH02 successfully."));
    QVERIFY(!box->isChecked());
    QCOMPARE(prompts.asked.size(), 3);
    // Two attempts of the failed write and one of the successful write; the cancelled click adds
    // no frame.
    QCOMPARE(rig.tool.hostFrames(), QList<QByteArray>({frame, frame, frame}));
}

void TestChannels::handlersAttachAfterTheDriverIsRead_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<bool>("asksDuringStep2");
    // Three channels: only once the current has been read; two channels: after the channel state.
    QTest::newRow("TX3") << SimModel::TX3 << false;
    QTest::newRow("TX2") << SimModel::TX2 << true;
}

// In detected mode a click on a channel box while the start-up read is still on its second step
// only changes the box in the three-channel window, and asks in the two-channel one.
void TestChannels::handlersAttachAfterTheDriverIsRead() {
    QFETCH(SimModel, model);
    QFETCH(bool, asksDuringStep2);
    ScriptedPrompts prompts; // no answers: Cancel
    DriverRig rig(model);
    // Only the first address-mode read goes unanswered. That holds the start-up read on its second
    // step long enough for a click, and the retry then lets it finish successfully.
    rig.faultOn(SimFault::Silent, CMDReadAddrMode(), 1);
    // Set up before the window opens, so that the report of the first step is counted as well.
    QSignalSpy states(rig.port.get(), &SerialPort::SigOPState);
    rig.open(false, 0);
    QTRY_COMPARE(states.count(), 2); // step 1 done, step 2 waits for its retry
    auto* ch2 = rig.find<QCheckBox>("checkBoxChannelMask2");
    QVERIFY(ch2->isChecked());
    rig.click("checkBoxChannelMask2");
    QCOMPARE(prompts.asked.size(), asksDuringStep2 ? 1 : 0);
    QCOMPARE(ch2->isChecked(), asksDuringStep2); // Cancel puts it back; unattached it just changes
    QTRY_COMPARE(rig.status(), QStringLiteral("Read information successfully."));
    // The two-channel window has already asked once during the read; clearing lets both models
    // expect exactly one question from here on.
    prompts.asked.clear();
    rig.click("checkBoxChannelMask2");
    QCOMPARE(prompts.asked.size(), 1);
    // The record also holds the frames of the start-up read, so the test looks for the absence of
    // channel-state writes instead of an empty list.
    const QList<QByteArray> sent = rig.tool.hostFrames();
    QVERIFY(!sent.contains(CMDWriteChannelState(1)) && !sent.contains(CMDWriteChannelState(3)) &&
            !sent.contains(CMDWriteChannelState(5)));
}

// The channel-state write waits 5 polls: with polls of 40 ms (a wait of 200 ms) an answer 300 ms
// late misses it, which a wait of 10 polls (400 ms) would not.
void TestChannels::channelWriteWaitsFivePolls() {
    // Starts from the unscaled defaults in place of the timing init() set, and changes the poll
    // length alone.
    Timing t;
    t.pollMs = 40;
    setTiming(t);
    ScriptedPrompts prompts;
    prompts.answers << true;
    DriverRig rig(SimModel::TX2);
    rig.open(true, 0);
    rig.tool.injectFault(SimFault::Late, 1, {}, 300);
    QSignalSpy states(rig.port.get(), &SerialPort::SigOPState);
    rig.click("checkBoxChannelMask2");
    // The first state reported decides the test. An answer accepted within the wait would have
    // been reported before any retry, so a pending retry in first place shows that the wait had
    // ended before the 300 ms were over.
    QVERIFY(states.wait(2000));
    QCOMPARE(states.at(0).at(0).toInt(), int(OPStateRetryPending));
}

QTEST_MAIN(TestChannels)
#include "tst_channels.moc"
