#pragma once

#include "contact_card_library.h"

#include <QString>
#include <QStringList>

namespace hy {

// A contact reader whose SLE4442 card is the image file "card.4442" in a
// folder (format in card_image.h). The reader is present while the folder
// exists; the card is present while the file holds a whole image.
//
// It behaves as the chip does: reading is always allowed; writing needs the
// security code presented since the card type was last selected; a wrong code
// costs one of the three attempts and a correct one restores them; with no
// attempt left the card is locked and no code is accepted any more. An image
// whose error counter is not 0 to 3 is a damaged card: its read counter is
// negative and it takes no code.
//
// Results: 0 success; status() 1 = reader present without a card;
// readCount4442() the attempts left (0 = locked). Failures are negative:
class SimulatedContactCardLibrary : public ContactCardLibrary {
public:
    enum Result : qint16 {
        NoReader = -1,    // folder missing, reader not opened or wrong handle
        NoCard = -2,      // no card image on the reader
        WrongType = -3,   // card type not selected as SLE4442 (16)
        BadArgument = -4, // address range, hex text or byte count
        NotVerified = -5, // write without a verified security code
        WrongCode = -6,   // security code refused (one attempt used)
        Locked = -7,      // no attempt left
        Faulty = -8,      // error counter byte outside 0..3: a damaged card
    };

    explicit SimulatedContactCardLibrary(QString folder);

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

    QString folder() const { return m_folder; }
    // Every call made, in order, as "name(arguments)"; keys are left out.
    QStringList journal() const { return m_journal; }
    void clearJournal() { m_journal.clear(); }

private:
    bool readerAnswers(qint32 handle) const;
    // Loads the card for a per-card call; on failure returns the error to give.
    qint16 loadCard(qint32 handle, QByteArray *image);
    bool saveCard(const QByteArray &image) const;
    QString cardPath() const;
    static bool inRange(qint16 address, qint16 count);
    qint16 readBytes(qint32 handle, qint16 address, qint16 count, QByteArray *bytes);
    qint16 writeBytes(qint32 handle, qint16 address, qint16 count, const QByteArray &bytes);

    QString m_folder;
    qint32 m_handle = 0;
    bool m_open = false;
    bool m_typeSelected = false;
    bool m_verified = false;
    QStringList m_journal;
};

} // namespace hy
