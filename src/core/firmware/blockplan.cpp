/*
 * Cuts a firmware image into numbered blocks, sums their bytes and scales the progress.
 */
#include "blockplan.h"
#include "levels.h"

int flashBlockCount(int imageLength) {
    // Rounds up: 513 bytes make 1024 / 512 = 2 blocks.
    return (imageLength + FlashBlockSize - 1) / FlashBlockSize;
}

QByteArray flashBlock(const QByteArray& image, int n) {
    return image.mid(n * FlashBlockSize, FlashBlockSize);
}

quint16 flashBlockSum(const QByteArray& block) {
    quint16 sum = 0;
    for (char c : block)
        sum = quint16(sum + quint8(c));
    return sum;
}

int flashBlockProgress(int n, int count) {
    return roundHalfEven((n + 1) * 98, count);
}
