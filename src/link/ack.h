#pragma once

#include <QByteArray>
#include <optional>

// Readers of an acknowledgement: the bytes the tool sent back. Byte 0 is 1 on success; values
// follow from byte 1 on, most significant byte first. A reader that needs a byte the
// acknowledgement lacks gives nothing, so that a short answer counts as a failed read and never
// shows a made-up value.
namespace ack {

// True when the acknowledgement holds at least one byte and byte 0 is 1.
bool succeeded(const QByteArray& a);

// The byte at `pos`, 0 to 255.
std::optional<int> byteAt(const QByteArray& a, int pos);

// A one-byte value (byte 1).
std::optional<int> u8(const QByteArray& a);

// A 16-bit value: byte 1 x 256 + byte 2.
std::optional<int> u16(const QByteArray& a);

// A 32-bit value from bytes 1 to 4.
std::optional<quint32> u32(const QByteArray& a);

// A signed byte (byte 1): 128 to 255 stand for -128 to -1.
std::optional<int> s8(const QByteArray& a);

} // namespace ack
