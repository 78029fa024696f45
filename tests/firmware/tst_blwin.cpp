/*
 * Drives the firmware update dialog as a user would, against a simulated tool and driver, and
 * checks the frames on the wire, the message boxes, the widgets and the driver's final state. Free
 * functions build HEX files and the frame sequences expected for them; the class holds the rig,
 * the temporary files and the press-and-wait helpers. A typical case sets the driver's state,
 * opens the dialog, queues the answers to coming prompts, presses a button, waits until that
 * button or the dialog's operations are idle, then compares. Answers must be queued before the
 * press, because the prompts run inside it.
 */
#include "blwin.h"
#include "firmwarerig.h"
#include "frames.h"
#include "hexwriter.h"
#include "operation.h"
#include "style.h"
#include "testsupport.h"
#include "threaddownloadflash.h"
#include "threadreadhexfile.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace frames;
using namespace hexwriter;

namespace {
// The box texts are compared word for word with what the dialog shows, so a changed wording in the
// dialog has to be changed here in the same way.
const QString AskInApp = QStringLiteral("Is driver in app mode?");
const QString InUpdateMode = QStringLiteral("MCU is in updating mode.");
const QString EnterFailed = QStringLiteral("Enter bootloader from app failed.");
const QString SendFailed = QStringLiteral("Send enter bootloader command failed. Please try again.");
const QString CheckDirectly = QStringLiteral("Check MCU mode directrly.");
const QString PowerOff =
    QStringLiteral("Please turn off the AC power and wait the driver turn off completely.");
const QString PowerOn = QStringLiteral("Please turn on the AC power.");
const QString Exited = QStringLiteral("Exit updating mode.");
const QString NoFile = QStringLiteral("Could not find firmware file. Please correct the file address.");
const QString BadFile = QStringLiteral("Could not load hex file.Pleaes check the format.");
const QString EmptyFile = QStringLiteral("The file is empty.");
const QString LoadFirst = QStringLiteral("Please load hex file first.");
const QString SizeMismatch = QStringLiteral("Flash size don't match. Please note.");
const QString InfoFailed = QStringLiteral("Write firmware information failed.");
const QString Updated = QStringLiteral("Firmware update successfully.");
// Starts with a blank because it is appended directly to the sentence that names the failed step
// of a transfer.
const QString Advice = QStringLiteral(" Please check that the driver is in update mode and try again.");
const QString ReplaceBootloader = QStringLiteral("The bootloader is about to be replaced. If this update "
                                                 "fails, the driver may no longer start. Continue?");

// The two words differ from each other, as do the two versions, so a case in which the dialog
// sends the data of the wrong image fails instead of passing by coincidence. The four bytes within
// each word differ too, which exposes a wrong byte order.
constexpr quint32 AppWord = 0x01020304, BlWord = 0xA0B0C0D0;
constexpr int AppVersion = 0x21, BlVersion = 0x12;

// What the program information block of a release records for its images.
QByteArray infoFor(const QByteArray& app, const QByteArray& bl) {
    // The application's three values come first, then the bootloader's. An image that is left out
    // is recorded with size 0 while its word and version stay filled in, which is why the panel
    // shows "0 bytes" as the stored size of an absent image.
    return programInfo(quint32(app.size()), AppWord, AppVersion, quint32(bl.size()), BlWord, BlVersion);
}

// A HEX file holding the images of one model's layout; an empty part is left out.
QByteArray releaseFile(int model, const QByteArray& app, const QByteArray& bl, const QByteArray& info) {
    // The bootloader goes to 0x08001000 for both models, but the application window starts at
    // 0x08004000 on the 166 and at 0x08002800 otherwise. The block at 0x0800F800 ends that window,
    // so the application can hold 0xF800 - 0x2800 = 53248 bytes, or 0xF800 - 0x4000 = 47104 bytes
    // on the 166. With all three parts empty the result is just the end-of-file record, a
    // well-formed file without an image.
    QByteArray text;
    if (!bl.isEmpty()) text += dataRecords(0x08001000, bl);
    if (!app.isEmpty()) text += dataRecords(model == 166 ? 0x08004000 : 0x08002800, app);
    if (!info.isEmpty()) text += dataRecords(0x0800F800, info);
    return text + endOfFile();
}

// The information block is computed from the same images, so its sizes agree with the file. Cases
// that need a wrong, partial or absent block call releaseFile() themselves.
QByteArray release(int model, const QByteArray& app, const QByteArray& bl) {
    return releaseFile(model, app, bl, infoFor(app, bl));
}

// The erase, then each block after its information frame.
QList<QByteArray> transferFrames(const QByteArray& image) {
    // The list starts with the erase and then alternates, so for block n, counted from 0, the
    // information frame is at index 1 + 2n and the data at 2 + 2n; transferFailure() relies on
    // this. An image of 1000 bytes gives five frames: the erase, 512 bytes with their information,
    // and 488 bytes with theirs.
    QList<QByteArray> f{CMDEraseFlash()};
    for (int at = 0; at < image.size(); at += 512) {
        const QByteArray block = image.mid(at, 512);
        // The sum is kept to 16 bits and wraps. A full block of 0xFF adds up to 512 * 255 = 130560
        // = 0x1FE00, of which 0xFE00 is sent. The checksum field of the dialog shows the sum of a
        // whole image without this cut.
        quint16 sum = 0;
        for (char c : block)
            sum = quint16(sum + quint8(c));
        f << CMDDownlaodInfo(block.size(), sum) << block;
    }
    return f;
}

// The number of frames depends on the model: the 170 gets a boot flag first, so its size, word and
// version are at indexes 1 to 3, while on the 166 they are at 0 to 2. informationFailure() picks
// the frame to fail by this index. The record numbers 5 and 21 are also the keys under which the
// simulated driver keeps the values.
QList<QByteArray> informationFrames(int model, bool bootloader, quint32 size, quint32 word, int version) {
    QList<QByteArray> f;
    if (model == 170) f << CMDBootFlag(bootloader);
    return f << CMDWriteInfo(5, size) << CMDWriteInfo(21, word) << CMDVersion(version);
}

// Cuts the image at the same 512-byte steps as transferFrames(), the last block being shorter when
// the size is no multiple of 512, so the result can be compared with the blocks the driver
// received.
QList<QByteArray> blocksOf(const QByteArray& image) {
    QList<QByteArray> blocks;
    for (int at = 0; at < image.size(); at += 512)
        blocks << image.mid(at, 512);
    return blocks;
}

// The length is tested first, so the indexing is in range and a full data block is ruled out. The
// third byte separates this frame from the information records, which are also 9 bytes long but
// carry 5 there. The casts matter where char is signed: 250 would otherwise compare as -6.
bool isBlockInfo(const QByteArray& f) {
    return f.size() == 9 && quint8(f[0]) == 250 && quint8(f[2]) == 3;
}
} // namespace

// Qt Test runs each private slot as a case, with init() before and cleanup() after it, once per
// row when a slot of the same name ending in _data supplies rows. Cases therefore share no dialog,
// tool or files, and the helpers below are kept out of the slots so that they are not run as
// cases.
class TestBLWin : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void formStartState();
    void comboBeforeLoadingShowsNothing();
    void browse_data();
    void browse();
    void loadResult_data();
    void loadResult();
    void failedLoadDiscardsImages();
    void cancelledChoiceKeepsImages();
    void filesAsUsersHaveThem_data();
    void filesAsUsersHaveThem();
    void fonts();
    void imagePanel_data();
    void imagePanel();
    void imagePanelMovesNoFormWidget();

    void enterUpdateMode_data();
    void enterUpdateMode();
    void closingDuringEntrySendsNothingMore();
    void exitUpdateMode_data();
    void exitUpdateMode();
    void closesWhenTheToolIsLost();

    void downloadsEndToEnd_data();
    void downloadsEndToEnd();
    void fullSizeBootloaderIsFlashed_data();
    void fullSizeBootloaderIsFlashed();
    void bootloaderUpdateIsConfirmed_data();
    void bootloaderUpdateIsConfirmed();
    void progressValues_data();
    void progressValues();
    void pausesAtRealTiming();
    void updateRefusals_data();
    void updateRefusals();
    void transferFailure_data();
    void transferFailure();
    void blockAcknowledgementLateOrSplit_data();
    void blockAcknowledgementLateOrSplit();
    void informationFailure_data();
    void informationFailure();
    void unplugMidDownload();
    void stopMidDownload_data();
    void stopMidDownload();

private:
    void open(int model);
    QPushButton* button(const char* name) const;
    QLineEdit* edit(const char* name) const;
    QComboBox* combo() const;
    QProgressBar* progress() const;
    QString shown(const QString& label) const;
    void press(const char* name);
    QString fileWith(const QByteArray& text);
    bool load(const QByteArray& text);
    bool settle();
    bool enterFromApp();
    bool updateEnded();
    bool downloadStruck(const QByteArray& image, const QByteArray& struck, SimFault fault, int delayMs = 150);
    int operationsUnderWay() const;
    // A case notes the number of frames sent so far and later passes it here, which leaves the
    // frames of entering update mode out of the comparison.
    QList<QByteArray> framesFrom(int first) const { return tool->hostFrames().mid(first); }

    std::unique_ptr<QMainWindow> owner; // the window that opened the dialog, where there is one
    std::unique_ptr<FirmwareRig> rig;   // goes before the owner of its dialog
    // The rig's parts under the names the cases use.
    SimTool* tool = nullptr;
    // These pointers own nothing. They refer into the rig that init() has just made and dangle
    // once cleanup() has reset it, until the next init() sets them again.
    SerialPort* port = nullptr;
    ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<QTemporaryDir> dir;
    // Numbers the files of one case, so that a second load() gets a path of its own and does not
    // overwrite the first file.
    int files = 0;
};

// Builds everything anew, then points the shortcuts at the new rig. The file counter has to go
// back to 0 as well: loadResult() expects the first file of a case to be called release1.hex.
void TestBLWin::init() {
    rig = std::make_unique<FirmwareRig>();
    tool = &rig->tool;
    port = rig->port.get();
    prompts = &rig->prompts;
    dir = std::make_unique<QTemporaryDir>();
    files = 0;
}

