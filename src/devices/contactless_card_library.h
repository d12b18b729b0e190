#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace hy {

// The calls the till makes on a contactless reader for Mifare 1K cards.
// Results are those of the reader maker's library: a positive handle from
// dcInit, 0 for success of every per-card call. Every call takes the handle
// dcInit returned.
class ContactlessCardLibrary {
public:
    virtual ~ContactlessCardLibrary() = default;

    // Opens the reader; > 0 = handle, anything else = not opened.
    virtual qint32 dcInit(qint16 port, qint32 baud) = 0;
    // Stores a 6-byte key (12 hex digits) in the reader for `mode`
    // (0 = key A, 4 = key B) and `sector`.
    virtual qint16 loadKeyHex(qint32 handle, qint16 mode, qint16 sector, const QByteArray &key12hex) = 0;
    // Looks for a card (mode 0 = idle cards only, 1 = all cards, halted ones
    // too) and selects it; 0 = a card answered, its serial number in `serial`.
    virtual qint16 card(qint32 handle, qint16 mode, quint32 *serial) = 0;
    // Opens `sector` of the selected card with the key loaded for `mode`; 0 = opened.
    virtual qint16 authentication(qint32 handle, qint16 mode, qint16 sector) = 0;
    // Reads the 16 bytes of `block` of the opened sector; 0 = done.
    virtual qint16 read(qint32 handle, qint16 block, QByteArray *data) = 0;
    // Writes 16 bytes to `block` of the opened sector; 0 = written.
    virtual qint16 write(qint32 handle, qint16 block, const QByteArray &data) = 0;
    // Puts the selected card to sleep until it is asked for with mode 1.
    virtual qint16 halt(qint32 handle) = 0;
    virtual qint16 beep(qint32 handle, quint16 duration) = 0;
    // Switches the field off and on again; every card is deselected.
    virtual qint16 reset(qint32 handle, quint16 duration) = 0;
    virtual qint16 exit(qint32 handle) = 0;
    // The name of the reader in use, when the library knows one.
    virtual QString readerName() const { return {}; }
};

} // namespace hy
