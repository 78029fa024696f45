/*
 * Builds the request frames as byte arrays and works out from a finished frame how long its answer
 * will be. A frame holds the start byte, its total length with the checksum counted in, a command,
 * any payload and a one-byte sum. The named builders end in frame(), many by way of the shared
 * parameter builders, and frame() adds the checksum. Values are not range-checked but cut to the
 * bytes they have. The length is written by hand in each builder, so it has to change with the
 * number of bytes.
 */
#include "frames.h"

namespace frames {

namespace {
// A frame from its bytes before the checksum; the checksum is appended.
QByteArray frame(std::initializer_list<int> bytes) {
    QByteArray f;
    f.reserve(int(bytes.size()) + 1);
    for (int b : bytes)
        f.append(char(quint8(b)));
    // Makes room for the checksum, which sealed() writes over the last byte.
    f.append('\0');
    return sealed(f);
}

// 300 splits into 1 and 44, since 1 x 256 + 44 = 300; the masks drop whatever lies above 16 bits.
int high(int v) { return (v >> 8) & 0xFF; }
int low(int v) { return v & 0xFF; }
} // namespace

// Adds up all bytes but the last, modulo 256: 200 and 100 before the last byte give 300 - 256 =
// 44. An empty or one-byte frame gives 0.
quint8 checksum(const QByteArray& f) {
    quint8 sum = 0;
    for (int i = 0; i + 1 < f.size(); ++i)
        sum = quint8(sum + quint8(f.at(i)));
    return sum;
}

// Overwrites the last byte, so the caller has to leave a place for the checksum; an empty array
// comes back unchanged.
QByteArray sealed(QByteArray f) {
    if (!f.isEmpty())
        f[f.size() - 1] = char(checksum(f));
    return f;
}

// -3 goes out as 253, the two's complement byte that ack::s8() turns back into -3.
quint8 signedByte(int value) { return quint8(value & 0xFF); }

// Counts the value bytes in the answer to a read. A parameter with a wider value must be listed
// here, or answerLength() expects just one byte for it.
int valueWidth(quint8 param) {
    switch (param) {
    case ParamDmxAddress:
    case ParamOutputCurrent:
    case ParamOtp:
    case ParamProductIndex:
        return 2;
    case ParamOperatingTime:
        return 4;
    default:
        return 1;
    }
}

// Gives the status byte plus the value for a well-formed read, and 1 for any other frame: a read
// of ParamOperatingTime gives 1 + 4 = 5. Byte 4 tells a read from a seven-byte write, as
// readParameter() adds ReadAccess to the channel there; a write's channel therefore has to stay
// below ReadAccess.
int answerLength(const QByteArray& f) {
    const bool read = f.size() == 7 && quint8(f.at(0)) == StartByte && quint8(f.at(1)) == 7 &&
                      quint8(f.at(2)) == CmdParameter && quint8(f.at(4)) >= ReadAccess &&
                      checksum(f) == quint8(f.at(6));
    return read ? 1 + valueWidth(quint8(f.at(3))) : 1;
}

bool writesParameter(const QByteArray& f) {
    return f.size() >= 7 && quint8(f.at(0)) == StartByte && quint8(f.at(2)) == CmdParameter && answerLength(f) == 1;
}

QByteArray readParameter(quint8 param, int channel, int index) {
    return frame({StartByte, 7, CmdParameter, param, ReadAccess + channel, index});
}
QByteArray writeByte(quint8 param, int channel, int value) {
    return frame({StartByte, 7, CmdParameter, param, channel, value});
}
QByteArray writeStepByte(quint8 param, int step, int value) {
    return frame({StartByte, 8, CmdParameter, param, 0, step, value});
}
QByteArray write16(quint8 param, int channel, int value) {
    return frame({StartByte, 8, CmdParameter, param, channel, high(value), low(value)});
}
QByteArray write32(quint8 param, int channel, quint32 v) {
    // 3661 goes out as 0, 0, 14, 77, since 14 x 256 + 77 = 3661: the byte order that ack::u32()
    // reads.
    return frame({StartByte, 10, CmdParameter, param, channel, int(v >> 24), int(v >> 16) & 0xFF,
                  int(v >> 8) & 0xFF, int(v) & 0xFF});
}

QByteArray CMDCheckTool() { return frame({StartByte, 5, CmdToolCheck, 3}); }
QByteArray CMDReadProductIndex() { return readParameter(ParamProductIndex); }
QByteArray CMDCheckBootloaderMode() { return frame({StartByte, 4, CmdBlModeCheck}); }

QByteArray CMDReadChannelState() { return readParameter(ParamChannelState); }
QByteArray CMDWriteChannelState(int mask) { return writeByte(ParamChannelState, 0, mask); }
QByteArray CMDReadAddrMode() { return readParameter(ParamAddressMode); }
QByteArray CMDWriteAddrMode(int mode) { return writeByte(ParamAddressMode, 0, mode); }
QByteArray CMDReadPowerOnLevel(int ch) { return readParameter(ParamPowerOnLevel, ch); }
QByteArray CMDWritePowerOnLevel(int ch, int level) { return writeByte(ParamPowerOnLevel, ch, level); }
QByteArray CMDReadDMXAddr(int ch) { return readParameter(ParamDmxAddress, ch); }
QByteArray CMDWriteAddr(int ch, int address) { return write16(ParamDmxAddress, ch, address); }
QByteArray CMDReadCurrentProgramming(int ch) { return readParameter(ParamOutputCurrent, ch); }
QByteArray CMDCurrentProgramming(int ch, int mA) { return write16(ParamOutputCurrent, ch, mA); }
QByteArray CMDReadOTP() { return readParameter(ParamOtp); }
QByteArray CMDWriteOTP(int point, int temperature) {
    return frame({StartByte, 9, CmdParameter, ParamOtp, 0, point, high(temperature), low(temperature)});
}
QByteArray CMDReadNTCType() { return readParameter(ParamNtcType); }
QByteArray CMDWriteNTCType(int type) { return writeByte(ParamNtcType, 0, type); }
QByteArray CMDReadFwVersion() { return readParameter(ParamFirmwareVersion); }
QByteArray CMDToolDimming(int level) { return frame({StartByte, 7, CmdTool, level, 0, 8}); }

QByteArray CMDCLOEnable(bool on) { return writeByte(ParamCloSwitch, 0, on ? 1 : 0); }
QByteArray CMDReadCLOState() { return readParameter(ParamCloSwitch); }
QByteArray CMDReadCLOTimeStep(int step) { return readParameter(ParamCloTimeStep, 0, step); }
QByteArray CMDReadCLOLevelStep(int step) { return readParameter(ParamCloLevelStep, 0, step); }
QByteArray CMDWriteCLO(quint8 param, int step, int value) { return writeStepByte(param, step, value); }
// The counter's number travels in the channel's place, not as the index.
QByteArray CMDReadCLOCurrentTime(int counter) { return readParameter(ParamOperatingTime, counter); }
QByteArray CMDWriteCLOCurrenTime(int counter, quint32 s) { return write32(ParamOperatingTime, counter, s); }
QByteArray CMDReadSTDEnable() { return readParameter(ParamStdSwitch); }
QByteArray CMDSTDEnable(bool on) { return writeByte(ParamStdSwitch, 0, on ? 1 : 0); }
QByteArray CMDReadSTDMode() { return readParameter(ParamStdMode); }
QByteArray CMDSTDMode(int mode) { return writeByte(ParamStdMode, 0, mode); }
QByteArray CMDReadSTDMidnightShift() { return readParameter(ParamStdMidnightShift); }
QByteArray CMDWriteMid(int shift) { return writeByte(ParamStdMidnightShift, 0, signedByte(shift)); }
QByteArray CMDReadSTDTimeStep(int step) { return readParameter(ParamStdTimeStep, 0, step); }
QByteArray CMDReadSTDPercent(int step) { return readParameter(ParamStdLevelStep, 0, step); }
QByteArray CMDReadSTDFadeTime(int step) { return readParameter(ParamStdFadeTime, 0, step); }
QByteArray CMDWriteSTDTime(int step, int v) { return writeStepByte(ParamStdTimeStep, step, v); }
QByteArray CMDWriteSTDLevel(int step, int v) { return writeStepByte(ParamStdLevelStep, step, v); }
QByteArray CMDWriteSTDFadeTime(int step, int v) { return writeStepByte(ParamStdFadeTime, step, v); }

QByteArray CMDEnterBLApp() { return frame({StartByte, 7, CmdTool, 0, 1, 0}); }
QByteArray CMDCheckMCUMode() { return CMDCheckBootloaderMode(); }
QByteArray CMDEnterBL() { return frame({StartByte, 4, CmdBlEnter}); }
QByteArray CMDExit() { return frame({StartByte, 4, CmdBlExit}); }
QByteArray CMDEraseFlash() { return frame({StartByte, 5, CmdBlErase, 5}); }
// Announces the block that goes out next without an envelope, so length and sum have to be those
// of that very block.
QByteArray CMDDownlaodInfo(int length, quint16 sum) {
    return frame({StartByte, 9, CmdBlBlockInfo, 5, high(length), low(length), high(sum), low(sum)});
}
QByteArray CMDBootFlag(bool bootloaderImage) {
    return bootloaderImage ? frame({StartByte, 6, CmdBlInfoRecord, 133, 11})
                           : frame({StartByte, 6, CmdBlInfoRecord, 69, 10});
}
QByteArray CMDWriteInfo(int record, quint32 v) {
    return frame({StartByte, 9, CmdBlInfoRecord, record, int(v >> 24), int(v >> 16) & 0xFF, int(v >> 8) & 0xFF,
                  int(v) & 0xFF});
}
// The version has one byte, so 257 would go out as 1.
QByteArray CMDVersion(int version) { return frame({StartByte, 6, CmdBlInfoRecord, 37, version}); }

} // namespace frames