// The order counts. The dialog may have the owner window as its parent, and a QObject deletes its
// children, so an owner destroyed first would take away a dialog that the rig still holds. The
// temporary directory goes last, when no dialog is left that could be reading from it.
void TestBLWin::cleanup() {
    rig.reset();
    owner.reset();
    dir.reset();
}

// Opens the dialog without an owner window. State that a case wants the dialog to meet, such as a
// driver already in update mode, is set on the tool before this call.
void TestBLWin::open(int model) {
    rig->open(model);
}

QPushButton* TestBLWin::button(const char* name) const {
    return rig->button(name);
}

QLineEdit* TestBLWin::edit(const char* name) const {
    return rig->find<QLineEdit>(name);
}

QComboBox* TestBLWin::combo() const {
    return rig->dlg->findChild<QComboBox*>(QStringLiteral("cbBLType"));
}

QProgressBar* TestBLWin::progress() const {
    return rig->dlg->findChild<QProgressBar*>(QStringLiteral("progressBar"));
}

// The text of a label of the image panel.
QString TestBLWin::shown(const QString& label) const {
    // A hidden label counts as showing nothing, so a check for an empty text passes whether the
    // dialog clears the label or hides it. A widget is also not visible while its window is
    // hidden, so this gives texts only for a dialog that is on screen. The argument is the rest of
    // the object name: "ApplicationFirst" finds labelApplicationFirst.
    auto* w = rig->find<QLabel>(QStringLiteral("label") + label);
    return w->isVisible() ? w->text() : QString();
}

void TestBLWin::press(const char* name) {
    rig->click(name);
}

// The counter is raised before use, so the first file is release1.hex. A failed write ends the
// whole program, since the cases that follow would otherwise report misleading errors. The QFile
// closes on return and flushes its buffer, so the content is complete before the dialog opens the
// path.
QString TestBLWin::fileWith(const QByteArray& text) {
    const QString path = dir->filePath(QStringLiteral("release%1.hex").arg(++files));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Chooses a file with `text` and waits for the loader's result to be shown.
bool TestBLWin::load(const QByteArray& text) {
    // The path is queued first because the file chooser asks for it during the press. The result
    // says that loading has ended within 5 seconds, not that it succeeded: for a file that is
    // refused the button is enabled again too and this returns true, so callers check the texts or
    // the fields afterwards.
    prompts->answers << fileWith(text);
    press("btnChooseFile");
    return QTest::qWaitFor([this] { return button("btnChooseFile")->isEnabled(); }, 5000);
}

// Waits until the entry sequences have ended and their outcomes have been shown.
bool TestBLWin::settle() {
    // An outcome may start the next operation (the mode check after the enter command), and it
    // runs from a queued call that can still be pending when the operation before is gone.
    for (int round = 0; round < 10; ++round) {
        // The wait is for the operation objects to be gone from the dialog's children, not just
        // for them to have stopped. With a failed enter command, for example, one round sees that
        // operation off, the queued outcome then starts the mode check, and a further round waits
        // for that one.
        if (!QTest::qWaitFor([this] { return rig->dlg->findChildren<Operation*>().isEmpty(); }, 10000))
            return false;
        // Runs the queued outcomes now, so the look at the children that follows sees an operation
        // they may have started. Without it the function could return between two steps of one
        // entry sequence.
        QCoreApplication::sendPostedEvents();
        if (rig->dlg->findChildren<Operation*>().isEmpty()) return true;
    }
    // Ten rounds are far more than an entry sequence needs; the limit turns operations that keep
    // starting one another into a failed case instead of an endless wait.
    return false;
}

// Answers yes to the question whether the driver is in app mode. Success needs both sides to
// agree: the last box reports update mode, and the simulated driver really is in its bootloader.
// settle() has to come first, as the last text is the final outcome only then.
bool TestBLWin::enterFromApp() {
    prompts->answers << true;
    press("btnEnterBL");
    return settle() && prompts->texts().last() == InUpdateMode && tool->driver(0).bootloader;
}

// The dialog's operations still under way, once the calls queued by those that ended have run.
// Every frame of the entry sequences goes out through one of them (the download through its
// worker thread), so none under way means nothing more will be sent, however long one waits.
int TestBLWin::operationsUnderWay() const {
    // Const in name only as far as the dialog goes: delivering the posted events may run its
    // queued slots, which can start an operation or show a box. Children that have ended but are
    // not deleted yet are left out by asking each whether it is running.
    QCoreApplication::sendPostedEvents();
    int running = 0;
    for (const Operation* op : rig->dlg->findChildren<Operation*>())
        if (op->isRunning()) ++running;
    return running;
}

// The update button is disabled during a download and enabled when it ends, whatever the outcome.
// After an update that was refused during the press the button is already enabled and this returns
// true at once, so callers must also compare the texts. The limit of 30 seconds leaves room for
// the 53248-byte image.
bool TestBLWin::updateEnded() {
    return QTest::qWaitFor([this] { return button("btnFirmwareUpdate")->isEnabled(); }, 30000);
}

// Downloads `image` to a driver in update mode, the first frame equal to `struck` meeting `fault`;
// true once the download has ended.
bool TestBLWin::downloadStruck(const QByteArray& image, const QByteArray& struck, SimFault fault,
                               int delayMs) {
    // The driver starts in update mode, which spares the entry sequence. The fault is armed for
    // one match, so a repeated download meets none. The condition holds its own copy of the frame
    // because the tool calls it later, after the press.
    tool->setDrivers(SimModel::TX1, 1, true);
    tool->injectFault(
        fault, 1, [struck](const QByteArray& f) { return f == struck; }, delayMs);
    open(170);
    if (!load(release(170, image, {}))) return false;
    // Drops the file chooser's entry, so that the texts a caller compares are those of the
    // download alone. The release holds an application and no bootloader, so no confirmation has
    // to be answered.
    prompts->asked.clear();
    press("btnFirmwareUpdate");
    return updateEnded();
}

// --- The form, and loading a file ---

void TestBLWin::formStartState() {
    open(170);
    QCOMPARE(rig->dlg->windowTitle(), QStringLiteral("Firmware Update"));
    QCOMPARE(rig->dlg->font().family(), QStringLiteral("Arial"));
    QCOMPARE(rig->dlg->font().pointSize(), 12);
    const QList<QPair<const char*, QString>> buttons{{"btnEnterBL", "Enter update mode"},
                                                     {"btnExitBootloader", "Exit update mode"},
                                                     {"btnChooseFile", "Browse"},
                                                     {"btnFirmwareUpdate", "Firmware update"}};
    for (const auto& [name, text] : buttons) {
        QCOMPARE(button(name)->text(), text);
        QVERIFY2(button(name)->isEnabled(), name);
    }
    QCOMPARE(rig->dlg->findChild<QLabel*>(QStringLiteral("label_2"))->text(), QStringLiteral("Size"));
    QCOMPARE(rig->dlg->findChild<QLabel*>(QStringLiteral("label"))->text(), QStringLiteral("Checksum"));
    QVERIFY(rig->dlg->findChild<QLabel*>(QStringLiteral("label_3"))->text().isEmpty());
    for (const char* name : {"lineEditFileAddr", "lineEditFileSize", "lineEditCheckSum"})
        QVERIFY2(edit(name)->text().isEmpty(), name);
    QVERIFY(!edit("lineEditFileAddr")->isReadOnly());
    QVERIFY(edit("lineEditFileSize")->isReadOnly());
    QVERIFY(edit("lineEditCheckSum")->isReadOnly());
    QCOMPARE(combo()->count(), 2);
    QCOMPARE(combo()->itemText(0), QStringLiteral("Application"));
    QCOMPARE(combo()->itemText(1), QStringLiteral("Bootloader"));
    QCOMPARE(combo()->currentIndex(), 0);
    QVERIFY(combo()->isEnabled());
    QCOMPARE(progress()->minimum(), 0);
    QCOMPARE(progress()->maximum(), 100);
    QCOMPARE(progress()->value(), 0);
    // The alignment value holds horizontal and vertical flags together, so the horizontal one is
    // masked out before it is compared.
    QCOMPARE(progress()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QVERIFY(progress()->font().bold());
}

// The fields are empty in a new dialog, but changing the choice fills them from an image of no
// bytes: size 0 and sum 0. The second image is chosen first because setting index 0 on a new
// dialog would change nothing and so emit no signal.
void TestBLWin::comboBeforeLoadingShowsNothing() {
    open(170);
    combo()->setCurrentIndex(1);
    QCOMPARE(edit("lineEditFileSize")->text(), QStringLiteral("0bytes"));
    QCOMPARE(edit("lineEditCheckSum")->text(), QStringLiteral("0x0"));
    combo()->setCurrentIndex(0);
    QCOMPARE(edit("lineEditFileSize")->text(), QStringLiteral("0bytes"));
    QCOMPARE(edit("lineEditCheckSum")->text(), QStringLiteral("0x0"));
}

void TestBLWin::browse_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("asks");
    QTest::newRow("170") << 170 << true;
    QTest::newRow("166") << 166 << true;
    // With a model code other than 166 and 170 the press must bring up no box at all, not even the
    // file chooser.
    QTest::newRow("any other model code") << 6029 << false;
}

void TestBLWin::browse() {
    QFETCH(int, model);
    QFETCH(bool, asks);
    open(model);
    // Text typed into the address field does not stand in for a choice: the chooser still opens,
    // and cancelling it clears the field.
    edit("lineEditFileAddr")->setText(QStringLiteral("typed, not used"));
    press("btnChooseFile"); // the chooser is cancelled
    if (!asks) {
        QVERIFY(prompts->asked.isEmpty());
        return;
    }
    QCOMPARE(prompts->asked.size(), 2);
    QCOMPARE(prompts->asked[0].kind, QStringLiteral("file"));
    QCOMPARE(prompts->asked[0].title, QStringLiteral("Open file"));
    QCOMPARE(prompts->asked[0].text, QStringLiteral("Hex files(*.hex)"));
    QCOMPARE(prompts->asked[1].kind, QStringLiteral("information"));
    QCOMPARE(prompts->asked[1].title, QStringLiteral("Tip"));
    QCOMPARE(prompts->asked[1].text, NoFile);
    QVERIFY(edit("lineEditFileAddr")->text().isEmpty());
    QVERIFY(button("btnChooseFile")->isEnabled());
}

void TestBLWin::loadResult_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("texts"); // boxes shown after the file chooser
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("checksum");
    // After a load the box shows the image that is there, or the application when there are two.
    // It is enabled when both images are present, and also when there is none, as in a new dialog;
    // with exactly one image it is locked, since there is nothing to choose.
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("otherSize"); // after switching to the other image, when possible
    QTest::addColumn<QString>("otherChecksum");

    // The fill values make the sums easy to follow: 1000 bytes of 2 add up to 2000 = 0x7d0, and
    // 600 bytes of 1 to 600 = 0x258.
    const QByteArray app(1000, '\x02'), bl(600, '\x01');
    const QStringList none;
    // 512 bytes of 0xFF add up to 130560 = 0x1fe00. The value needs 17 bits, so this row shows
    // that the displayed checksum is not cut to the 16 bits of a block's sum.
    QTest::newRow("170, application of erased flash")
        << 170 << release(170, erased(512), {}) << none << "512bytes"
        << "0x1fe00" << 0 << false << ""
        << "";
    QTest::newRow("170, bootloader only") << 170 << release(170, {}, bl) << none << "600bytes"
                                          << "0x258" << 1 << false << ""
                                          << "";
    QTest::newRow("166, bootloader only") << 166 << release(166, {}, bl) << none << "600bytes"
                                          << "0x258" << 1 << false << ""
                                          << "";
    QTest::newRow("170, both") << 170 << release(170, app, bl) << none << "1000bytes"
                               << "0x7d0" << 0 << true << "600bytes"
                               << "0x258";
    QTest::newRow("166, both") << 166 << release(166, app, bl) << none << "1000bytes"
                               << "0x7d0" << 0 << true << "600bytes"
                               << "0x258";
    // The largest application of this model: 0x08002800 to 0x0800F7FF, 53248 = 0xd000 bytes. One
    // byte more would reach into the information block.
    QTest::newRow("170, full application window")
        << 170 << release(170, QByteArray(53248, '\x01'), {}) << none << "53248bytes"
        << "0xd000" << 0 << false << ""
        << "";
    // On the 166 the bootloader window ends at 0x080027FF and the application starts at
    // 0x08004000. The 1000 bytes placed at 0x08002800 end at 0x08002BE7, inside the space between,
    // so they belong to neither image and the file counts as empty. They are put in front because
    // the text already ends with its end-of-file record.
    QTest::newRow("166, application between its windows")
        << 166 << releaseFile(166, {}, {}, {}).prepend(dataRecords(0x08002800, app)) << QStringList{EmptyFile}
        << ""
        << "" << 0 << true << ""
        << "";
    QTest::newRow("170, nothing") << 170 << endOfFile() << QStringList{EmptyFile} << ""
                                  << "" << 0 << true << ""
                                  << "";
    // 6144 bytes of 1: the sum is 0x1800.
    QTest::newRow("170, bootloader filling its window")
        << 170 << release(170, {}, QByteArray(6144, '\x01')) << none << "6144bytes"
        << "0x1800" << 1 << false << ""
        << "";
    QTest::newRow("166, bootloader filling its window, with an application")
        << 166 << release(166, app, QByteArray(6144, '\x01')) << none << "1000bytes"
        << "0x7d0" << 0 << true << "6144bytes"
        << "0x1800";
    QTest::newRow("not a hex file") << 170 << QByteArray("Release notes\n") << QStringList{BadFile} << ""
                                    << "" << 0 << true << ""
                                    << "";

    // Two records whose checksums no longer match their bytes.
    const QByteArray first = data(0x2800, app.left(16)), second = data(0x2810, app.left(16));
    // Replacing works on the text of the file, so the two records must be spelled exactly as
    // dataRecords() writes them, with 16 bytes each. Their data is the same, but the address in
    // each record makes its text unique, so each replacement damages one record. The images still
    // load with their full size and sum; the damage leads to a warning, not to a refusal.
    const QByteArray damaged = release(170, app, {})
                                   .replace(first, withWrongChecksum(first))
                                   .replace(second, withWrongChecksum(second));
    QTest::newRow("two wrong checksums") << 170 << damaged
                                         << QStringList{"Warning: 2 records of this hex file have a wrong "
                                                        "checksum. The file may be damaged; please "
                                                        "check it before updating."}
                                         << "1000bytes"
                                         << "0x7d0" << 0 << false << ""
                                         << "";
    // One record instead of two, because the wording of the warning changes between singular and
    // plural.
    const QByteArray damagedOnce = release(170, app, {}).replace(first, withWrongChecksum(first));
    QTest::newRow("one wrong checksum") << 170 << damagedOnce
                                        << QStringList{"Warning: 1 record of this hex file has a wrong "
                                                       "checksum. The file may be damaged; please "
                                                       "check it before updating."}
                                        << "1000bytes"
                                        << "0x7d0" << 0 << false << ""
                                        << "";
}

