/*
 * Simulates a Mifare contactless reader over a card image file, and reloads the file on every
 * per-card call so that deleting or replacing it acts like the card leaving or entering the field.
 * dcInit opens a session, and loadKeyHex stores keys in m_keys. card() selects the card,
 * authentication() opens one sector by comparing a loaded key with that sector's trailer, and
 * read() and write() act only inside the open sector. halt() parks the card until card() is called
 * with a mode other than 0; reset() or a lost card clears both the selection and the halt. Each
 * overridden call is logged in m_journal.
 */
#include "simulated_contactless_card_library.h"

#include "card_image.h"

#include <QDir>
#include <QFileInfo>

#include <cctype>

namespace hy {

namespace {

// There are four blocks per sector: block n lies in sector n / 4, and sector s has its trailer at
// block s*4+3.
constexpr int sectors = cardimage::mifareBlocks / 4;

int keySlot(qint16 mode, qint16 sector)
{
    // Example: mode 4, sector 2 gives slot 0x402. The mode sits above bit 8, so slots stay
    // distinct while sector is below 256.
    return (mode << 8) | sector;
}

} // namespace

SimulatedContactlessCardLibrary::SimulatedContactlessCardLibrary(QString folder) : m_folder(std::move(folder)) {}

QString SimulatedContactlessCardLibrary::cardPath() const
{
    return QDir(m_folder).filePath(cardimage::mifareFileName());
}

bool SimulatedContactlessCardLibrary::readerAnswers(qint32 handle) const
{
    return m_open && handle == m_handle && QFileInfo(m_folder).isDir();
}

void SimulatedContactlessCardLibrary::deselect()
{
    m_selected = false;
    // -1 matches no block's sector, so read and write return NotOpened until an authentication
    // succeeds.
    m_openSector = -1;
}

qint16 SimulatedContactlessCardLibrary::loadCard(qint32 handle, QByteArray *image)
{
    if (!readerAnswers(handle))
        return NoReader;
    *image = cardimage::readFile(cardPath());
    // This also clears the halt, so a card put back into the field answers card() in mode 0 again.
    if (image->size() != cardimage::mifareImageSize) {
        // The card left the field.
        deselect();
        m_halted = false;
        return NoCard;
    }
    return 0;
}

qint32 SimulatedContactlessCardLibrary::dcInit(qint16 port, qint32 baud)
{
    m_journal << QStringLiteral("dcInit(%1,%2)").arg(port).arg(baud);
    if (port <= 0 || baud <= 0 || !QFileInfo(m_folder).isDir())
        return NoReader;
    // The first handle is 0x201. Each dcInit takes a new one from this counter, which every
    // instance shares, so handles from earlier sessions stop working.
    static qint32 nextHandle = 0x200;
    m_handle = ++nextHandle;
    m_open = true;
    m_halted = false;
    deselect();
    return m_handle;
}

qint16 SimulatedContactlessCardLibrary::loadKeyHex(qint32 handle, qint16 mode, qint16 sector,
                                                   const QByteArray &key12hex)
{
    m_journal << QStringLiteral("loadKeyHex(%1,%2)").arg(mode).arg(sector);
    if (!readerAnswers(handle))
        return NoReader;
    // Loading a key needs only the reader, not a card. Loading the same mode and sector again
    // replaces the earlier key.
    if (mode < 0 || mode > 7 || sector < 0 || sector >= sectors || key12hex.size() != 12 || !cardimage::isHex(key12hex))
        return BadArgument;
    m_keys.insert(keySlot(mode, sector), QByteArray::fromHex(key12hex));
    return 0;
}

qint16 SimulatedContactlessCardLibrary::card(qint32 handle, qint16 mode, quint32 *serial)
{
    m_journal << QStringLiteral("card(%1)").arg(mode);
    QByteArray image;
    if (const qint16 r = loadCard(handle, &image))
        return r;
    // Mode 0 skips a halted card; any other mode wakes it.
    if (m_halted && mode == 0)
        return NoCard;
    m_halted = false;
    m_selected = true;
    m_openSector = -1;
    if (serial) {
        quint32 s = 0;
        // The first four image bytes form the serial, with byte 0 least significant: 01 02 03 04
        // gives 0x04030201.
        for (int i = 3; i >= 0; --i)
            s = (s << 8) | static_cast<quint8>(image.at(i));
        *serial = s;
    }
    return 0;
}

qint16 SimulatedContactlessCardLibrary::authentication(qint32 handle, qint16 mode, qint16 sector)
{
    m_journal << QStringLiteral("authentication(%1,%2)").arg(mode).arg(sector);
    QByteArray image;
    if (const qint16 r = loadCard(handle, &image))
        return r;
    if (!m_selected)
        return NoCard;
    if (mode < 0 || mode > 7 || sector < 0 || sector >= sectors)
        return BadArgument;
    const QByteArray trailer = cardimage::mifareBlock(image, sector * 4 + 3);
    // Key A is trailer bytes 0-5 and key B is bytes 10-15; modes 0-3 compare key A and modes 4-7
    // compare key B.
    const QByteArray cardKey = mode < 4 ? trailer.left(6) : trailer.mid(10, 6);
    const auto loaded = m_keys.constFind(keySlot(mode, sector));
    if (loaded == m_keys.constEnd() || *loaded != cardKey) {
        // A refused authentication leaves the card unselected.
        deselect();
        return AuthFailed;
    }
    // Opening a sector replaces any sector opened before, so only one sector is open at a time.
    m_openSector = sector;
    return 0;
}

qint16 SimulatedContactlessCardLibrary::read(qint32 handle, qint16 block, QByteArray *data)
{
    m_journal << QStringLiteral("read(%1)").arg(block);
    QByteArray image;
    if (const qint16 r = loadCard(handle, &image))
        return r;
    if (!m_selected)
        return NoCard;
    if (block < 0 || block >= cardimage::mifareBlocks)
        return BadArgument;
    // Example: block 9 lies in sector 2, so it can be read only after sector 2 has been
    // authenticated.
    if (block / 4 != m_openSector)
        return NotOpened;
    QByteArray bytes = cardimage::mifareBlock(image, block);
    // A trailer's key A reads as six zero bytes; the rest of the trailer comes back as stored.
    if (block % 4 == 3)
        bytes.replace(0, 6, QByteArray(6, '\0'));
    *data = bytes;
    return 0;
}

qint16 SimulatedContactlessCardLibrary::write(qint32 handle, qint16 block, const QByteArray &data)
{
    m_journal << QStringLiteral("write(%1)").arg(block);
    QByteArray image;
    if (const qint16 r = loadCard(handle, &image))
        return r;
    if (!m_selected)
        return NoCard;
    if (block < 0 || block >= cardimage::mifareBlocks || data.size() != cardimage::mifareBlockSize)
        return BadArgument;
    if (block / 4 != m_openSector)
        return NotOpened;
    // Checked after the sector, so writing block 0 without sector 0 open gives NotOpened. Writing
    // a trailer changes the keys that later authentications compare against.
    if (block == 0)
        return ReadOnly;
    cardimage::setMifareBlock(image, block, data);
    return cardimage::writeFile(cardPath(), image) ? 0 : NoCard;
}

qint16 SimulatedContactlessCardLibrary::halt(qint32 handle)
{
    m_journal << QStringLiteral("halt");
    QByteArray image;
    if (const qint16 r = loadCard(handle, &image))
        return r;
    if (!m_selected)
        return NoCard;
    deselect();
    // The halt outlasts this call: card() in mode 0 then returns NoCard until a mode other than 0
    // is used, the reader is reset, or the card leaves the field.
    m_halted = true;
    return 0;
}

qint16 SimulatedContactlessCardLibrary::beep(qint32 handle, quint16 duration)
{
    m_journal << QStringLiteral("beep(%1)").arg(duration);
    // Only the reader is checked; no card is needed.
    return readerAnswers(handle) ? 0 : NoReader;
}

qint16 SimulatedContactlessCardLibrary::reset(qint32 handle, quint16 duration)
{
    m_journal << QStringLiteral("reset(%1)").arg(duration);
    if (!readerAnswers(handle))
        return NoReader;
    deselect();
    m_halted = false;
    return 0;
}

qint16 SimulatedContactlessCardLibrary::exit(qint32 handle)
{
    m_journal << QStringLiteral("exit");
    if (!m_open || handle != m_handle)
        return NoReader;
    m_open = false;
    // The keys are dropped with the session. m_halted is left as it is, and the next dcInit clears
    // it.
    m_keys.clear();
    deselect();
    return 0;
}

} // namespace hy
