#pragma once

#include "hexparser.h"

#include <QByteArray>
#include <QString>
#include <QThread>

// Loads one HEX file in a thread of its own and reports once through sigReadResult. After a
// true result the caller takes the images; after a false one there is nothing to take. The
// images are written only by the loader's thread, before the result is emitted, and read by
// the caller only once the result has been delivered to it.
class HexFileLoader : public QThread {
    Q_OBJECT
public:
    HexFileLoader(QString FileAddr, const HexLayout& layout, QObject* parent);
    // Waits for the thread.
    ~HexFileLoader() override;

    // The results, once sigReadResult has been delivered.
    const QByteArray& FlashApp() const { return taken().app; }
    const QByteArray& FlashBL() const { return taken().bootloader; }
    const QByteArray& FlashData() const { return taken().info; }
    // Records loaded in spite of a wrong checksum.
    int wrongChecksums() const { return taken().wrongChecksums; }
    // Everything the parse found, the written stretches of each region included.
    const HexImages& result() const { return taken(); }
    // After a false result: the file was refused unread for its size.
    bool tooLarge() const;

    // Larger files are refused unread: a firmware file for a 64 KB flash is a few hundred KB.
    static constexpr qint64 MaxFileSize = 32 * 1024 * 1024;

signals:
    // True when the file was parsed to its end-of-file record.
    void sigReadResult(bool ok);

protected:
    void run() override;

private:
    void report(bool ok);
    const HexImages& taken() const;

    const QString fileAddr;
    const HexLayout layout;
    HexImages images;
    bool oversized = false;
};

// The loader of the single- and two-channel drivers (model code 170).
class ThreadReadHexFile : public HexFileLoader {
    Q_OBJECT
public:
    explicit ThreadReadHexFile(QString FileAddr, QObject* parent = nullptr)
        : HexFileLoader(std::move(FileAddr), HexLayout170, parent) {}
};

// The loader of the three-channel driver (model code 166).
class ThreadReadHexFile166 : public HexFileLoader {
    Q_OBJECT
public:
    explicit ThreadReadHexFile166(QString FileAddr, QObject* parent = nullptr)
        : HexFileLoader(std::move(FileAddr), HexLayout166, parent) {}
};