// Does not use load(), because the state between the press and the loader's result is checked as
// well.
void TestBLWin::loadResult() {
    QFETCH(int, model);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, texts);
    QFETCH(QString, size);
    QFETCH(QString, checksum);
    QFETCH(int, index);
    QFETCH(bool, enabled);
    QFETCH(QString, otherSize);
    QFETCH(QString, otherChecksum);
    open(model);
    prompts->answers << fileWith(text);
    press("btnChooseFile");
    // The press returns while the file is still being read. The result reaches the dialog through
    // the event loop, which does not run between the press and these two checks, so the busy state
    // can be seen reliably.
    QCOMPARE(button("btnChooseFile")->text(), QStringLiteral("Reading"));
    QVERIFY(!button("btnChooseFile")->isEnabled());
    QTRY_VERIFY(button("btnChooseFile")->isEnabled());
    QCOMPARE(edit("lineEditFileAddr")->text(), dir->filePath(QStringLiteral("release1.hex")));
    // The first entry is the file chooser itself, whose text is the file filter; what follows are
    // the boxes that report the result.
    QCOMPARE(prompts->texts().mid(1), texts);
    QCOMPARE(edit("lineEditFileSize")->text(), size);
    QCOMPARE(edit("lineEditCheckSum")->text(), checksum);
    QCOMPARE(combo()->currentIndex(), index);
    QCOMPARE(combo()->isEnabled(), enabled);
    QCOMPARE(button("btnChooseFile")->text(), QStringLiteral("Browse"));
    if (!otherSize.isEmpty()) {
        // The two images have the indexes 0 and 1, so 1 - index is the other one.
        combo()->setCurrentIndex(1 - index);
        QCOMPARE(edit("lineEditFileSize")->text(), otherSize);
        QCOMPARE(edit("lineEditCheckSum")->text(), otherChecksum);
    }
}

void TestBLWin::failedLoadDiscardsImages() {
    open(170);
    QVERIFY(load(release(170, QByteArray(1000, '\x02'), QByteArray(600, '\x01'))));
    QCOMPARE(edit("lineEditFileSize")->text(), QStringLiteral("1000bytes"));
    // Cutting the end-of-file record short makes the file invalid at its very end, after all data
    // records have been read. The application read up to there must not be kept, and neither must
    // the two images of the file loaded before.
    QVERIFY(load(release(170, QByteArray(1000, '\x02'), {}).replace(":00000001FF", ":0000")));
    QCOMPARE(prompts->texts().last(), BadFile);
    QVERIFY(edit("lineEditFileSize")->text().isEmpty());
    QVERIFY(edit("lineEditCheckSum")->text().isEmpty());
    // Neither image is left to send.
    for (int index : {0, 1}) {
        // Both choices are tried because each stands for an image of its own. The refusal comes
        // before anything is sent, so the tool must have seen no frame at the end, not even the
        // enter frames that open an update.
        combo()->setCurrentIndex(index);
        press("btnFirmwareUpdate");
        QCOMPARE(prompts->texts().last(), LoadFirst);
    }
    QVERIFY(tool->hostFrames().isEmpty());
}

// Cancelling the chooser differs from choosing a bad file. The address is cleared, but both
// images, the size and checksum shown and the choice between the images stay, as no new file has
// replaced them.
void TestBLWin::cancelledChoiceKeepsImages() {
    open(170);
    QVERIFY(load(release(170, QByteArray(1000, '\x02'), QByteArray(600, '\x01'))));
    press("btnChooseFile"); // cancelled
    QCOMPARE(prompts->texts().last(), NoFile);
    QVERIFY(edit("lineEditFileAddr")->text().isEmpty());
    QCOMPARE(edit("lineEditFileSize")->text(), QStringLiteral("1000bytes"));
    QCOMPARE(edit("lineEditCheckSum")->text(), QStringLiteral("0x7d0"));
    QVERIFY(combo()->isEnabled());
    combo()->setCurrentIndex(1);
    QCOMPARE(edit("lineEditFileSize")->text(), QStringLiteral("600bytes"));
}

void TestBLWin::filesAsUsersHaveThem_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("padded"); // grown past the size limit after writing
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("size");
    const QByteArray file = release(170, pattern(1000), {});
    const QByteArray bom("\xEF\xBB\xBF");
    const QStringList none;
    QTest::newRow("UTF-8 byte-order mark") << bom + file << false << none << "1000bytes";
    QTest::newRow("a blank after every record")
        << QByteArray(file).replace("\r\n", " \r\n") << false << none << "1000bytes";
    // Turns CRLF into LF as well as adding the blanks, so the row covers both line endings. The
    // copy is needed because replace() changes the array it is called on.
    QTest::newRow("tabs and blanks after LF records")
        << QByteArray(file).replace("\r\n", "\t \t\n") << false << none << "1000bytes";
    QTest::newRow("byte-order mark and blanks")
        << bom + QByteArray(file).replace("\r\n", "  \n") << false << none << "1000bytes";
    // The limit is 32 * 1024 * 1024 = 33554432 bytes. The file begins with a valid release, so it
    // is the size alone that makes it fail.
    QTest::newRow("larger than the limit")
        << file << true << QStringList{"The file is too large (more than 33554432 bytes)."} << "";
    QTest::newRow("byte-order mark on a text that is no HEX file") << bom + "Release notes\n"
                                                                   << false << QStringList{BadFile} << "";
}

