/*
 * Carries the contact-card library calls for SLE4442 cards over class-FF commands on one PcscCard.
 * Calls must come in order: initComm opens a reader and hands out a handle, initType connects,
 * checks the answer to reset and selects the card type, and checkPass4442Hex verifies the security
 * code. Reads need only the selected type, while writes also need the verified code. m_handle,
 * m_typeSelected and m_verified carry this state from call to call, and any transport failure
 * passed through failed() clears the last two, so initType and verification must be repeated.
 */
#include "pcsc_contact_card_library.h"

#include "devices/card_image.h"

#include <bit>

namespace hy {

namespace {

constexpr qint16 sle4442Type = 16;
constexpr int memorySize = 256;
constexpr int chunk = 128; // bytes per read or update command

// Lc and data follow only when data is non-empty, and Le only when le is 0 or more, so
// command(0xB0, 0, 0x80, {}, 128) gives FF B0 00 80 80. Lc and Le are single bytes, and the
// callers here send at most 128 bytes.
QByteArray command(quint8 ins, quint8 p1, quint8 p2, const QByteArray &data = {}, int le = -1)
{
    QByteArray apdu;
    apdu.append(char(0xFF)).append(char(ins)).append(char(p1)).append(char(p2));
    if (!data.isEmpty())
        apdu.append(char(data.size())).append(data);
    if (le >= 0)
        apdu.append(char(le));
    return apdu;
}

// Only the last four bytes of the answer to reset are compared; whatever comes before them may
// differ.
bool isSle4442(const QByteArray &atr)
{
    return atr.endsWith(QByteArray::fromHex("A2131091"));
}

} // namespace

PcscContactCardLibrary::PcscContactCardLibrary(QString readerPattern) : m_card(std::move(readerPattern)) {}

// Port 100 and port 0 both give index 0, ports 1 to 99 give themselves (port 3 gives 3), and
// negative ports or those above 100 give -1.
int PcscContactCardLibrary::readerIndex(qint16 port)
{
    if (port == usbPort)
        return 0;
    return port >= 0 && port < usbPort ? port : -1;
}

// Both flags are cleared, so after any failure the card must be typed and verified again. NoReader
// and NoCard pass through, and every other failure becomes Faulty.
qint16 PcscContactCardLibrary::failed(PcscCard::Failure failure)
{
    m_typeSelected = false;
    m_verified = false;
    switch (failure) {
    case PcscCard::Failure::NoReader:
        return NoReader;
    case PcscCard::Failure::NoCard:
        return NoCard;
    default:
        return Faulty;
    }
}

// The old handle and flags are dropped before opening, so a failed open leaves no earlier handle
// that opened() would still accept.
qint32 PcscContactCardLibrary::initComm(qint16 port)
{
    m_handle = 0;
    m_typeSelected = false;
    m_verified = false;
    const int index = readerIndex(port);
    if (index < 0 || !m_card.open(index))
        return NoReader;
    // The counter is shared by every instance, and the first successful open gets 0x301, so a
    // handle from an earlier open never matches a later one.
    static qint32 nextHandle = 0x300;
    m_handle = ++nextHandle;
    return m_handle;
}

// Presence is asked without connecting, so this call leaves type selection and verification as
// they are.
qint16 PcscContactCardLibrary::status(qint32 handle)
{
    if (!opened(handle))
        return NoReader;
    switch (m_card.presence()) {
    case PcscCard::Presence::Card:
        return 0;
    case PcscCard::Presence::NoCard:
        return 1;
    default:
        return NoReader;
    }
}

// The flags are cleared first, so even a failed call drops an earlier verification. connect()
// resets the card, and only type 16 with a fitting answer to reset gets the select command.
qint16 PcscContactCardLibrary::initType(qint32 handle, qint16 type)
{
    m_typeSelected = false;
    m_verified = false;
    if (!opened(handle))
        return NoReader;
    if (const PcscCard::Failure f = m_card.connect(); f != PcscCard::Failure::None)
        return failed(f);
    if (type != sle4442Type || !isSle4442(m_card.atr()))
        return WrongType;
    const PcscCard::Answer a = m_card.transmit(command(0xA4, 0, 0, QByteArray(1, char(0x06))));
    if (a.failure != PcscCard::Failure::None)
        return failed(a.failure);
    if (!a.ok())
        return WrongType;
    m_typeSelected = true;
    return 0;
}

// Gives 0 only for the current handle with a live connection and a selected type; callers return
// any nonzero result as their own.
qint16 PcscContactCardLibrary::selected(qint32 handle) const
{
    if (!opened(handle))
        return NoReader;
    if (!m_card.connected())
        return NoCard;
    return m_typeSelected ? 0 : qint16(WrongType);
}

// Verification is dropped first, so a refused or failed attempt never leaves an earlier success
// standing. Six hex digits make the three-byte code.
qint16 PcscContactCardLibrary::checkPass4442Hex(qint32 handle, const QByteArray &key6hex)
{
    m_verified = false;
    if (const qint16 r = selected(handle))
        return r;
    if (key6hex.size() != 6 || !cardimage::isHex(key6hex))
        return BadArgument;
    const PcscCard::Answer a = m_card.transmit(command(0x20, 0, 0, QByteArray::fromHex(key6hex)));
    if (a.failure != PcscCard::Failure::None)
        return failed(a.failure);
    // The card answers 90 with the error counter as the second status byte. 07 means all attempts
    // remain, so the code was accepted; 00 gives Locked and any other counter gives WrongCode.
    if ((a.sw >> 8) != 0x90)
        return Faulty;
    const quint8 counter = a.sw & 0xFF;
    if (counter == 0x07) {
        m_verified = true;
        return 0;
    }
    return counter == 0 ? qint16(Locked) : qint16(WrongCode);
}

qint16 PcscContactCardLibrary::readCount4442(qint32 handle)
{
    if (const qint16 r = selected(handle))
        return r;
    const PcscCard::Answer a = m_card.transmit(command(0xB1, 0, 0, {}, 4));
    if (a.failure != PcscCard::Failure::None)
        return failed(a.failure);
    if (!a.ok() || a.data.isEmpty())
        return Faulty;
    // Only the first answered byte is used. counter & (counter + 1) is zero only for 00, 01, 03
    // and 07; for example 05 & 06 = 04, so 05 gives Faulty.
    const quint8 counter = static_cast<quint8>(a.data.at(0));
    // Attempts are used up from the top bit: 07, 03, 01, 00.
    if (counter > 0x07 || (counter & (counter + 1)) != 0)
        return Faulty;
    // The set bits count the attempts left: 07 gives 3, 03 gives 2, 01 gives 1.
    return static_cast<qint16>(std::popcount(counter));
}

// Uppercase hex, two digits per byte, is written only on success; on failure *hex is left as it
// was.
qint16 PcscContactCardLibrary::readHex(qint32 handle, qint16 address, qint16 count, QByteArray *hex)
{
    QByteArray bytes;
    const qint16 r = readBytes(handle, address, count, &bytes);
    if (r == 0)
        *hex = bytes.toHex().toUpper();
    return r;
}

qint16 PcscContactCardLibrary::read(qint32 handle, qint16 address, qint16 count, QByteArray *bytes)
{
    return readBytes(handle, address, count, bytes);
}

// address + count may reach 256, and count 0 yields an empty result with 0. Chunks run from the
// address: address 100 with count 200 reads 128 bytes at 100, then 72 at 228. *bytes is set only
// after every chunk succeeds.
qint16 PcscContactCardLibrary::readBytes(qint32 handle, qint16 address, qint16 count, QByteArray *bytes)
{
    if (const qint16 r = selected(handle))
        return r;
    if (address < 0 || count < 0 || address + count > memorySize)
        return BadArgument;
    QByteArray all;
    for (int at = address; at < address + count; at += chunk) {
        const int n = qMin(chunk, address + count - at);
        const PcscCard::Answer a = m_card.transmit(command(0xB0, 0, static_cast<quint8>(at), {}, n));
        if (a.failure != PcscCard::Failure::None)
            return failed(a.failure);
        if (!a.ok() || a.data.size() != n)
            return Faulty;
        all += a.data;
    }
    *bytes = all;
    return 0;
}

// Only the first 2 * count digits are used: count 2 with "A1B2C3" writes A1 B2. qMax keeps left()
// from getting a negative length.
qint16 PcscContactCardLibrary::writeHex(qint32 handle, qint16 address, qint16 count, const QByteArray &hex)
{
    const QByteArray digits = hex.left(2 * qMax<int>(count, 0));
    if (count < 0 || digits.size() != 2 * count || !cardimage::isHex(digits))
        return BadArgument;
    return writeBytes(handle, address, QByteArray::fromHex(digits));
}

// Bytes beyond count are ignored, while fewer than count is refused.
qint16 PcscContactCardLibrary::write(qint32 handle, qint16 address, qint16 count, const QByteArray &bytes)
{
    if (count < 0 || bytes.size() < count)
        return BadArgument;
    return writeBytes(handle, address, bytes.left(count));
}

// The range is checked before verification, so an out-of-range write reports BadArgument even when
// unverified. An empty array passes the checks and sends nothing.
qint16 PcscContactCardLibrary::writeBytes(qint32 handle, qint16 address, const QByteArray &bytes)
{
    if (const qint16 r = selected(handle))
        return r;
    if (address < 0 || address + bytes.size() > memorySize)
        return BadArgument;
    if (!m_verified)
        return NotVerified;
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        const QByteArray part = bytes.mid(at, chunk);
        // Each chunk goes to address + at, so a 200-byte write at 0 is sent as 128 bytes at 0 and
        // 72 at 128.
        const PcscCard::Answer a = m_card.transmit(command(0xD6, 0, static_cast<quint8>(address + at), part));
        if (a.failure != PcscCard::Failure::None)
            return failed(a.failure);
        if (!a.ok())
            return a.sw == 0x6982 ? qint16(NotVerified) : qint16(Faulty);
    }
    return 0;
}

// A handle that does not match leaves the reader open and the state unchanged.
qint16 PcscContactCardLibrary::exitComm(qint32 handle)
{
    if (!opened(handle))
        return NoReader;
    m_card.close();
    m_handle = 0;
    m_typeSelected = false;
    m_verified = false;
    return 0;
}

} // namespace hy
