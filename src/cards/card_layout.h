#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// How the card number sits on the card.
//
// SLE4442 main memory:
//     33      length byte: L = number length + 2, its two decimal digits taken
//             as a hex byte (L = 12 is stored as 0x12)
//     35..    the number followed by "F:" (L bytes)
// Readers take 13 bytes from 35 and use the text before the first "F:", so at
// most 11 characters come back.
//
// Mifare 1K, sector 9, block 36 (16 bytes):
//     0-1     the number length n as two ASCII decimal digits ("08")
//     2..     the number (n at most 14)
//     rest    zero bytes
//
// Lengths count bytes of the GBK text (a Chinese character counts 2).
namespace hy::cardlayout {

inline constexpr int sle4442LengthAddress = 33;
inline constexpr int sle4442NumberAddress = 35;
inline constexpr int sle4442ReadLength = 13;
inline constexpr int sle4442MaxNumber = sle4442ReadLength - 2;
inline constexpr int mifareMaxNumber = 14;

// The number and its end mark as written from address 35.
QByteArray sle4442Field(const QString &number);
// The hex text of the length byte for a field of `fieldLength` bytes ("12").
QByteArray sle4442LengthHex(int fieldLength);
// The number in the bytes read from address 35: the text before the first
// "F:", empty when there is none.
QString sle4442Number(const QByteArray &field);

// Block 36 for `number`; a number longer than 14 bytes does not fit and is cut
// at the end of the block.
QByteArray mifareBlock(const QString &number);
// The number in block 36, or nothing when the block holds none (length not two
// decimal digits, 0, or more than 14).
std::optional<QString> mifareNumber(const QByteArray &block);

} // namespace hy::cardlayout
