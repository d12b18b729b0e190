#pragma once

#include "contactless_card_library.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace hy {

// A contactless reader whose Mifare 1K card is the image file "card.m1" in a
// folder (format in card_image.h). The reader is present while the folder
// exists; a card is in the field while the file holds a whole image.
//
// It behaves as the chip does: card() selects the card, authentication()
// opens one sector with a key loaded into the reader (key A for modes 0-3,
// key B for modes 4-7) and a wrong key deselects the card; read() and write()
// work only on blocks of the opened sector; block 0 cannot be written; a
// trailer reads with its key A as zeros; a halted card answers only mode 1.
//
// Results: 0 success, otherwise:
class SimulatedContactlessCardLibrary : public ContactlessCardLibrary {
public:
    enum Result : qint16 {
        NoReader = -1,   // folder missing, reader not opened or wrong handle
        NoCard = 1,      // no card answered, or no card selected
        AuthFailed = 2,  // no key loaded for that mode and sector, or wrong key
        NotOpened = 3,   // block outside the sector opened by authentication
        BadArgument = 4, // sector, block, key text or data size
        ReadOnly = 5,    // block 0
    };

    explicit SimulatedContactlessCardLibrary(QString folder);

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

    QString folder() const { return m_folder; }
    // Every call made, in order, as "name(arguments)"; keys are left out.
    QStringList journal() const { return m_journal; }
    void clearJournal() { m_journal.clear(); }

private:
    bool readerAnswers(qint32 handle) const;
    // Loads the card for a per-card call; on failure returns the error to give.
    qint16 loadCard(qint32 handle, QByteArray *image);
    QString cardPath() const;
    void deselect();

    QString m_folder;
    qint32 m_handle = 0;
    bool m_open = false;
    bool m_selected = false;
    bool m_halted = false;
    int m_openSector = -1;
    QHash<int, QByteArray> m_keys; // (mode << 8 | sector) -> 6-byte key
    QStringList m_journal;
};

} // namespace hy