void TestBLWin::filesAsUsersHaveThem() {
    QFETCH(QByteArray, text);
    QFETCH(bool, padded);
    QFETCH(QStringList, texts);
    QFETCH(QString, size);
    open(170);
    const QString path = fileWith(text);
    // Grows the file to one byte above the limit, the smallest size that has to be refused.
    if (padded) QVERIFY(QFile(path).resize(HexFileLoader::MaxFileSize + 1)); // sparse, so cheap
    prompts->answers << path;
    press("btnChooseFile");
    QTRY_VERIFY(button("btnChooseFile")->isEnabled());
    QCOMPARE(prompts->texts().mid(1), texts);
    QCOMPARE(edit("lineEditFileSize")->text(), size);
}

// Every widget of the form is drawn in Arial 12 pt, the progress bar's percentage in bold.
// One dialog goes through every widget; a failure lists every mismatch.
void TestBLWin::fonts() {
    QList<QPair<QString, bool>> widgets; // name, bold
    for (const char* n :
         {"btnEnterBL", "btnExitBootloader", "lineEditFileAddr", "btnChooseFile", "label_2",
          "lineEditFileSize", "label", "lineEditCheckSum", "cbBLType", "btnFirmwareUpdate", "groupBoxImage",
          "labelApplication", "labelApplicationFirst", "labelInfoGaps", "labelStoredFields", "labelWarnings"})
        widgets.append({QString::fromLatin1(n), false});
    widgets.append({QStringLiteral("progressBar"), true});
    widgets.append({QStringLiteral("labelImageFirst"), true});
    // Opened as the model windows open it: over a window that has the program's style sheet.
    owner = std::make_unique<QMainWindow>();
    owner->setStyleSheet(commonStyleSheet());
    owner->show();
    rig->open(170, owner.get());
    rig->dlg->show();
    // A file with warnings, so that the panel's warning styles are in force.
    QVERIFY(load(releaseFile(170, pattern(1000), {}, {})));
    // Collects the differences and fails once at the end, so one run names each widget that is off
    // instead of stopping at the first.
    QStringList mismatches;
    const auto describe = [](const QFont& f) {
        return QStringLiteral("%1 %2%3").arg(f.family()).arg(f.pointSize()).arg(f.bold() ? " bold" : "");
    };
    for (const auto& [name, bold] : widgets) {
        auto* w = rig->dlg->findChild<QWidget*>(name);
        if (!w) {
            mismatches << name + QStringLiteral(": no such widget");
            continue;
        }
        const QFont f = w->font();
        // QFont gives the font that was asked for, QFontInfo the one the system matched to it. The
        // point size is checked on both, the family on the request alone, so a machine that
        // substitutes another font for Arial can still pass.
        const QFontInfo drawn(f);
        if (f.family() != QLatin1String("Arial") || f.pointSize() != 12 || drawn.pointSize() != 12 ||
            f.bold() != bold)
            mismatches
                << QStringLiteral("%1 is %2 (drawn at %3)").arg(name, describe(f)).arg(drawn.pointSize());
        // The combo box's list opens in the same font.
        if (auto* box = qobject_cast<QComboBox*>(w)) {
            // The drop-down list is a widget of its own and does not have to share the font of the
            // box, so it is checked separately.
            const QFont list = box->view()->font();
            if (list.family() != QLatin1String("Arial") || list.pointSize() != 12)
                mismatches << QStringLiteral("%1's list is %2").arg(name, describe(list));
        }
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QStringLiteral("; "))));
}

// What the panel shows for a file: per region its first and last address, size, gaps and
// stored size; the fields the information block records; the checksum count; the warnings.
void TestBLWin::imagePanel_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("bootloader"); // first, last, size, gaps, stored size
    QTest::addColumn<QStringList>("application");
    QTest::addColumn<QStringList>("info");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("checksums");
    QTest::addColumn<QStringList>("warnings");

    const QByteArray app = pattern(1000, 9), bl = pattern(600, 50);
    const QString fields = QStringLiteral(
        "Bootloader version 0x12, information word 0xA0B0C0D0; application version 0x21, information word "
        "0x01020304");
    const QString noChecksums = QStringLiteral("Records with a wrong checksum: 0");
    // For a file without an information block as well as without the region: there is no stored
    // size to show either. Where the block is present and records nothing for a missing image, the
    // last cell reads "0 bytes" instead.
    const QStringList none{"not in the file", "–", "–", "–", "–"};
    // The last address is inclusive: 600 bytes are 0x258, so the image ends at 0x08001000 + 0x258
    // - 1 = 0x08001257. In the same way the 1000 = 0x3E8 bytes of the application end at
    // 0x08002BE7.
    const QStringList bl600{"0x08001000", "0x08001257", "600 bytes", "0", "600 bytes"};
    const QStringList app1000{"0x08002800", "0x08002BE7", "1000 bytes", "0", "1000 bytes"};
    // The block fills the 2048 bytes from 0x0800F800 to 0x0800FFFF. It does not record its own
    // size, hence the dash in the last column.
    const QStringList info{"0x0800F800", "0x0800FFFF", "2048 bytes", "0", "–"};

    QTest::newRow("both regions") << 170 << release(170, app, bl) << bl600 << app1000 << info << fields
                                  << noChecksums << QStringList{};
    QTest::newRow("both regions, 166")
        << 166 << release(166, app, bl) << bl600
        << QStringList{"0x08004000", "0x080043E7", "1000 bytes", "0", "1000 bytes"} << info << fields
        << noChecksums << QStringList{};
    QTest::newRow("application only")
        << 170 << release(170, app, {}) << QStringList{"not in the file", "–", "–", "–", "0 bytes"} << app1000
        << info << fields << noChecksums << QStringList{};
    QTest::newRow("bootloader only") << 170 << release(170, {}, bl) << bl600
                                     << QStringList{"not in the file", "–", "–", "–", "0 bytes"} << info
                                     << fields << noChecksums << QStringList{};
    QTest::newRow("full-size bootloader")
        << 170 << release(170, {}, pattern(6144))
        << QStringList{"0x08001000", "0x080027FF", "6144 bytes", "0", "6144 bytes"}
        << QStringList{"not in the file", "–", "–", "–", "0 bytes"} << info << fields << noChecksums
        << QStringList{};

    // Two gaps in the application: 0x08002800 to 0x0800283F, gap, 0x08002880 to 0x0800288F,
    // gap, 0x08002900 to 0x0800290F; the information block records the whole span.
    const QByteArray gapped =
        dataRecords(0x08002800, pattern(64)) + dataRecords(0x08002880, pattern(16)) +
        dataRecords(0x08002900, pattern(16)) +
        dataRecords(0x0800F800, programInfo(0x110, AppWord, AppVersion, 0, BlWord, BlVersion)) + endOfFile();
    // The size is the span from the first to the last byte with the gaps included: 0x0800290F -
    // 0x08002800 + 1 = 0x110 = 272, although the file gives just 64 + 16 + 16 = 96 bytes. The
    // stored size is compared with the span, so this row has no warning.
    QTest::newRow("gaps") << 170 << gapped << QStringList{"not in the file", "–", "–", "–", "0 bytes"}
                          << QStringList{"0x08002800", "0x0800290F", "272 bytes", "2", "272 bytes"} << info
                          << fields << noChecksums << QStringList{};

    // The information block written in two parts: the fields of the bootloader and those of
    // the application, with a gap between.
    const QByteArray block = infoFor(app, bl);
    const QByteArray split = dataRecords(0x08001000, bl) + dataRecords(0x08002800, app) +
                             dataRecords(0x0800F800, block.left(16)) +
                             dataRecords(0x0800F820, block.mid(32, 48)) + endOfFile();
    // The parts cover offsets 0 to 15 and 32 to 79 of the block, so the span is 80 bytes with one
    // gap of 16. The fields are still read in full, because the recorded sizes, words and versions
    // lie within the two parts.
    QTest::newRow("information block with a gap")
        << 170 << split << bl600 << app1000 << QStringList{"0x0800F800", "0x0800F84F", "80 bytes", "1", "–"}
        << fields << noChecksums << QStringList{};

    // One byte too many for the application and one too few for the bootloader, so a mismatch has
    // to be noticed in both directions, each with its own warning and the bootloader's first.
    const QByteArray wrongSizes =
        releaseFile(170, app, bl, programInfo(1001, AppWord, AppVersion, 599, BlWord, BlVersion));
    QTest::newRow("size mismatch")
        << 170 << wrongSizes << QStringList{"0x08001000", "0x08001257", "600 bytes", "0", "599 bytes"}
        << QStringList{"0x08002800", "0x08002BE7", "1000 bytes", "0", "1001 bytes"} << info << fields
        << noChecksums
        << QStringList{"The bootloader image holds 600 bytes, but the information block records 599 bytes.",
                       "The application image holds 1000 bytes, but the information block records 1001 "
                       "bytes."};

    const QByteArray late =
        dataRecords(0x08002900, app) + dataRecords(0x0800F800, infoFor(app, {})) + endOfFile();
    // 0x08002900 - 0x08002800 = 256. The stored size agrees with the image, so the offset is the
    // one thing the panel has to warn about.
    QTest::newRow("application 256 bytes into its window")
        << 170 << late << QStringList{"not in the file", "–", "–", "–", "0 bytes"}
        << QStringList{"0x08002900", "0x08002CE7", "1000 bytes", "0", "1000 bytes"} << info << fields
        << noChecksums
        << QStringList{"The application image starts 256 bytes into its window, at 0x08002900: an update "
                       "carries no address, so the driver would place it at 0x08002800."};

    QTest::newRow("no information block")
        << 170 << releaseFile(170, app, {}, {}) << none
        << QStringList{"0x08002800", "0x08002BE7", "1000 bytes", "0", "–"} << none
        << "No information block: no stored sizes, versions or information words." << noChecksums
        << QStringList{"The file has no information block: it records no image size, information word or "
                       "version, so an update will be refused."};

    // Erased size fields in a block that is there.
    const QByteArray unrecorded =
        releaseFile(170, app, {}, programInfo(0xFFFFFFFF, AppWord, AppVersion, 0, BlWord, BlVersion));
    // A size field of 0xFFFFFFFF is what erased flash reads as. It counts as no size recorded,
    // unlike the bootloader's 0, which is a recorded size and fits the missing image without a
    // warning.
    QTest::newRow("size not recorded")
        << 170 << unrecorded << QStringList{"not in the file", "–", "–", "–", "0 bytes"}
        << QStringList{"0x08002800", "0x08002BE7", "1000 bytes", "0", "no size"} << info << fields
        << noChecksums
        << QStringList{"The application image holds 1000 bytes, but the information block records no size."};

    const QByteArray first = data(0x2800, app.left(16));
    // The damaged record is counted in the checksum line, yet the warnings stay empty and the
    // image keeps its full 1000 bytes, because the bytes of such a record are used all the same.
    QTest::newRow("a wrong checksum")
        << 170 << release(170, app, {}).replace(first, withWrongChecksum(first))
        << QStringList{"not in the file", "–", "–", "–", "0 bytes"} << app1000 << info << fields
        << "Records with a wrong checksum: 1" << QStringList{};
}

