#pragma once

#include <QByteArray>
#include <QtGlobal>

// The frame catalogue: every command frame the program sends, under its name.
//
// A frame is 250, its total length, a command byte, the arguments and a checksum (the low
// eight bits of the sum of all bytes before it). Values wider than a byte go most significant
// byte first; a signed byte goes in two's complement. Each builder fills the variable bytes of
// its template and computes the checksum last.
namespace frames {

constexpr quint8 StartByte = 250;

// Command byte families.
enum Command : quint8 {
    CmdParameter = 21,
    CmdTool = 10,
    CmdToolCheck = 254,
    CmdBlModeCheck = 1,
    CmdBlBlockInfo = 3,
    CmdBlExit = 4,
    CmdBlInfoRecord = 5,
    CmdBlErase = 6,
    CmdBlEnter = 7,
};

// Parameter numbers (byte 3 of a parameter access frame).
enum Param : quint8 {
    ParamAddressMode = 0,
    ParamDmxAddress = 1,
    ParamPowerOnLevel = 16,
    ParamCloSwitch = 22,
    ParamCloTimeStep = 23,
    ParamCloLevelStep = 24,
    ParamOperatingTime = 25,
    ParamStdSwitch = 26,
    ParamStdTimeStep = 27,
    ParamStdLevelStep = 28,
    ParamStdFadeTime = 29,
    ParamStdMidnightShift = 30,
    ParamStdMode = 31,
    ParamFirmwareVersion = 39,
    ParamChannelState = 40,
    ParamOutputCurrent = 41,
    ParamOtp = 44,
    ParamProductIndex = 54,
    ParamNtcType = 55,
};

constexpr quint8 ReadAccess = 16; // access byte of a read: 16 + channel number; of a write: the channel number

// Bytes of a parameter's value: in its write frame, and after byte 0 in the answer to its read
// (1, 2 or 4; the product index is two bytes read apart).
int valueWidth(quint8 param);

// How many bytes of the answer to `frame` its readers use: byte 0 and, for a parameter read,
// the value after it. Byte 0 alone for a write, a command, or a flash block (bare bytes that are
// not a frame of the catalogue).
int answerLength(const QByteArray& frame);

// Whether `frame` writes a parameter of the driver (the driver then stores it, and needs its
// settle time before it answers for the new value).
bool writesParameter(const QByteArray& frame);

// Checksum of a frame: the low eight bits of the sum of every byte but the last.
quint8 checksum(const QByteArray& frame);

// Sets the last byte of `frame` to its checksum and returns it.
QByteArray sealed(QByteArray frame);

// A signed value as the byte that carries it (two's complement).
quint8 signedByte(int value);

// Parameter access: a 7-byte read, and writes of one byte, a stepped byte, 16 and 32 bits.
QByteArray readParameter(quint8 param, int channel = 0, int index = 0);
QByteArray writeByte(quint8 param, int channel, int value);
QByteArray writeStepByte(quint8 param, int step, int value);
QByteArray write16(quint8 param, int channel, int value);
QByteArray write32(quint8 param, int channel, quint32 value);

// Detection.
QByteArray CMDCheckTool();
QByteArray CMDReadProductIndex();
QByteArray CMDCheckBootloaderMode();

// Model windows. `ch` is the channel number (0, 1, 2).
QByteArray CMDReadChannelState();
QByteArray CMDWriteChannelState(int mask);
QByteArray CMDReadAddrMode();
QByteArray CMDWriteAddrMode(int mode);
QByteArray CMDReadPowerOnLevel(int ch = 0);
QByteArray CMDWritePowerOnLevel(int ch, int level);
QByteArray CMDReadDMXAddr(int ch = 0);
QByteArray CMDWriteAddr(int ch, int address);
QByteArray CMDReadCurrentProgramming(int ch = 0);
QByteArray CMDCurrentProgramming(int ch, int milliamps);
QByteArray CMDReadOTP();
QByteArray CMDWriteOTP(int point, int temperature);
QByteArray CMDReadNTCType();
QByteArray CMDWriteNTCType(int type);
QByteArray CMDReadFwVersion();
QByteArray CMDToolDimming(int level);

// Add-on functions. Steps are numbered from 0.
QByteArray CMDCLOEnable(bool on);
QByteArray CMDReadCLOState();
QByteArray CMDReadCLOTimeStep(int step);
QByteArray CMDReadCLOLevelStep(int step);
QByteArray CMDWriteCLO(quint8 param, int step, int value);
QByteArray CMDReadCLOCurrentTime(int counter);
QByteArray CMDWriteCLOCurrenTime(int counter, quint32 seconds);
QByteArray CMDReadSTDEnable();
QByteArray CMDSTDEnable(bool on);
QByteArray CMDReadSTDMode();
QByteArray CMDSTDMode(int mode);
QByteArray CMDReadSTDMidnightShift();
QByteArray CMDWriteMid(int shiftMinutes);
QByteArray CMDReadSTDTimeStep(int step);
QByteArray CMDReadSTDPercent(int step);
QByteArray CMDReadSTDFadeTime(int step);
QByteArray CMDWriteSTDTime(int step, int value);
QByteArray CMDWriteSTDLevel(int step, int value);
QByteArray CMDWriteSTDFadeTime(int step, int value);

// Firmware update.
QByteArray CMDEnterBLApp();
QByteArray CMDCheckMCUMode();
QByteArray CMDEnterBL();
QByteArray CMDExit();
QByteArray CMDEraseFlash();
QByteArray CMDDownlaodInfo(int blockLength, quint16 blockSum);
QByteArray CMDBootFlag(bool bootloaderImage);
QByteArray CMDWriteInfo(int record, quint32 value);
QByteArray CMDVersion(int version);

// Information records of CMDWriteInfo.
constexpr int InfoRecordImageSize = 5;
constexpr int InfoRecordInfoWord = 21;

} // namespace frames
