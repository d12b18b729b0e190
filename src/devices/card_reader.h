#pragma once

#include "contact_card_library.h"
#include "contactless_card_library.h"

#include "core/config.h"

#include <QString>

#include <memory>

namespace hy {

// The card reader of the till, held by the application context and shared by
// every window and engine step: the libraries in use and the reader's state.
// Only one of the two libraries is used in a run, chosen by the card kind.
//
// Every call below forwards to the library with deviceHandle and stores the
// result in lastStatus before returning it, so the message a window shows
// always reflects the last call made.
//
// Which libraries stand behind the reader is set in config.ini of the
// program folder:
//
//     [读卡器]
//     类型=none          ; none (default): no reader, nothing opens
//                        ; simulated: cards are image files (card_image.h)
//                        ; pcsc: a reader behind pcscd (pcsc_contact_card_library.h,
//                        ; pcsc_contactless_card_library.h)
//     目录=sim           ; folder of the simulated reader; relative to the
//                        ; program folder; default "sim"
//     名称=*             ; pcsc: the reader's name, or a pattern with * and ?;
//                        ; the first fitting reader is used; default any
//
// Without the section, or with an unknown type, the till runs as without a
// reader: the open calls fail and every card operation reports it.
class CardReader {
public:
    static constexpr qint16 port = 100;
    static constexpr qint32 baudRate = 115200;
    static constexpr qint16 sle4442Type = 16;
    static constexpr qint16 keyModeA = 0;
    static constexpr qint16 requestAll = 1;
    static constexpr qint16 numberSector = 9;
    static constexpr qint16 numberBlock = 36;
    static constexpr quint16 beepTime = 10;
    static constexpr quint16 resetTime = 10;

    // A reader with no libraries behind it (type none).
    CardReader();
    CardReader(std::unique_ptr<ContactCardLibrary> contact, std::unique_ptr<ContactlessCardLibrary> contactless);
    CardReader(const CardReader &) = delete;
    CardReader &operator=(const CardReader &) = delete;

    qint32 deviceHandle = 0;       // <= 0: not open
    qint16 lastStatus = 0;         // result of the last call
    bool contactReady = false;     // contact reader opened and answered
    bool contactlessReady = false; // contactless reader opened
    QString cardKey;               // hex digits: 6 for SLE4442, 12 for Mifare

    // Replaces the libraries and forgets the state of the old ones.
    void setLibraries(std::unique_ptr<ContactCardLibrary> contact, std::unique_ptr<ContactlessCardLibrary> contactless);
    // Sets the libraries named in `config`; a relative folder is taken from
    // `programDir`.
    void useConfiguredLibraries(const Config &config, const QString &programDir);
    ContactCardLibrary &contactLibrary() { return *m_contact; }
    // "读卡器: " and the reader in use, for the main window's status line.
    QString statusText() const;
    ContactlessCardLibrary &contactlessLibrary() { return *m_contactless; }

    // Contact library. icInitComm stores the handle in deviceHandle.
    qint32 icInitComm();
    qint16 icStatus();
    qint16 icInitType(qint16 type);
    qint16 icCheckPass4442Hex(const QString &key6hex);
    qint16 icReadCount4442();
    qint16 icReadHex(qint16 address, qint16 count, QByteArray *hex);
    qint16 icRead(qint16 address, qint16 count, QByteArray *bytes);
    qint16 icWriteHex(qint16 address, qint16 count, const QByteArray &hex);
    qint16 icWrite(qint16 address, qint16 count, const QByteArray &bytes);
    qint16 icExitComm();

    // Contactless library. dcInit stores the handle in deviceHandle.
    qint32 dcInit();
    qint16 dcLoadKeyHex(qint16 mode, qint16 sector, const QString &key12hex);
    qint16 dcCard(qint16 mode, quint32 *serial = nullptr);
    qint16 dcAuthentication(qint16 mode, qint16 sector);
    qint16 dcRead(qint16 block, QByteArray *data);
    qint16 dcWrite(qint16 block, const QByteArray &data);
    qint16 dcHalt();
    qint16 dcBeep(quint16 duration);
    qint16 dcReset(quint16 duration);
    qint16 dcExit();

private:
    qint16 keep(qint16 result) { return lastStatus = result; }

    std::unique_ptr<ContactCardLibrary> m_contact;
    std::unique_ptr<ContactlessCardLibrary> m_contactless;
    Config::DeviceType m_type = Config::DeviceType::None;
};

} // namespace hy