void TestBLWin::imagePanel() {
    QFETCH(int, model);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, bootloader);
    QFETCH(QStringList, application);
    QFETCH(QStringList, info);
    QFETCH(QString, fields);
    QFETCH(QString, checksums);
    QFETCH(QStringList, warnings);
    open(model);
    QCOMPARE(shown("StoredFields"), QStringLiteral("No file loaded."));
    QVERIFY(load(text));
    const QStringList columns{"First", "Last", "Size", "Gaps", "Stored"};
    const QList<QPair<QString, QStringList>> rows{
        {"Bootloader", bootloader}, {"Application", application}, {"Info", info}};
    // Row and column names together give the label's name, for example "Bootloader" and "Gaps" for
    // labelBootloaderGaps. Comparing whole rows makes a failure show the region it belongs to.
    for (const auto& [row, expected] : rows) {
        QStringList cells;
        for (const QString& c : columns)
            cells << shown(row + c);
        QCOMPARE(cells, expected);
    }
    QCOMPARE(shown("StoredFields"), fields);
    QCOMPARE(shown("Checksums"), checksums);
    // Each warning takes one line. An empty list joins to an empty string, which is also what
    // shown() gives for a hidden label.
    QCOMPARE(shown("Warnings"), warnings.join('\n'));

    // A file that cannot be loaded takes the summary away.
    QVERIFY(load("Release notes\n"));
    QCOMPARE(shown("StoredFields"), QStringLiteral("No file loaded."));
    QCOMPARE(shown("ApplicationFirst"), QStringLiteral("–"));
    QVERIFY(shown("Warnings").isEmpty());
}

// The panel lies under the form's widgets: whatever it shows, none of them moves or changes
// size, and the dialog grows by the panel.
void TestBLWin::imagePanelMovesNoFormWidget() {
    open(170);
    const QStringList given{"btnEnterBL",
                            "btnExitBootloader",
                            "lineEditFileAddr",
                            "btnChooseFile",
                            "label_2",
                            "lineEditFileSize",
                            "label",
                            "lineEditCheckSum",
                            "cbBLType",
                            "btnFirmwareUpdate",
                            "progressBar",
                            "label_3"};
    auto geometries = [&] {
        // Layout changes are posted as events, so reading positions without delivering them could
        // give those from before the change.
        QCoreApplication::sendPostedEvents(); // layouts settle
        QList<QRect> g;
        for (const QString& name : given)
            g << rig->dlg->findChild<QWidget*>(name)->geometry();
        return g;
    };
    const QList<QRect> before = geometries();
    auto* panel = rig->dlg->findChild<QWidget*>(QStringLiteral("groupBoxImage"));
    QVERIFY(panel->geometry().top() >
            rig->dlg->findChild<QWidget*>(QStringLiteral("label_3"))->geometry().bottom());
    const int heightBefore = rig->dlg->height(), width = rig->dlg->width();

    // Three warnings, of which the longest wraps.
    QVERIFY(load(dataRecords(0x08001000, pattern(600)) + dataRecords(0x08002900, pattern(1000)) +
                 dataRecords(0x0800F800, programInfo(7, 0, 0, 8, 0, 0)) + endOfFile()));
    // The bootloader holds 600 bytes but 8 are recorded, the application holds 1000 but 7 are
    // recorded, and it starts 256 bytes into its window: three warnings, hence two line breaks.
    QCOMPARE(shown("Warnings").count('\n'), 2);
    // Showing the wrapped warnings can take more than one pass of the layout, so the comparison is
    // repeated until the positions match or the time runs out.
    QTRY_COMPARE(geometries(), before);
    QCOMPARE(rig->dlg->width(), width);
    QVERIFY(rig->dlg->height() > heightBefore);
    QVERIFY(panel->geometry().bottom() < rig->dlg->height());

    QVERIFY(load(release(170, pattern(1000), {})));
    QVERIFY(shown("Warnings").isEmpty());
    QTRY_COMPARE(geometries(), before);

    // And they are where the form alone, at its own size, puts them.
    panel->hide();
    // Recomputes the layout without the hidden panel at once, so that the resize that follows is
    // not held back by the minimum size the panel had required.
    rig->dlg->layout()->activate();
    rig->dlg->resize(720, 360);
    QTRY_COMPARE(geometries(), before);
}

// --- Entering and leaving update mode ---

void TestBLWin::enterUpdateMode_data() {
    QTest::addColumn<bool>("inApp");             // the answer to "Is driver in app mode?"
    QTest::addColumn<bool>("startInBootloader"); // where the driver is at the start
    QTest::addColumn<bool>("switchPower");       // the user switches the power as the boxes say
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("inBootloader");

    // The last byte of a frame is the sum of those before it, cut to 8 bits: 250 + 4 + 7 = 261
    // gives 5, and 250 + 7 + 10 + 0 + 1 + 0 = 268 gives 12. The frames are written out as numbers
    // here so that the expectation does not depend on the functions that build them.
    const QByteArray enterApp = bytes({250, 7, 10, 0, 1, 0, 12}), check = bytes({250, 4, 1, 255}),
                     enter = bytes({250, 4, 7, 5});
    QTest::newRow("from the application") << true << false << false << QList<QByteArray>{enterApp, check}
                                          << QStringList{AskInApp, InUpdateMode} << true;
    // The mode check meeting each fault is in the fault matrix (tst_dialogreadfaults).
    QTest::newRow("enter command fails after its retry")
        << true << true << false << QList<QByteArray>{enterApp, enterApp, check}
        << QStringList{AskInApp, SendFailed, CheckDirectly} << true;
    // The enter command goes out twice on this path. The driver has been through a power cycle by
    // then, so a single mode check is enough to confirm its bootloader.
    QTest::newRow("by a power cycle") << false << false << true << QList<QByteArray>{enter, enter, check}
                                      << QStringList{AskInApp, PowerOff, PowerOn, InUpdateMode} << true;
    // The driver keeps running its application, so the mode check stays unanswered, is repeated
    // once, and the entry is reported as failed.
    QTest::newRow("power cycle, power not switched")
        << false << false << false << QList<QByteArray>{enter, enter, check, check}
        << QStringList{AskInApp, PowerOff, PowerOn, EnterFailed} << false;
}

void TestBLWin::enterUpdateMode() {
    QFETCH(bool, inApp);
    QFETCH(bool, startInBootloader);
    QFETCH(bool, switchPower);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QStringList, texts);
    QFETCH(bool, inBootloader);
    tool->setDrivers(SimModel::TX1, 1, startInBootloader);
    // The hook runs as each box is asked, which is the moment a user would act on it. The power
    // therefore goes off and on between the boxes, before the enter frames that follow them.
    if (switchPower)
        prompts->onAsk = [this](const ScriptedPrompts::Asked& a) {
            if (a.text == PowerOff)
                tool->setPower(false);
            else if (a.text == PowerOn)
                tool->setPower(true);
        };
    open(170);
    prompts->answers << inApp;
    press("btnEnterBL");
    QVERIFY(settle());
    QCOMPARE(tool->hostFrames(), frames);
    QCOMPARE(prompts->texts(), texts);
    for (const ScriptedPrompts::Asked& a : prompts->asked)
        QCOMPARE(a.title, QStringLiteral("Tip"));
    QCOMPARE(prompts->asked[0].kind, QStringLiteral("question"));
    QCOMPARE(tool->driver(0).bootloader, inBootloader);
    // No failure of the entry changes the dialog's widgets.
    QVERIFY(button("btnEnterBL")->isEnabled());
    QVERIFY(button("btnFirmwareUpdate")->isEnabled());
}

void TestBLWin::closingDuringEntrySendsNothingMore() {
    tool->setDrivers(SimModel::TX1, 1, true); // the enter command goes unanswered
    open(170);
    QList<int> states;
    // Closes the dialog from inside the signal, at the point where the first try has gone
    // unanswered and the retry is still to come. This is the moment when a retry, a message or the
    // mode check could still follow a closed dialog.
    connect(port, &SerialPort::SigOPState, rig->dlg.get(), [&](int state) {
        states << state;
        if (state == OPStateRetryPending) rig->dlg->close();
    });
    prompts->answers << true;
    press("btnEnterBL");
    QTRY_COMPARE(states, QList<int>({1, 2, 4}));
    QVERIFY(!rig->dlg->isVisible());
    // Neither the step that would have led to the two messages and the mode check nor the
    // mode check itself is under way.
    QCOMPARE(operationsUnderWay(), 0);
    // The exchange in flight is given up with the dialog: its retry is not written either, and
    // a frame sent now is the next one on the wire.
    QVERIFY(port->writeDirect(CMDToolDimming(1)));
    // One enter frame followed directly by the dimming frame proves that the retry was dropped;
    // had it been written, it would stand between the two or after them.
    QCOMPARE(tool->hostFrames(), QList<QByteArray>({CMDEnterBLApp(), CMDToolDimming(1)}));
    QCOMPARE(prompts->texts(), QStringList{AskInApp});
}

