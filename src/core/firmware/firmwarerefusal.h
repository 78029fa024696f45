#pragma once

#include "drivermodel.h"
#include "firmwareinfo.h"
#include "hexparser.h"

#include <QString>

// A firmware file as it would go to a driver of one model: the images laid out for the model and
// the image of the kind asked for.
struct FirmwareFile {
    HexImages images;
    QByteArray image; // the image that would be sent
};

// Why the HEX file at `path` cannot give a driver of `model` its `kind` image, as one sentence
// without its full stop (the command line's style: "fw.hex is not an Intel HEX file");
// empty when it can (and then `file`, if given, holds what was loaded). Everything a file can be
// refused for is here: it cannot be read or is too large, it is not Intel HEX, it holds no image
// of the kind, its application image does not start at the model's application window (a file
// laid out for another model), or the image's length differs from the size the file records for
// it. Pure file work: nothing is sent, so every front end asks before its first frame.
QString firmwareRefusal(const QString& path, DriverModel model, FlashKind kind, FirmwareFile* file = nullptr);

// The same with what kind of reason it is: a file laid out for another model is refused by one
// model and may serve another.
struct FirmwareCheck {
    enum Reason { Serves, Unreadable, TooLarge, NotHex, NoImage, OtherLayout, SizeDiffers } reason = Serves;
    QString text; // empty when it serves
};
FirmwareCheck checkFirmware(const QString& path, DriverModel model, FlashKind kind, FirmwareFile* file = nullptr);
