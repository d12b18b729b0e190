/*
 * Contact library used when no reader is installed. initComm returns -1, which is not a valid
 * handle, and every per-card call returns -1, a failure, without touching its arguments.
 * readerName keeps the base version, which returns an empty name.
 */
#pragma once

#include "contact_card_library.h"

namespace hy {

// No contact reader attached: nothing opens, every call fails.
class NoContactCardLibrary : public ContactCardLibrary {
public:
    qint32 initComm(qint16) override { return -1; }
    qint16 status(qint32) override { return -1; }
    qint16 initType(qint32, qint16) override { return -1; }
    qint16 checkPass4442Hex(qint32, const QByteArray &) override { return -1; }
    qint16 readCount4442(qint32) override { return -1; }
    qint16 readHex(qint32, qint16, qint16, QByteArray *) override { return -1; }
    qint16 read(qint32, qint16, qint16, QByteArray *) override { return -1; }
    qint16 writeHex(qint32, qint16, qint16, const QByteArray &) override { return -1; }
    qint16 write(qint32, qint16, qint16, const QByteArray &) override { return -1; }
    qint16 exitComm(qint32) override { return -1; }
};

} // namespace hy
