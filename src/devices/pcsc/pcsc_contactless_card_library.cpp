/*
 * Carries the contactless library calls for Mifare Classic 1K cards over class-FF commands on one
 * PcscCard. dcInit opens a reader and hands out a handle, and loadKeyHex stores keys locally.
 * card() connects, reads the serial and marks the card selected. authentication sends a stored key
 * to the reader and opens one sector, and read and write work only inside that sector. m_selected
 * and m_openSector hold this state, and deselect() clears both on failures, refused keys, halt and
 * reset, so card() and authentication must then be called again.
 */
#include "pcsc_contactless_card_library.h"

#include "devices/card_image.h"
#include "pcsc_contact_card_library.h"

namespace hy {

namespace {

constexpr int sectors = cardimage::mifareBlocks / 4;
constexpr int blockSize = cardimage::mifareBlockSize;

// Mode goes in the high byte and sector in the low one: mode 4, sector 3 gives 0x403. Callers
// check mode 0 to 7 and the sector range first.
int keySlot(qint16 mode, qint16 sector)
{
    return (mode << 8) | sector;
}

// P1 is always 0; command(0xCA, 0, {}, 0) gives FF CA 00 00 00.
QByteArray command(quint8 ins, quint8 p2, const QByteArray &data = {}, int le = -1)
{
    QByteArray apdu;
    apdu.append(char(0xFF)).append(char(ins)).append(char(0)).append(char(p2));
    if (!data.isEmpty())
        apdu.append(char(data.size())).append(data);
    if (le >= 0)
        apdu.append(char(le));
    return apdu;
}

} // namespace

PcscContactlessCardLibrary::PcscContactlessCardLibrary(QString readerPattern) : m_card(std::move(readerPattern)) {}

void PcscContactlessCardLibrary::deselect()
{
    m_selected = false;
    m_openSector = -1;
}

// Every failure other than NoReader, Transport included, is reported as NoCard.
qint16 PcscContactlessCardLibrary::failed(PcscCard::Failure failure)
{
    deselect();
    return failure == PcscCard::Failure::NoReader ? qint16(NoReader) : qint16(NoCard);
}

// Keys are cleared, so no key from an earlier session carries over. The baud rate must be positive
// but is otherwise unused. Handles count from 0x401 on a counter shared by all instances.
qint32 PcscContactlessCardLibrary::dcInit(qint16 port, qint32 baud)
{
    m_handle = 0;
    m_keys.clear();
    deselect();
    const int index = PcscContactCardLibrary::readerIndex(port);
    if (index < 0 || baud <= 0 || !m_card.open(index))
        return NoReader;
    static qint32 nextHandle = 0x400;
    m_handle = ++nextHandle;
    return m_handle;
}

// Only stores the key, so it works without a card; loading the same mode and sector again replaces
// the key.
qint16 PcscContactlessCardLibrary::loadKeyHex(qint32 handle, qint16 mode, qint16 sector, const QByteArray &key12hex)
{
    if (!opened(handle))
        return NoReader;
    if (mode < 0 || mode > 7 || sector < 0 || sector >= sectors || key12hex.size() != 12 || !cardimage::isHex(key12hex))
        return BadArgument;
    m_keys.insert(keySlot(mode, sector), QByteArray::fromHex(key12hex));
    return 0;
}

// Selection is dropped first, so a failed call leaves no sector open. The mode argument is
// ignored, and connect() resets any earlier connection.
qint16 PcscContactlessCardLibrary::card(qint32 handle, qint16, quint32 *serial)
{
    deselect();
    if (!opened(handle))
        return NoReader;
    if (m_card.presence() != PcscCard::Presence::Card)
        return m_card.presence() == PcscCard::Presence::NoReader ? qint16(NoReader) : qint16(NoCard);
    if (const PcscCard::Failure f = m_card.connect(); f != PcscCard::Failure::None)
        return failed(f);
    const PcscCard::Answer a = m_card.transmit(command(0xCA, 0, {}, 0));
    // Any answer that is not 90 00 with at least four bytes counts as no card, unless the reader
    // itself is gone.
    if (!a.ok() || a.data.size() < 4)
        return failed(a.failure == PcscCard::Failure::NoReader ? a.failure : PcscCard::Failure::NoCard);
    if (serial) {
        // The first four UID bytes are read lowest first: 12 34 56 78 gives 0x78563412.
        quint32 s = 0;
        for (int i = 3; i >= 0; --i)
            s = (s << 8) | static_cast<quint8>(a.data.at(i));
        *serial = s;
    }
    m_selected = true;
    return 0;
}

qint16 PcscContactlessCardLibrary::authentication(qint32 handle, qint16 mode, qint16 sector)
{
    if (!opened(handle))
        return NoReader;
    if (!m_selected || !m_card.connected())
        return NoCard;
    if (mode < 0 || mode > 7 || sector < 0 || sector >= sectors)
        return BadArgument;
    // The open sector is closed before anything is sent, so a failed authentication leaves no
    // block readable.
    m_openSector = -1;
    const auto key = m_keys.constFind(keySlot(mode, sector));
    if (key == m_keys.constEnd()) {
        deselect();
        return AuthFailed;
    }
    PcscCard::Answer a = m_card.transmit(command(0x82, 0, *key));
    if (a.failure != PcscCard::Failure::None)
        return failed(a.failure);
    if (a.ok()) {
        QByteArray block;
        // Authenticates the sector's first block (sector 2 is block 8) with key A (60) for modes 0
        // to 3 and key B (61) for modes 4 to 7, using reader key slot 0, where the load above put
        // the key.
        block.append(char(0x01)).append(char(0x00)).append(char(sector * 4)).append(char(mode < 4 ? 0x60 : 0x61));
        block.append(char(0x00));
        a = m_card.transmit(command(0x86, 0, block));
        if (a.failure != PcscCard::Failure::None)
            return failed(a.failure);
    }
    // A load-key refusal skips authentication and ends here too.
    if (!a.ok()) {
        // A refused key leaves the card unselected, as the chip does.
        deselect();
        return AuthFailed;
    }
    m_openSector = sector;
    return 0;
}

// Block / 4 must be the sector opened by authentication. A refused read gives NotOpened but keeps
// the selection.
qint16 PcscContactlessCardLibrary::read(qint32 handle, qint16 block, QByteArray *data)
{
    if (!opened(handle))
        return NoReader;
    if (!m_selected)
        return NoCard;
    if (block < 0 || block >= cardimage::mifareBlocks)
        return BadArgument;
    if (block / 4 != m_openSector)
        return NotOpened;
    const PcscCard::Answer a = m_card.transmit(command(0xB0, static_cast<quint8>(block), {}, blockSize));
    if (a.failure != PcscCard::Failure::None)
        return failed(a.failure);
    if (!a.ok() || a.data.size() != blockSize)
        return NotOpened;
    *data = a.data;
    return 0;
}

qint16 PcscContactlessCardLibrary::write(qint32 handle, qint16 block, const QByteArray &data)
{
    if (!opened(handle))
        return NoReader;
    if (!m_selected)
        return NoCard;
    if (block < 0 || block >= cardimage::mifareBlocks || data.size() != blockSize)
        return BadArgument;
    if (block / 4 != m_openSector)
        return NotOpened;
    // Block 0 is checked after the sector, so outside the open sector it gives NotOpened rather
    // than ReadOnly.
    if (block == 0)
        return ReadOnly;
    const PcscCard::Answer a = m_card.transmit(command(0xD6, static_cast<quint8>(block), data));
    if (a.failure != PcscCard::Failure::None)
        return failed(a.failure);
    return a.ok() ? qint16(0) : qint16(NotOpened);
}

qint16 PcscContactlessCardLibrary::halt(qint32 handle)
{
    if (!opened(handle))
        return NoReader;
    deselect();
    return 0;
}

qint16 PcscContactlessCardLibrary::beep(qint32 handle, quint16)
{
    return opened(handle) ? qint16(0) : qint16(NoReader);
}

// Unpowering the card ends the connection, so card() must connect again before anything else.
qint16 PcscContactlessCardLibrary::reset(qint32 handle, quint16)
{
    if (!opened(handle))
        return NoReader;
    deselect();
    m_card.disconnect(true);
    return 0;
}

// Loaded keys are cleared along with the handle.
qint16 PcscContactlessCardLibrary::exit(qint32 handle)
{
    if (!opened(handle))
        return NoReader;
    m_card.close();
    m_handle = 0;
    m_keys.clear();
    deselect();
    return 0;
}

} // namespace hy