void TestBLWin::exitUpdateMode_data() {
    QTest::addColumn<bool>("inBootloader");
    QTest::newRow("driver answers") << true;
    QTest::newRow("no answer") << false;
}

void TestBLWin::exitUpdateMode() {
    QFETCH(bool, inBootloader);
    tool->setDrivers(SimModel::TX1, 1, inBootloader);
    open(170);
    press("btnExitBootloader");
    // Compared straight after the press without waiting, as the exchange is finished by the time
    // the press returns. Both rows expect the same single frame and the same message: a missing
    // answer causes neither a retry nor an error.
    QCOMPARE(tool->hostFrames(), QList<QByteArray>({bytes({250, 4, 4, 2})}));
    QCOMPARE(prompts->texts(), QStringList{Exited});
    QVERIFY(!tool->driver(0).bootloader);
    QVERIFY(rig->dlg->isVisible());
}

void TestBLWin::closesWhenTheToolIsLost() {
    port->StartScanSerialDetect();
    open(170);
    QSignalSpy finished(rig->dlg.get(), &QDialog::finished);
    // The loss of a port can be noticed only if the port was known before, so the unplugging has
    // to wait for the watcher's first listing.
    QTRY_VERIFY(port->listedPorts().contains("ttyUSB0")); // the watcher has listed the tool's port
    QVERIFY(rig->dlg->isVisible());
    tool->setToolPlugged(false);
    QTRY_VERIFY(!rig->dlg->isVisible());
    // The dialog must end once. A second finished signal would make whoever reacts to it handle
    // the same closing again.
    QCOMPARE(finished.count(), 1);
}

// --- The download ---

void TestBLWin::downloadsEndToEnd_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("bootloader"); // the image sent
    QTest::addColumn<bool>("powerCycle"); // how update mode is entered
    QTest::newRow("170, application, from the application") << 170 << false << false;
    QTest::newRow("170, bootloader, by a power cycle") << 170 << true << true;
    QTest::newRow("166, application, by a power cycle") << 166 << false << true;
    QTest::newRow("166, bootloader, from the application") << 166 << true << false;
}

void TestBLWin::downloadsEndToEnd() {
    QFETCH(int, model);
    QFETCH(bool, bootloader);
    QFETCH(bool, powerCycle);
    // Each application fills the window of its model: 53248 bytes are 104 full blocks and 47104
    // are 92. The bootloader's 6000 bytes make 11 full blocks and one of 368, so a short last
    // block is covered too. The different pattern arguments keep the two images apart.
    const QByteArray app = pattern(model == 170 ? 53248 : 47104, 9), bl = pattern(6000, 50);
    const QByteArray image = bootloader ? bl : app;
    open(model);
    QVERIFY(load(release(model, app, bl)));
    combo()->setCurrentIndex(bootloader ? 1 : 0);
    QCOMPARE(edit("lineEditFileSize")->text(), QString::number(image.size()) + "bytes");

    if (powerCycle) {
        prompts->onAsk = [this](const ScriptedPrompts::Asked& a) {
            if (a.text == PowerOff)
                tool->setPower(false);
            else if (a.text == PowerOn)
                tool->setPower(true);
        };
        prompts->answers << false;
        press("btnEnterBL");
        QVERIFY(settle());
        QCOMPARE(prompts->texts().last(), InUpdateMode);
        QVERIFY(tool->driver(0).bootloader);
    } else {
        QVERIFY(enterFromApp());
    }

    // From here on the frames of the download are compared on their own, and the list of boxes is
    // emptied for the same reason.
    const int first = tool->hostFrames().size();
    prompts->asked.clear();
    // Only the bootloader is asked for a second time.
    const QStringList asked = bootloader ? QStringList{ReplaceBootloader, Updated} : QStringList{Updated};
    if (bootloader) prompts->answers << true;
    QList<int> progressValues;
    connect(progress(), &QProgressBar::valueChanged, this, [&](int v) { progressValues << v; });
    press("btnFirmwareUpdate");
    // These checks come before the event loop runs again, while the worker cannot yet have
    // reported an end, so the busy state is certain to be in place.
    QCOMPARE(button("btnFirmwareUpdate")->text(), QStringLiteral("Updating"));
    QVERIFY(!button("btnFirmwareUpdate")->isEnabled());
    QVERIFY(!combo()->isEnabled());
    QVERIFY(updateEnded());

    QCOMPARE(prompts->texts(), asked);
    const QList<QByteArray> information =
        bootloader ? informationFrames(model, true, quint32(bl.size()), BlWord, BlVersion)
                   : informationFrames(model, false, quint32(app.size()), AppWord, AppVersion);
    // The enter frame is sent twice at the start of an update even though the driver is in update
    // mode already. Comparing the whole list also shows that no frame was repeated and that the
    // information follows the last block.
    QCOMPARE(framesFrom(first),
             QList<QByteArray>({CMDEnterBL(), CMDEnterBL()}) + transferFrames(image) + information);
    // The size goes out with its high byte first: 53248 = 0x0000D000 gives 0, 0, 208, 0. The
    // closing byte is 250 + 9 + 5 + 5 + 208 = 477, less 256, which is 221.
    if (model == 170 && !bootloader) // 53248 bytes, as the catalogue writes it
        QVERIFY(framesFrom(first).contains(bytes({250, 9, 5, 5, 0, 0, 208, 0, 221})));

    const SimDriver d = tool->driver(0);
    QCOMPARE(d.blocks.size(), blocksOf(image).size());
    // Compares block by block so that a failure names the first one that differs; the comparison
    // of the whole flash would just say that two long arrays are unequal.
    for (int n = 0; n < d.blocks.size(); ++n)
        QVERIFY2(d.blocks[n] == blocksOf(image)[n], qPrintable(QStringLiteral("block %1").arg(n)));
    QCOMPARE(d.flash, image);
    QCOMPARE(d.infoRecords.value(5), quint32(image.size()));
    QCOMPARE(d.infoRecords.value(21), bootloader ? BlWord : AppWord);
    QCOMPARE(d.version, bootloader ? BlVersion : AppVersion);
    // The 166 gets no boot flag frame, and -1 is what the simulated driver reports when none has
    // arrived.
    QCOMPARE(d.bootFlag, model == 170 ? (bootloader ? 1 : 0) : -1);

    QCOMPARE(progress()->value(), 100);
    // The last block brings the bar to 98; the step to 100 comes when the firmware information has
    // been accepted as well. The check for ascending order shows that the bar does not jump back
    // on the way.
    QCOMPARE(progressValues.mid(progressValues.size() - 2), QList<int>({98, 100}));
    QVERIFY(std::is_sorted(progressValues.begin(), progressValues.end()));
    QCOMPARE(button("btnFirmwareUpdate")->text(), QStringLiteral("Firmware update"));
    // The file holds both images, so the choice was free before the update. It stays locked
    // afterwards, which is why the next press sends the same image.
    QVERIFY(!combo()->isEnabled());

    // The same image goes out again on the next press.
    tool->clearRecords();
    prompts->asked.clear();
    if (bootloader) prompts->answers << true;
    press("btnFirmwareUpdate");
    QVERIFY(updateEnded());
    QCOMPARE(prompts->texts(), asked);
    QCOMPARE(tool->hostFrames(),
             QList<QByteArray>({CMDEnterBL(), CMDEnterBL()}) + transferFrames(image) + information);
}

// A bootloader that fills its whole window is a bootloader image like any other: it can be
// chosen and goes out whole, followed by its firmware information.
void TestBLWin::fullSizeBootloaderIsFlashed_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("withApp");
    QTest::newRow("170, bootloader alone") << 170 << false;
    QTest::newRow("166, bootloader alone") << 166 << false;
    QTest::newRow("170, with an application") << 170 << true;
}

// 6144 bytes are 0x1800, the whole space from 0x08001000 to 0x080027FF and exactly 12 blocks of
// 512, so an end test that is off by one byte would drop the image or its last part.
void TestBLWin::fullSizeBootloaderIsFlashed() {
    QFETCH(int, model);
    QFETCH(bool, withApp);
    const QByteArray bl = pattern(6144, 3), app = withApp ? pattern(2000) : QByteArray();
    tool->setDrivers(SimModel::TX1, 1, true);
    open(model);
    QVERIFY(load(release(model, app, bl)));
    QCOMPARE(prompts->texts().mid(1), QStringList{});
    // With an application in the file the dialog shows that one first, so the bootloader has to be
    // chosen. Without one the load itself must have selected it, and the box is locked on it.
    if (withApp) combo()->setCurrentIndex(1);
    QCOMPARE(combo()->currentIndex(), 1);
    QCOMPARE(combo()->isEnabled(), withApp);
    QCOMPARE(edit("lineEditFileSize")->text(), QStringLiteral("6144bytes"));
    QCOMPARE(shown("BootloaderSize"), QStringLiteral("6144 bytes"));

    prompts->asked.clear();
    prompts->answers << true;
    press("btnFirmwareUpdate");
    QVERIFY(updateEnded());
    QCOMPARE(prompts->texts(), QStringList({ReplaceBootloader, Updated}));
    QCOMPARE(tool->hostFrames(), QList<QByteArray>({CMDEnterBL(), CMDEnterBL()}) + transferFrames(bl) +
                                     informationFrames(model, true, 6144, BlWord, BlVersion));
    QCOMPARE(tool->driver(0).flash, bl);
    QCOMPARE(tool->driver(0).infoRecords.value(5), 6144u);
}

void TestBLWin::bootloaderUpdateIsConfirmed_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("Cancel") << false;
}

