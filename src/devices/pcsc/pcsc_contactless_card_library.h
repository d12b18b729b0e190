#pragma once

#include "devices/contactless_card_library.h"
#include "pcsc_card.h"

#include <QHash>
#include <QString>

namespace hy {

// A contactless reader for Mifare Classic 1K cards behind the PC/SC
// middleware, through the storage-card commands of class FF:
//
//     get serial number     FF CA 00 00 00                  -> UID, 90 00
//     load key              FF 82 00 00 06 key              (reader's key slot 0)
//     general authenticate  FF 86 00 00 05 01 00 block 60|61 00
//     read binary           FF B0 00 block 10               -> 16 bytes, 90 00
//     update binary         FF D6 00 block 10 data
//
// Keys given with loadKeyHex stay in this library, by mode and sector, and go
// to the reader when a sector is opened. PC/SC offers no command to halt a
// card or to sound the reader: halt() only forgets the selection and beep()
// does nothing; both give 0. reset() switches the card off (the field reset
// of the reader). The port of dcInit picks the reader as for the contact
// reader (100 = the first fitting one); the baud rate is not used.
//
// Results are those of the simulated library: 0 success, otherwise:
class PcscContactlessCardLibrary : public ContactlessCardLibrary {
public:
    enum Result : qint16 {
        NoReader = -1,   // middleware or reader gone, not opened or wrong handle
        NoCard = 1,      // no card answered, or no card selected
        AuthFailed = 2,  // no key loaded for that mode and sector, or wrong key
        NotOpened = 3,   // block outside the sector opened by authentication
        BadArgument = 4, // sector, block, key text or data size
        ReadOnly = 5,    // block 0
    };

    explicit PcscContactlessCardLibrary(QString readerPattern);

    qint32 dcInit(qint16 port, qint32 baud) override;
    qint16 loadKeyHex(qint32 handle, qint16 mode, qint16 sector, const QByteArray &key12hex) override;
    qint16 card(qint32 handle, qint16 mode, quint32 *serial) override;
    qint16 authentication(qint32 handle, qint16 mode, qint16 sector) override;
    qint16 read(qint32 handle, qint16 block, QByteArray *data) override;
    qint16 write(qint32 handle, qint16 block, const QByteArray &data) override;
    qint16 halt(qint32 handle) override;
    qint16 beep(qint32 handle, quint16 duration) override;
    qint16 reset(qint32 handle, quint16 duration) override;
    qint16 exit(qint32 handle) override;

    QString readerName() const override { return m_card.readerName(); }

private:
    bool opened(qint32 handle) const { return m_handle > 0 && handle == m_handle && m_card.isOpen(); }
    qint16 failed(PcscCard::Failure failure);
    void deselect();

    PcscCard m_card;
    qint32 m_handle = 0;
    bool m_selected = false;
    int m_openSector = -1;
    QHash<int, QByteArray> m_keys; // (mode << 8 | sector) -> 6-byte key
};

} // namespace hy
