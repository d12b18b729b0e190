/*
 * Encodes and decodes the card number in the SLE4442 and Mifare layouts the header describes,
 * counting lengths in GBK bytes.
 */
#include "card_layout.h"

#include "core/text_format.h"

namespace hy::cardlayout {

namespace {

constexpr int mifareBlockSize = 16;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

QByteArray sle4442Field(const QString &number)
{
    return gbk::encode(number) + QByteArrayLiteral("F:");
}

QByteArray sle4442LengthHex(int fieldLength)
{
    // Writes the decimal length padded to two digits: 10 gives "10", 9 gives "09".
    return QByteArray::number(fieldLength).rightJustified(2, '0');
}

QString sle4442Number(const QByteArray &field)
{
    const qsizetype end = field.indexOf(QByteArrayLiteral("F:"));
    return end < 0 ? QString() : gbk::decode(field.left(end));
}

QByteArray mifareBlock(const QString &number)
{
    const QByteArray text = gbk::encode(number);
    // Worked: "12345678" becomes "08", the 8 digits and 6 zero bytes, 16 bytes in all; a longer
    // number loses its tail to truncate.
    QByteArray block = QByteArray::number(text.size()).rightJustified(2, '0') + text;
    block.truncate(mifareBlockSize);
    return block.leftJustified(mifareBlockSize, '\0');
}

std::optional<QString> mifareNumber(const QByteArray &block)
{
    if (block.size() < 2 || !isDigit(block.at(0)) || !isDigit(block.at(1)))
        return std::nullopt;
    // Worked: leading bytes "08" give n = 8, and bytes 2 to 9 are decoded as the number.
    const int n = (block.at(0) - '0') * 10 + (block.at(1) - '0');
    if (n == 0 || n > mifareMaxNumber || block.size() < 2 + n)
        return std::nullopt;
    return gbk::decode(block.mid(2, n));
}

} // namespace hy::cardlayout