void TestBLWin::bootloaderUpdateIsConfirmed() {
    QFETCH(bool, yes);
    const QByteArray app = pattern(1000), bl = pattern(600, 7);
    tool->setDrivers(SimModel::TX1, 1, true);
    open(170);
    QVERIFY(load(release(170, app, bl)));
    combo()->setCurrentIndex(1);
    prompts->asked.clear();
    prompts->answers << yes;
    press("btnFirmwareUpdate");
    // Stops here if no box came up, since the lines that follow read the first entry of the list.
    QVERIFY(!prompts->asked.isEmpty());
    QCOMPARE(prompts->asked[0].kind, QStringLiteral("confirm"));
    QCOMPARE(prompts->asked[0].title, QStringLiteral("Tip"));
    QCOMPARE(prompts->asked[0].text, ReplaceBootloader);
    if (yes) {
        QVERIFY(updateEnded());
        QCOMPARE(prompts->texts(), QStringList({ReplaceBootloader, Updated}));
        QCOMPARE(tool->driver(0).flash, bl);
        return;
    }
    // Cancel leaves the dialog as it was and sends nothing: a frame sent afterwards is the
    // first the tool sees.
    QVERIFY(button("btnFirmwareUpdate")->isEnabled());
    QCOMPARE(button("btnFirmwareUpdate")->text(), QStringLiteral("Firmware update"));
    QVERIFY(combo()->isEnabled());
    QCOMPARE(combo()->currentIndex(), 1);
    // Cancel must come before the worker is created; a worker present here would mean that the
    // download had been prepared in spite of the answer.
    QVERIFY(!rig->dlg->findChild<ThreadDownLoadFlash*>());
    press("btnExitBootloader");
    // The exit frame is the whole record, so not even the two enter frames went out before the
    // user's decision.
    QCOMPARE(tool->hostFrames(), QList<QByteArray>({CMDExit()}));
    QCOMPARE(prompts->texts(), QStringList({ReplaceBootloader, Exited}));
}

void TestBLWin::progressValues_data() {
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QList<QByteArray>>("blockInfo");
    // The information frames as the catalogue writes them.
    QTest::newRow("1000 bytes") << pattern(1000) << QList<int>{49, 98, 100}
                                << QList<QByteArray>{bytes({250, 9, 3, 5, 2, 0, 253, 3, 13}),
                                                     bytes({250, 9, 3, 5, 1, 232, 233, 231, 196})};
    QTest::newRow("1024 bytes of erased flash") << erased(1024) << QList<int>{49, 98, 100}
                                                << QList<QByteArray>{bytes({250, 9, 3, 5, 2, 0, 254, 0, 11}),
                                                                     bytes({250, 9, 3, 5, 2, 0, 254, 0, 11})};
    // 98/3 = 32.67 and 2 * 98/3 = 65.33 round to 33 and 65. The last block holds 1200 - 1024 = 176
    // bytes of 0xFF with the sum 44880 = 0xAF50, sent as 175 and 80.
    QTest::newRow("three blocks") << erased(1200) << QList<int>{33, 65, 98, 100}
                                  << QList<QByteArray>{bytes({250, 9, 3, 5, 2, 0, 254, 0, 11}),
                                                       bytes({250, 9, 3, 5, 2, 0, 254, 0, 11}),
                                                       bytes({250, 9, 3, 5, 0, 176, 175, 80, 186})};
    const QByteArray full = bytes({250, 9, 3, 5, 2, 0, 254, 0, 11});
    // 24.5 and 73.5: a half goes to the even neighbour.
    QTest::newRow("four blocks") << erased(2048) << QList<int>{24, 49, 74, 98, 100}
                                 << QList<QByteArray>{full, full, full, full};
    // The smallest image makes a single block, which takes the bar straight to 98.
    QTest::newRow("one byte") << QByteArray(1, '\x07') << QList<int>{98, 100}
                              << QList<QByteArray>{bytes({250, 9, 3, 5, 0, 1, 0, 7, 19})};
}

void TestBLWin::progressValues() {
    QFETCH(QByteArray, image);
    QFETCH(QList<int>, values);
    QFETCH(QList<QByteArray>, blockInfo);
    tool->setDrivers(SimModel::TX1, 1, true);
    open(170);
    QVERIFY(load(release(170, image, {})));
    // The bar signals changes alone, so its starting value of 0 does not appear in the list, and a
    // value set twice in a row would appear once.
    QList<int> seen;
    connect(progress(), &QProgressBar::valueChanged, this, [&](int v) { seen << v; });
    press("btnFirmwareUpdate");
    QVERIFY(updateEnded());
    QCOMPARE(prompts->texts().last(), Updated);
    QCOMPARE(seen, values);
    QList<QByteArray> announced;
    for (const QByteArray& f : tool->hostFrames())
        if (isBlockInfo(f)) announced << f;
    QCOMPARE(announced, blockInfo);
}

void TestBLWin::pausesAtRealTiming() {
    // Sets the full-length pauses, as a default Timing holds them, because the lengths are what
    // this case measures.
    setTiming(Timing());
    tool->setDrivers(SimModel::TX1, 1, true);
    open(170);
    QVERIFY(load(release(170, pattern(100), {})));
    tool->clearRecords();
    press("btnFirmwareUpdate");
    QVERIFY(updateEnded());
    QCOMPARE(prompts->texts().last(), Updated);
    QList<qint64> sentMs;
    for (const SimRecord& r : tool->records())
        if (r.fromHost) sentMs << r.atUs / 1000;
    // Enter, enter, erase, block information, block, boot flag, size, word, version; before the
    // erase the pause after the second enter frame and the lead of 1 s.
    const QList<int> pauses{100, 1100, 50, 50, 100, 100, 100, 100};
    // Nine frames leave eight gaps. Checking the count first keeps the index i + 1 in range and
    // reports a missing or extra frame as such instead of as a wrong pause.
    QCOMPARE(sentMs.size(), pauses.size() + 1);
    for (int i = 0; i < pauses.size(); ++i) {
        // A pause may not be shorter than required, while 500 ms on top allow for a busy machine.
        // The second gap is 100 ms after the enter frame plus the lead of 1000 ms, hence 1100.
        const qint64 gap = sentMs[i + 1] - sentMs[i];
        QVERIFY2(gap >= pauses[i] && gap < pauses[i] + 500,
                 qPrintable(QStringLiteral("gap %1: %2 ms, pause %3 ms").arg(i).arg(gap).arg(pauses[i])));
    }
}

void TestBLWin::updateRefusals_data() {
    QTest::addColumn<QByteArray>("file"); // empty: nothing loaded
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QByteArray>>("frames");
    const QByteArray app(1000, '\x02');
    QTest::newRow("nothing loaded") << QByteArray() << LoadFirst << QList<QByteArray>{};
    // One byte of difference between the stored and the real size is enough for a refusal. The
    // check comes after the two enter frames but before the erase, so the driver keeps its flash.
    // A file without an information block takes the same path.
    QTest::newRow("stored size differs")
        << releaseFile(170, app, {}, programInfo(1001, AppWord, AppVersion, 0, 0, 0)) << SizeMismatch
        << QList<QByteArray>{CMDEnterBL(), CMDEnterBL()};
    QTest::newRow("no program information")
        << releaseFile(170, app, {}, {}) << SizeMismatch << QList<QByteArray>{CMDEnterBL(), CMDEnterBL()};
}

void TestBLWin::updateRefusals() {
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QList<QByteArray>, frames);
    tool->setDrivers(SimModel::TX1, 1, true);
    open(170);
    if (!file.isEmpty()) QVERIFY(load(file));
    prompts->asked.clear();
    press("btnFirmwareUpdate");
    // Compared directly after the press: a refusal happens within it, without a worker and without
    // any waiting.
    QCOMPARE(prompts->texts(), QStringList{text});
    QCOMPARE(tool->hostFrames(), frames);
    QVERIFY(button("btnFirmwareUpdate")->isEnabled());
    QCOMPARE(button("btnFirmwareUpdate")->text(), QStringLiteral("Firmware update"));
    QVERIFY(combo()->isEnabled());
    QCOMPARE(progress()->value(), 0);
    QVERIFY(!rig->dlg->findChild<ThreadDownLoadFlash*>());
}

void TestBLWin::transferFailure_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("where"); // "erase", "info" or "block"
    QTest::addColumn<int>("block");
    QTest::addColumn<QString>("text");
    // Whether the driver can take a new download at once. One whose answer to a block's
    // information frame was lost still waits for that block's bytes.
    QTest::addColumn<bool>("retry");
    // The fault travels as an int because the data table needs a type that Qt Test already knows,
    // and is turned back in the case. Blocks are counted from 0 in the table and from 1 in the
    // message, so block 1 appears as "block 2 of 4". The erase belongs to no block, hence -1.
    QTest::newRow("erase not acknowledged")
        << int(SimFault::WrongFirstByte) << "erase" << -1
        << "Firmware update failed: the driver did not acknowledge erasing its flash." + Advice << true;
    QTest::newRow("information of block 2 unanswered")
        << int(SimFault::Silent) << "info" << 1
        << "Firmware update failed at block 2 of 4: the driver did not acknowledge the block information." +
               Advice
        << false;
    QTest::newRow("block 3 answered with garbage")
        << int(SimFault::Garbage) << "block" << 2
        << "Firmware update failed at block 3 of 4: the driver did not acknowledge the block." + Advice
        << true;
    QTest::newRow("last block refused")
        << int(SimFault::WrongFirstByte) << "block" << 3
        << "Firmware update failed at block 4 of 4: the driver did not acknowledge the block." + Advice
        << true;
}

