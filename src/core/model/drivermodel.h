#pragma once

// The driver models, each with a window of its own: three channels (MainWin166), two channels
// (MainWin178DH) and one channel (MainWin170). Per-model data (profile keys, OTP sequences) is
// looked up by it.
enum class DriverModel { TX3, TX2, TX1 };
