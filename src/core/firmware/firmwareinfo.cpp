/*
 * Reads one image's size, word and version from the program information block, at offsets picked
 * by the image's kind.
 */
#include "firmwareinfo.h"

namespace {

// Where the program information block keeps the fields of each image.
struct Fields {
    int size;
    int word;
    int version;
};

constexpr Fields fieldsOf(FlashKind kind) {
    return kind == FlashKind::Application ? Fields{72, 40, 32} : Fields{56, 8, 0};
}

int byteAt(const QByteArray& block, int offset) {
    // Through quint8, a byte of 0x80 or more stays positive.
    return offset >= 0 && offset < block.size() ? quint8(block.at(offset)) : 0xFF;
}

quint32 le32(const QByteArray& block, int offset) {
    quint32 v = 0;
    // Starts at the highest byte: 34 12 00 00 gives 0x1234.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint32(byteAt(block, offset + i));
    return v;
}

} // namespace

StoredImageInfo storedImageInfo(const QByteArray& programInfo, FlashKind kind) {
    const Fields f = fieldsOf(kind);
    return {le32(programInfo, f.size), le32(programInfo, f.word), quint8(byteAt(programInfo, f.version))};
}
