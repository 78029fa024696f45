#pragma once

#include <QByteArray>

// How an image is cut for the bootloader: blocks of 512 bytes, the last one holding the rest.
inline constexpr int FlashBlockSize = 512;

int flashBlockCount(int imageLength);
// Block `n` (from 0) of `image`.
QByteArray flashBlock(const QByteArray& image, int n);
// The sum of a block's bytes modulo 65536, as its information frame announces it.
quint16 flashBlockSum(const QByteArray& block);
// The progress after block `n` of `count`: (n + 1) x 98 / count, a half rounded to the even
// neighbour, so that the last block reports 98 and the firmware information the rest.
int flashBlockProgress(int n, int count);
