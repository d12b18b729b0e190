/*
 * Builds, reads and edits SLE4442 and Mifare 1K card images held as plain byte arrays, using the
 * offsets declared in the header. It also moves those images to and from the card files in a
 * simulated reader's folder through readFile and writeFile.
 */
#include "card_image.h"

#include <cctype>

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace hy::cardimage {

namespace {

QString inFolder(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name);
}

} // namespace

QByteArray blankSle4442(const QByteArray &securityCode, int errorCounter)
{
    QByteArray image(sle4442ImageSize, '\xFF');
    // Cuts or pads the code with 0xFF to exactly 3 bytes, so fromHex("AB") is stored as AB FF FF.
    image.replace(sle4442CodeOffset, 3, securityCode.left(3).leftJustified(3, '\xFF'));
    image[sle4442CounterOffset] = static_cast<char>(errorCounter);
    return image;
}

QByteArray blankMifare(const QByteArray &keyA, quint32 serial)
{
    QByteArray image(mifareImageSize, '\0');
    QByteArray block0(mifareBlockSize, '\0');
    // Byte 4 is the XOR of the four serial bytes. The default 0x1A2B3C4D is stored as 4D 3C 2B 1A,
    // giving 0x40.
    quint8 bcc = 0;
    for (int i = 0; i < 4; ++i) {
        const auto b = static_cast<quint8>(serial >> (8 * i));
        block0[i] = static_cast<char>(b);
        bcc ^= b;
    }
    block0[4] = static_cast<char>(bcc);
    block0[5] = '\x08';
    block0[6] = '\x04';
    setMifareBlock(image, 0, block0);
    // Key A is cut or padded with 0xFF to 6 bytes. The same trailer goes into blocks 3, 7, … 63 of
    // all 16 sectors.
    const QByteArray trailer =
        keyA.left(6).leftJustified(6, '\xFF') + QByteArray::fromHex("FF078069") + QByteArray::fromHex("FFFFFFFFFFFF");
    for (int sector = 0; sector < mifareBlocks / 4; ++sector)
        setMifareBlock(image, sector * 4 + 3, trailer);
    return image;
}

QByteArray sle4442Memory(const QByteArray &image, int address, int count)
{
    return image.mid(address, count);
}

QByteArray sle4442SecurityCode(const QByteArray &image)
{
    return image.mid(sle4442CodeOffset, 3);
}

int sle4442ErrorCounter(const QByteArray &image)
{
    // Gives -1 when the image is too short to hold a counter, which is distinct from a locked
    // counter of 0.
    return image.size() > sle4442CounterOffset ? static_cast<quint8>(image.at(sle4442CounterOffset)) : -1;
}

void setSle4442Memory(QByteArray &image, int address, const QByteArray &bytes)
{
    image.replace(address, bytes.size(), bytes);
}

QByteArray mifareBlock(const QByteArray &image, int block)
{
    return image.mid(block * mifareBlockSize, mifareBlockSize);
}

void setMifareBlock(QByteArray &image, int block, const QByteArray &data)
{
    // Cuts or pads the data with zeros to 16 bytes, so an in-range block write never changes the
    // image size.
    image.replace(block * mifareBlockSize, mifareBlockSize,
                  data.left(mifareBlockSize).leftJustified(mifareBlockSize, '\0'));
}

QByteArray mifareKeyA(const QByteArray &image, int sector)
{
    return mifareBlock(image, sector * 4 + 3).left(6);
}

bool placeSle4442(const QString &folder, const QByteArray &image)
{
    return writeFile(inFolder(folder, sle4442FileName()), image);
}

bool placeMifare(const QString &folder, const QByteArray &image)
{
    return writeFile(inFolder(folder, mifareFileName()), image);
}

QByteArray sle4442OnReader(const QString &folder)
{
    return readFile(inFolder(folder, sle4442FileName()));
}

QByteArray mifareOnReader(const QString &folder)
{
    return readFile(inFolder(folder, mifareFileName()));
}

void removeCards(const QString &folder)
{
    // Removes both kinds of card, and a missing file is simply ignored.
    QFile::remove(inFolder(folder, sle4442FileName()));
    QFile::remove(inFolder(folder, mifareFileName()));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, which callers read as no card on the
    // reader.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    return f.commit();
}

bool isHex(const QByteArray &text)
{
    // Empty text counts as hex.
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

} // namespace hy::cardimage