void TestBLWin::transferFailure() {
    QFETCH(int, fault);
    QFETCH(QString, where);
    QFETCH(int, block);
    QFETCH(QString, text);
    QFETCH(bool, retry);
    // 1800 bytes are three full blocks and one of 264. The blocks must differ, since the fault
    // strikes the first frame equal to the chosen one and would otherwise hit an earlier block.
    const QByteArray image = pattern(1800); // four blocks, each different
    QByteArray failing = CMDEraseFlash();
    // Block 1 gives index 3: the erase, the information and data of block 0, then the information
    // of block 1.
    if (where == QLatin1String("info"))
        failing = transferFrames(image).at(1 + 2 * block);
    else if (where == QLatin1String("block"))
        failing = image.mid(512 * block, 512);
    QVERIFY(downloadStruck(image, failing, SimFault(fault)));

    QCOMPARE(prompts->texts(), QStringList{text});
    QCOMPARE(progress()->value(), 0);
    QCOMPARE(button("btnFirmwareUpdate")->text(), QStringLiteral("Firmware update"));
    QVERIFY(!combo()->isEnabled());
    // Nothing was sent after the exchange that failed.
    QCOMPARE(tool->hostFrames().last(), failing);
    // A transfer frame without a proper acknowledgement ends the download without being repeated.
    QCOMPARE(tool->hostFrames().count(failing), 1);
    // The worker remains a child of the dialog after a failure, but its thread must have ended
    // before the button is usable again.
    QVERIFY(rig->dlg->findChild<ThreadDownLoadFlash*>()->isFinished());

    // The button is usable again, and the next attempt goes through.
    if (!retry) return;
    // The fault was armed for one match and is used up, so this attempt runs undisturbed and shows
    // that the dialog and the driver both start afresh with the enter frames and the erase.
    prompts->asked.clear();
    press("btnFirmwareUpdate");
    QVERIFY(updateEnded());
    QCOMPARE(prompts->texts(), QStringList{Updated});
    QCOMPARE(tool->driver(0).flash, image);
}

void TestBLWin::blockAcknowledgementLateOrSplit_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("text");
    // A block waits 300 polls for its acknowledgement, 300 ms with the polls of 1 ms the test
    // sets. A busy machine only lengthens that wait, so the answer 100 ms late is always in
    // time; the one 1500 ms late would need every poll five times too slow to be caught.
    QTest::newRow("block 2 acknowledged 100 ms late") << int(SimFault::Late) << 100 << Updated;
    QTest::newRow("block 2 acknowledged 1500 ms late")
        << int(SimFault::Late) << 1500
        << "Firmware update failed at block 2 of 4: the driver did not acknowledge the block." + Advice;
    // The acknowledgement is one byte: in pieces it is still the whole answer.
    QTest::newRow("block 2 acknowledged in pieces") << int(SimFault::Split) << 100 << Updated;
}

// The acknowledgement of a block late, or in pieces: taken when it comes within the block's wait;
// after it the download fails at that block, the late answer is discarded, and the next download
// goes through.
void TestBLWin::blockAcknowledgementLateOrSplit() {
    QFETCH(int, fault);
    QFETCH(int, delayMs);
    QFETCH(QString, text);
    const QByteArray image = pattern(1800); // four blocks, each different
    const QByteArray block = image.mid(512, 512);
    // Changes the poll interval alone and keeps the other pauses as they are. It has to happen
    // before the download starts, so that the wait for the block already uses it.
    Timing shortPolls = timing();
    shortPolls.pollMs = 1;
    setTiming(shortPolls);
    QVERIFY(downloadStruck(image, block, SimFault(fault), delayMs));
    QCOMPARE(prompts->texts(), QStringList{text});
    QCOMPARE(tool->hostFrames().count(block), 1);
    if (text == Updated) {
        // Each frame once, in order, after the two enter frames.
        const QList<QByteArray> transfer =
            QList<QByteArray>{CMDEnterBL(), CMDEnterBL()} + transferFrames(image);
        // Just the leading part is compared, as the frames with the firmware information follow
        // the transfer.
        QCOMPARE(tool->hostFrames().mid(0, transfer.size()), transfer);
        QCOMPARE(tool->driver(0).flash, image);
        return;
    }
    QCOMPARE(progress()->value(), 0);
    QCOMPARE(tool->hostFrames().last(), block);
    // The next download has to begin with the stale answer already in the input. That is the
    // situation in which it could be mistaken for an acknowledgement, so pressing earlier would
    // leave the discarding untested.
    QTRY_VERIFY(!tool->inputOnTheWay("ttyUSB0")); // the late answer has landed
    prompts->asked.clear();
    press("btnFirmwareUpdate");
    QVERIFY(updateEnded());
    QCOMPARE(prompts->texts(), QStringList{Updated});
    QCOMPARE(tool->driver(0).flash, image);
}

void TestBLWin::informationFailure_data() {
    QTest::addColumn<int>("model");
    // The index counts within informationFrames(), so 0 means the boot flag on the 170 but the
    // image size on the 166, which has no flag frame.
    QTest::addColumn<int>("record"); // which information frame fails, from 0
    QTest::newRow("170, boot flag") << 170 << 0;
    QTest::newRow("170, image size") << 170 << 1;
    QTest::newRow("170, information word") << 170 << 2;
    QTest::newRow("170, version") << 170 << 3;
    QTest::newRow("166, image size") << 166 << 0;
}

void TestBLWin::informationFailure() {
    QFETCH(int, model);
    QFETCH(int, record);
    const QByteArray app = pattern(700);
    const QList<QByteArray> information = informationFrames(model, false, 700, AppWord, AppVersion);
    const QByteArray failing = information.at(record);
    tool->setDrivers(SimModel::TX1, 1, true);
    tool->injectFault(SimFault::WrongFirstByte, 1, [failing](const QByteArray& f) { return f == failing; });
    open(model);
    QVERIFY(load(release(model, app, {})));
    const int first = tool->hostFrames().size();
    prompts->asked.clear();
    press("btnFirmwareUpdate");
    QVERIFY(updateEnded());
    QCOMPARE(prompts->texts(), QStringList{InfoFailed});
    // The transfer is complete and the information stops with the failing record: for record 1 on
    // the 170 that is the boot flag and the size, without the word and the version.
    QCOMPARE(framesFrom(first), QList<QByteArray>({CMDEnterBL(), CMDEnterBL()}) + transferFrames(app) +
                                    information.mid(0, record + 1));
    QCOMPARE(button("btnFirmwareUpdate")->text(), QStringLiteral("Firmware update"));
    // All blocks were accepted, so the bar stays at 98. A failure during the transfer sets it back
    // to 0 instead.
    QCOMPARE(progress()->value(), 98);
}

void TestBLWin::unplugMidDownload() {
    const QByteArray image = pattern(5000);
    // The fourth of ten blocks, so the tool disappears with part of the image sent and much of it
    // still to come.
    const QByteArray unplugging = image.mid(3 * 512, 512);
    tool->setDrivers(SimModel::TX1, 1, true);
    tool->injectFault(SimFault::Unplug, 1, [unplugging](const QByteArray& f) { return f == unplugging; });
    // The dialog closes when the watcher reports the port as gone; a failed exchange alone would
    // leave it open with a message.
    port->StartScanSerialDetect();
    open(170);
    QVERIFY(load(release(170, image, {})));
    QSignalSpy finished(rig->dlg.get(), &QDialog::finished);
    press("btnFirmwareUpdate");
    QTRY_VERIFY_WITH_TIMEOUT(!rig->dlg->isVisible(), 10000);
    QCOMPARE(finished.count(), 1);
    QVERIFY(rig->dlg->findChild<ThreadDownLoadFlash*>()->isFinished());
    QCOMPARE(tool->hostFrames().last(), unplugging);
    // Just the success message is ruled out, so the case does not depend on whether a failure is
    // still reported while the dialog closes.
    QVERIFY(!prompts->texts().contains(Updated));
}

void TestBLWin::stopMidDownload_data() {
    QTest::addColumn<bool>("destroy");
    QTest::newRow("closed by the user") << false;
    QTest::newRow("destroyed by the window that made it") << true;
}

void TestBLWin::stopMidDownload() {
    QFETCH(bool, destroy);
    const QByteArray image = pattern(8000);
    tool->setDrivers(SimModel::TX1, 1, true);
    open(170);
    QVERIFY(load(release(170, image, {})));
    prompts->asked.clear();
    // A QPointer turns null when its object is deleted, so it can tell after the dialog's
    // destruction that the worker is gone too.
    QPointer<ThreadDownLoadFlash> worker;
    bool stopping = false;
    connect(progress(), &QProgressBar::valueChanged, this, [&](int v) {
        // 8000 bytes make 16 blocks, so the fourth brings the bar to 24 and the fifth to 98 * 5 /
        // 16 = 30.6, shown as 31: the stop falls after five blocks. The flag keeps later values
        // from starting it a second time.
        if (v < 30 || stopping) return;
        stopping = true;
        worker = rig->dlg->findChild<ThreadDownLoadFlash*>();
        if (destroy) {
            // Deferred to the event loop because this code runs inside a signal of the progress
            // bar, a child of the dialog. Destroying the dialog here would delete the sender while
            // it is still emitting.
            QTimer::singleShot(0, this, [&] { rig->dlg.reset(); });
        } else {
            rig->dlg->close();
            QVERIFY(worker->isFinished()); // stopped before close() returned
        }
    });
    press("btnFirmwareUpdate");
    QTRY_VERIFY(destroy ? !rig->dlg : !rig->dlg->isVisible());
    // The worker, the only sender of a download, has ended (a thread is deleted only once it
    // has), and no operation of the dialog is under way: nothing more goes out.
    QVERIFY(destroy ? worker.isNull() : worker->isFinished());
    if (!destroy) QCOMPARE(operationsUnderWay(), 0);
    // Nor do the calls still queued in the event loop send anything. (A frame sent now cannot
    // show the order: the tool would take it for the rest of the block it was told to expect.)
    const QList<QByteArray> atStop = tool->hostFrames();
    // Delivers what the worker had queued before it ended. Comparing the frames before and after
    // shows that none of these calls writes to the port.
    QCoreApplication::processEvents();
    QCOMPARE(tool->hostFrames(), atStop);
    // Proves that the stop really came in the middle: had the whole image arrived, the checks
    // above would say nothing about an interrupted download.
    QVERIFY(tool->driver(0).flash.size() < image.size());
    QVERIFY(prompts->asked.isEmpty());
    if (!destroy) {
        // Closing hides the dialog without destroying it, so its form must be back in its starting
        // state for when it is shown again.
        QCOMPARE(progress()->value(), 0);
        QVERIFY(button("btnFirmwareUpdate")->isEnabled());
        QCOMPARE(button("btnFirmwareUpdate")->text(), QStringLiteral("Firmware update"));
    }
}

// Supplies a main() that creates the application object and runs the slots of the class. The moc
// file has to be included after it because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestBLWin)
#include "tst_blwin.moc"
