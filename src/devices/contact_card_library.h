#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace hy {

// The calls the till makes on a contact reader for SLE4442 memory cards.
// Results are those of the reader maker's library: a positive handle from
// initComm, 0 for success of every per-card call, a negative read counter
// for a faulty card. Every call takes the handle initComm returned.
class ContactCardLibrary {
public:
    virtual ~ContactCardLibrary() = default;

    // Opens the reader on `port`; > 0 = handle, anything else = not opened.
    virtual qint32 initComm(qint16 port) = 0;
    // >= 0 = the reader answers (0 with a card inserted, 1 without); < 0 = no reader.
    virtual qint16 status(qint32 handle) = 0;
    // Selects the card type (16 = SLE4442); 0 = the inserted card is of that type.
    virtual qint16 initType(qint32 handle, qint16 type) = 0;
    // Presents the 3-byte programmable security code as 6 hex digits; 0 = verified.
    virtual qint16 checkPass4442Hex(qint32 handle, const QByteArray &key6hex) = 0;
    // Remaining security-code attempts (0 = card locked); < 0 = card error.
    virtual qint16 readCount4442(qint32 handle) = 0;
    // Reads `count` bytes at `address` as two hex digits per byte; 0 = done.
    virtual qint16 readHex(qint32 handle, qint16 address, qint16 count, QByteArray *hex) = 0;
    // Reads `count` raw bytes at `address`; 0 = done.
    virtual qint16 read(qint32 handle, qint16 address, qint16 count, QByteArray *bytes) = 0;
    // Writes `count` bytes given as hex text at `address`; 0 = written.
    virtual qint16 writeHex(qint32 handle, qint16 address, qint16 count, const QByteArray &hex) = 0;
    // Writes the first `count` of `bytes` at `address`; 0 = written.
    virtual qint16 write(qint32 handle, qint16 address, qint16 count, const QByteArray &bytes) = 0;
    virtual qint16 exitComm(qint32 handle) = 0;
    // The name of the reader in use, when the library knows one.
    virtual QString readerName() const { return {}; }
};

} // namespace hy
