#pragma once

#include <QByteArray>
#include <QtGlobal>

// How the simulated devices read the bytes of a frame. Written here from the wire format itself,
// not taken from the program's frame code, so that a test against the simulated tool notices a
// program that gets the format wrong.
namespace simframe {

// The answers that say only whether a frame was taken.
inline const QByteArray Taken = QByteArray(1, '\1');
inline const QByteArray Refused = QByteArray(1, '\0');

// The checksum the last byte of a frame carries: the low eight bits of the sum of every byte
// before it.
quint8 checksum(const QByteArray& frame);

// Whether the last byte of `frame` is the checksum of the bytes before it.
bool intact(const QByteArray& frame);

// `count` bytes of `bytes` from `from` on, most significant first.
quint32 bigEndian(const QByteArray& bytes, int from, int count);

} // namespace simframe
