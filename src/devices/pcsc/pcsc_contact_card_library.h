#pragma once

#include "devices/contact_card_library.h"
#include "pcsc_card.h"

#include <QString>

namespace hy {

// A contact reader for SLE4442 memory cards behind the PC/SC middleware. The
// calls are carried over the memory-card commands such readers accept
// (class FF):
//
//     select card type      FF A4 00 00 01 06
//     read memory           FF B0 00 address count          -> bytes, 90 00
//     read error counter    FF B1 00 00 04                  -> counter, code, 90 00
//     present security code FF 20 00 00 03 code             -> 90 counter
//     update memory         FF D6 00 address count bytes    -> 90 00
//
// The error counter is a bit mask (07 = three attempts left, 00 = locked). A
// card is taken for an SLE4442 when its answer to reset ends in A2 13 10 91.
//
// initComm's port picks the reader among those whose name fits the pattern:
// port 100 (what the till passes, as for a USB reader) is the first, 0 to 99
// the one at that place in the list. The results are those of the simulated
// library: 0 success, status() 1 = no card, readCount4442() the attempts left
// (0 = locked), failures negative:
class PcscContactCardLibrary : public ContactCardLibrary {
public:
    enum Result : qint16 {
        NoReader = -1,    // middleware or reader gone, not opened or wrong handle
        NoCard = -2,      // no card, or the card was taken out since initType
        WrongType = -3,   // not an SLE4442, or type not selected
        BadArgument = -4, // address range, hex text or byte count
        NotVerified = -5, // write without a verified security code
        WrongCode = -6,   // security code refused (one attempt used)
        Locked = -7,      // no attempt left
        Faulty = -8,      // the card answered what no SLE4442 answers
    };

    static constexpr qint16 usbPort = 100;

    explicit PcscContactCardLibrary(QString readerPattern);

    qint32 initComm(qint16 port) override;
    qint16 status(qint32 handle) override;
    qint16 initType(qint32 handle, qint16 type) override;
    qint16 checkPass4442Hex(qint32 handle, const QByteArray &key6hex) override;
    qint16 readCount4442(qint32 handle) override;
    qint16 readHex(qint32 handle, qint16 address, qint16 count, QByteArray *hex) override;
    qint16 read(qint32 handle, qint16 address, qint16 count, QByteArray *bytes) override;
    qint16 writeHex(qint32 handle, qint16 address, qint16 count, const QByteArray &hex) override;
    qint16 write(qint32 handle, qint16 address, qint16 count, const QByteArray &bytes) override;
    qint16 exitComm(qint32 handle) override;

    // The reader in use (empty when none is open).
    QString readerName() const override { return m_card.readerName(); }

    // A reader index from an open call's port; -1 for a port that names none.
    static int readerIndex(qint16 port);

private:
    bool opened(qint32 handle) const { return m_handle > 0 && handle == m_handle && m_card.isOpen(); }
    // The first checks of every per-card call after initType.
    qint16 selected(qint32 handle) const;
    qint16 failed(PcscCard::Failure failure);
    qint16 readBytes(qint32 handle, qint16 address, qint16 count, QByteArray *bytes);
    qint16 writeBytes(qint32 handle, qint16 address, const QByteArray &bytes);

    PcscCard m_card;
    qint32 m_handle = 0;
    bool m_typeSelected = false;
    bool m_verified = false;
};

} // namespace hy
