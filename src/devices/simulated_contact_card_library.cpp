/*
 * Simulates an SLE4442 contact card reader on top of a card image file in a folder, and reloads
 * the image from disk on every per-card call so that removing or replacing the file takes effect
 * at once. Per-card calls go through loadCard, then check the session flags m_open, m_typeSelected
 * and m_verified in that order. initComm opens a session and hands out a handle, initType selects
 * the card type, checkPass4442Hex allows writing, and exitComm or a failed load clears the flags.
 * The hex and raw entry points share readBytes and writeBytes and differ only in how they parse
 * arguments. Each overridden call is appended to m_journal.
 */
#include "simulated_contact_card_library.h"

#include "card_image.h"

#include <QDir>
#include <QFileInfo>

#include <cctype>

namespace hy {

namespace {

constexpr qint16 sle4442Type = 16;

} // namespace

SimulatedContactCardLibrary::SimulatedContactCardLibrary(QString folder) : m_folder(std::move(folder)) {}

QString SimulatedContactCardLibrary::cardPath() const
{
    return QDir(m_folder).filePath(cardimage::sle4442FileName());
}

bool SimulatedContactCardLibrary::readerAnswers(qint32 handle) const
{
    // The reader counts as present only while it is open, the handle is the one from the latest
    // initComm, and the folder still exists. The folder is checked on each call, so deleting it
    // behaves like unplugging the reader.
    return m_open && handle == m_handle && QFileInfo(m_folder).isDir();
}

qint16 SimulatedContactCardLibrary::loadCard(qint32 handle, QByteArray *image)
{
    if (!readerAnswers(handle))
        return NoReader;
    *image = cardimage::readFile(cardPath());
    // A missing or unreadable file gives an empty array and a truncated file a short one; both
    // count as no card. After this the card must be selected again with initType and the code
    // presented again before any write.
    if (image->size() != cardimage::sle4442ImageSize) {
        // The card was taken away: whatever was selected or verified is gone.
        m_typeSelected = false;
        m_verified = false;
        return NoCard;
    }
    return 0;
}

bool SimulatedContactCardLibrary::saveCard(const QByteArray &image) const
{
    return cardimage::writeFile(cardPath(), image);
}

bool SimulatedContactCardLibrary::inRange(qint16 address, qint16 count)
{
    // The qint16 operands are promoted to int, so address + count cannot wrap around. A count of 0
    // at the very end of memory is accepted.
    return address >= 0 && count >= 0 && address + count <= cardimage::sle4442MemorySize;
}

qint32 SimulatedContactCardLibrary::initComm(qint16 port)
{
    m_journal << QStringLiteral("initComm(%1)").arg(port);
    if (port <= 0 || !QFileInfo(m_folder).isDir())
        return NoReader;
    // The counter is shared by every instance, so a handle from an earlier session never matches a
    // later one. The first handle given out is 0x101.
    static qint32 nextHandle = 0x100;
    m_handle = ++nextHandle;
    m_open = true;
    // A new session starts with nothing selected or verified, even if the same card stays on the
    // reader.
    m_typeSelected = false;
    m_verified = false;
    return m_handle;
}

qint16 SimulatedContactCardLibrary::status(qint32 handle)
{
    m_journal << QStringLiteral("status");
    if (!readerAnswers(handle))
        return NoReader;
    // Reads the file directly instead of through loadCard, so a missing card here does not clear
    // the selection or the verification.
    return cardimage::readFile(cardPath()).size() == cardimage::sle4442ImageSize ? 0 : 1;
}

qint16 SimulatedContactCardLibrary::initType(qint32 handle, qint16 type)
{
    m_journal << QStringLiteral("initType(%1)").arg(type);
    // Both flags are cleared before any check, so a failing initType, including one for another
    // card type, leaves the card unselected and unverified.
    m_typeSelected = false;
    m_verified = false;
    QByteArray image;
    if (const qint16 r = loadCard(handle, &image))
        return r;
    if (type != sle4442Type)
        return WrongType;
    m_typeSelected = true;
    return 0;
}

qint16 SimulatedContactCardLibrary::checkPass4442Hex(qint32 handle, const QByteArray &key6hex)
{
    m_journal << QStringLiteral("checkPass4442Hex");
    QByteArray image;
    if (const qint16 r = loadCard(handle, &image))
        return r;
    if (!m_typeSelected)
        return WrongType;
    if (key6hex.size() != 6 || !cardimage::isHex(key6hex))
        return BadArgument;
    // A counter above the maximum means the counter byte is damaged; zero or below means the card
    // is locked. Neither case changes the image.
    int attempts = cardimage::sle4442ErrorCounter(image);
    if (attempts > cardimage::sle4442MaxAttempts) {
        m_verified = false;
        return Faulty;
    }
    if (attempts <= 0) {
        m_verified = false;
        return Locked;
    }
    // A correct code restores the counter to the maximum. Verification holds only if that write
    // reached the file.
    if (QByteArray::fromHex(key6hex) == cardimage::sle4442SecurityCode(image)) {
        image[cardimage::sle4442CounterOffset] = static_cast<char>(cardimage::sle4442MaxAttempts);
        m_verified = saveCard(image);
        return m_verified ? 0 : NoCard;
    }
    // Example: a counter of 3 and a wrong code leave 2 on the card; after three wrong codes in a
    // row, every check returns Locked.
    --attempts;
    image[cardimage::sle4442CounterOffset] = static_cast<char>(attempts);
    saveCard(image);
    m_verified = false;
    return WrongCode;
}

qint16 SimulatedContactCardLibrary::readCount4442(qint32 handle)
{
    m_journal << QStringLiteral("readCount4442");
    QByteArray image;
    if (const qint16 r = loadCard(handle, &image))
        return r;
    if (!m_typeSelected)
        return WrongType;
    const int attempts = cardimage::sle4442ErrorCounter(image);
    // Returns the attempts left, 0 when locked, or Faulty for a counter above the maximum.
    return attempts > cardimage::sle4442MaxAttempts ? qint16(Faulty) : static_cast<qint16>(attempts);
}

qint16 SimulatedContactCardLibrary::readHex(qint32 handle, qint16 address, qint16 count, QByteArray *hex)
{
    m_journal << QStringLiteral("readHex(%1,%2)").arg(address).arg(count);
    QByteArray bytes;
    const qint16 r = readBytes(handle, address, count, &bytes);
    if (r == 0)
        *hex = bytes.toHex().toUpper();
    return r;
}

qint16 SimulatedContactCardLibrary::read(qint32 handle, qint16 address, qint16 count, QByteArray *bytes)
{
    m_journal << QStringLiteral("read(%1,%2)").arg(address).arg(count);
    return readBytes(handle, address, count, bytes);
}

qint16 SimulatedContactCardLibrary::readBytes(qint32 handle, qint16 address, qint16 count, QByteArray *bytes)
{
    QByteArray image;
    if (const qint16 r = loadCard(handle, &image))
        return r;
    if (!m_typeSelected)
        return WrongType;
    if (!inRange(address, count))
        return BadArgument;
    *bytes = cardimage::sle4442Memory(image, address, count);
    return 0;
}

qint16 SimulatedContactCardLibrary::writeHex(qint32 handle, qint16 address, qint16 count, const QByteArray &hex)
{
    m_journal << QStringLiteral("writeHex(%1,%2)").arg(address).arg(count);
    // Only the first 2*count characters are used: count 2 with "A1B2C3" writes the bytes A1 B2.
    // The text is checked before the reader, so bad text gives BadArgument even when no reader
    // answers. A negative count makes left() return an empty array and is refused.
    const QByteArray digits = hex.left(2 * qMax<int>(count, 0));
    if (count < 0 || digits.size() != 2 * count || !cardimage::isHex(digits))
        return BadArgument;
    return writeBytes(handle, address, count, QByteArray::fromHex(digits));
}

qint16 SimulatedContactCardLibrary::write(qint32 handle, qint16 address, qint16 count, const QByteArray &bytes)
{
    m_journal << QStringLiteral("write(%1,%2)").arg(address).arg(count);
    // Bytes beyond count are dropped; fewer than count is refused.
    if (count < 0 || bytes.size() < count)
        return BadArgument;
    return writeBytes(handle, address, count, bytes.left(count));
}

qint16 SimulatedContactCardLibrary::writeBytes(qint32 handle, qint16 address, qint16 count, const QByteArray &bytes)
{
    QByteArray image;
    if (const qint16 r = loadCard(handle, &image))
        return r;
    if (!m_typeSelected)
        return WrongType;
    if (!inRange(address, count))
        return BadArgument;
    // Verification is checked after the range, so an out-of-range write without a code gives
    // BadArgument, not NotVerified.
    if (!m_verified)
        return NotVerified;
    cardimage::setSle4442Memory(image, address, bytes);
    // A failed save is reported as NoCard, the same as a card that was taken away.
    return saveCard(image) ? 0 : NoCard;
}

qint16 SimulatedContactCardLibrary::exitComm(qint32 handle)
{
    m_journal << QStringLiteral("exitComm");
    // Unlike readerAnswers, this check ignores the folder, so a session can still be closed after
    // the folder is gone.
    if (!m_open || handle != m_handle)
        return NoReader;
    m_open = false;
    m_typeSelected = false;
    m_verified = false;
    return 0;
}

} // namespace hy
