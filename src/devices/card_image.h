#pragma once

#include <QByteArray>
#include <QString>

// Card images of the simulated card readers.
//
// The card lying on a simulated reader is a file in the reader's folder; when
// the file is missing there is no card on the reader. Both formats are plain
// memory dumps without a header:
//
// "card.4442": an SLE4442 contact card, 260 bytes
//     0..255    main memory
//     256..258  programmable security code (3 bytes)
//     259       error counter: attempts left, 0 to 3; 0 = the card is locked;
//               any other value marks a damaged card
//
// "card.m1": a Mifare Classic 1K card, 1024 bytes: blocks 0 to 63 of 16 bytes
//     each, in order. Bytes 0..3 of block 0 are the serial number (little
//     endian). Block 4*s+3 is the trailer of sector s: key A (bytes 0..5),
//     access bits (6..9), key B (10..15).
namespace hy::cardimage {

inline constexpr int sle4442MemorySize = 256;
inline constexpr int sle4442CodeOffset = 256;
inline constexpr int sle4442CounterOffset = 259;
inline constexpr int sle4442ImageSize = 260;
inline constexpr int sle4442MaxAttempts = 3;

inline constexpr int mifareBlockSize = 16;
inline constexpr int mifareBlocks = 64;
inline constexpr int mifareImageSize = mifareBlockSize * mifareBlocks;

inline QString sle4442FileName()
{
    return QStringLiteral("card.4442");
}
inline QString mifareFileName()
{
    return QStringLiteral("card.m1");
}

// A fresh SLE4442 card: main memory erased (0xFF), the given security code
// and error counter (the factory code is FF FF FF).
QByteArray blankSle4442(const QByteArray &securityCode = QByteArray::fromHex("FFFFFF"),
                        int errorCounter = sle4442MaxAttempts);
// A fresh Mifare 1K card: data blocks zero, every sector trailer with `keyA`,
// the transport access bits and key B FF..FF.
QByteArray blankMifare(const QByteArray &keyA = QByteArray::fromHex("FFFFFFFFFFFF"), quint32 serial = 0x1A2B3C4D);

QByteArray sle4442Memory(const QByteArray &image, int address, int count);
QByteArray sle4442SecurityCode(const QByteArray &image);
int sle4442ErrorCounter(const QByteArray &image);
void setSle4442Memory(QByteArray &image, int address, const QByteArray &bytes);

QByteArray mifareBlock(const QByteArray &image, int block);
void setMifareBlock(QByteArray &image, int block, const QByteArray &data);
QByteArray mifareKeyA(const QByteArray &image, int sector);

// Lays a card on the simulated reader in `folder` (replacing the card of the
// same kind), reads the card lying there (empty when none), or takes it away.
bool placeSle4442(const QString &folder, const QByteArray &image);
bool placeMifare(const QString &folder, const QByteArray &image);
QByteArray sle4442OnReader(const QString &folder);
QByteArray mifareOnReader(const QString &folder);
void removeCards(const QString &folder);

// Reads a whole file, or writes one atomically (a reader never sees half a card).
QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);

// True when every character is a hex digit (keys and hex data handed to the readers).
bool isHex(const QByteArray &text);

} // namespace hy::cardimage
