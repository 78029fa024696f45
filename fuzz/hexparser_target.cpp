#include "fuzzcheck.h"
#include "hexparser.h"
#include "targets.h"

#include <algorithm>

namespace {

bool operator==(const HexImages& a, const HexImages& b) {
    return a.app == b.app && a.bootloader == b.bootloader && a.info == b.info &&
           a.wrongChecksums == b.wrongChecksums && a.appWritten == b.appWritten &&
           a.bootloaderWritten == b.bootloaderWritten && a.infoWritten == b.infoWritten &&
           a.appStart == b.appStart && a.bootloaderStart == b.bootloaderStart;
}

bool same(const std::optional<HexImages>& a, const std::optional<HexImages>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

bool erasedFlash(const QByteArray& b) {
    return std::all_of(b.begin(), b.end(), [](char c) { return c == '\xFF'; });
}

// The longest tail a record can carry past its window: it starts on the window's last byte
// and holds 255 bytes.
constexpr int MaxTail = 254;

// Written stretches: non-empty, in order, apart from each other, and inside the image that
// begins `start` bytes into its window and is `length` bytes long.
void checkWritten(const QVector<HexSpan>& written, int start, int length) {
    int at = start;
    for (int i = 0; i < written.size(); ++i) {
        FUZZ_CHECK(written[i].start < written[i].end);
        FUZZ_CHECK(i == 0 ? written[i].start >= start : written[i].start > at);
        at = written[i].end;
    }
    FUZZ_CHECK(at <= start + length);
}

// What the loader promises of the images it returns, whatever the file held.
void checkImages(const HexImages& images, const HexLayout& layout) {
    FUZZ_CHECK(images.info.size() == HexInfoSize);

    // The bootloader image: at least one byte, and no more than its window plus a tail.
    FUZZ_CHECK(images.bootloader.size() > 0);
    FUZZ_CHECK(images.bootloader.size() <= HexBootloaderBufferSize + MaxTail);

    // The application: its untouched buffer (nothing fell in its window), or an image trimmed
    // within its window and a tail, which can never reach the buffer's length.
    const int window = int(layout.appLast - layout.appFirst + 1);
    if (images.app.size() == layout.appBufferSize) {
        FUZZ_CHECK(erasedFlash(images.app));
    } else {
        FUZZ_CHECK(images.app.size() > 0);
        FUZZ_CHECK(images.app.size() <= window + MaxTail);
    }
    FUZZ_CHECK(images.wrongChecksums >= 0);

    // A region holds an image exactly when records wrote into it, and they wrote inside it.
    if (images.hasBootloader())
        checkWritten(images.bootloaderWritten, images.bootloaderStart, images.bootloader.size());
    else
        FUZZ_CHECK(erasedFlash(images.bootloader));
    if (images.hasApp())
        checkWritten(images.appWritten, images.appStart, images.app.size());
    else
        FUZZ_CHECK(erasedFlash(images.app));
    checkWritten(images.infoWritten, 0, HexInfoSize);
}

// Editors' leftovers change nothing: a byte-order mark in front of the text, blanks behind
// each line.
void checkEditorLeftovers(const QByteArray& input, const HexLayout& layout,
                          const std::optional<HexImages>& images) {
    static const QByteArray Bom("\xEF\xBB\xBF");
    if (!input.startsWith(Bom)) FUZZ_CHECK(same(parseHexImages(Bom + input, layout), images));
    QByteArray blanks(input.constData(), input.size());
    blanks.replace("\n", " \t\n");
    FUZZ_CHECK(same(parseHexImages(blanks, layout), images));
}

} // namespace

void fuzzHexParser(const QByteArray& input) {
    const HexLayout* layouts[2] = {&HexLayout170, &HexLayout166};
    std::optional<HexImages> parsed[2];
    for (int i = 0; i < 2; ++i) {
        const HexLayout& layout = *layouts[i];
        const std::optional<HexImages>& images = parsed[i] = parseHexImages(input, layout);

        // Lines may end in LF or CR LF: a file of LF lines reads the same with CR LF.
        if (input.contains('\n') && !input.contains('\r')) {
            QByteArray crlf(input.constData(), input.size());
            crlf.replace("\n", "\r\n");
            FUZZ_CHECK(same(parseHexImages(crlf, layout), images));
        }

        checkEditorLeftovers(input, layout, images);
        if (!images) continue;
        checkImages(*images, layout);

        // Stable when re-parsed, and nothing after the end-of-file record is read: the file
        // followed by anything, here by itself once more, loads the same.
        const QByteArray twice = input + '\n' + input;
        FUZZ_CHECK(same(parseHexImages(twice, layout), images));
    }

    // The layouts differ only in the application window: both accept or refuse the same files,
    // and the bootloader image, the information block and the checksum count agree.
    const std::optional<HexImages>&a = parsed[0], &b = parsed[1];
    FUZZ_CHECK(a.has_value() == b.has_value());
    if (a) {
        FUZZ_CHECK(a->bootloader == b->bootloader);
        FUZZ_CHECK(a->info == b->info);
        FUZZ_CHECK(a->wrongChecksums == b->wrongChecksums);
    }
}
