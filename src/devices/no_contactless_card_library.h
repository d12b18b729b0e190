/*
 * Contactless library used when no reader is installed. dcInit returns -1, which is not a valid
 * handle, and every per-card call returns -1, a failure, without touching its arguments.
 * readerName keeps the base version, which returns an empty name.
 */
#pragma once

#include "contactless_card_library.h"

namespace hy {

// No contactless reader attached: nothing opens, every call fails.
class NoContactlessCardLibrary : public ContactlessCardLibrary {
public:
    qint32 dcInit(qint16, qint32) override { return -1; }
    qint16 loadKeyHex(qint32, qint16, qint16, const QByteArray &) override { return -1; }
    qint16 card(qint32, qint16, quint32 *) override { return -1; }
    qint16 authentication(qint32, qint16, qint16) override { return -1; }
    qint16 read(qint32, qint16, QByteArray *) override { return -1; }
    qint16 write(qint32, qint16, const QByteArray &) override { return -1; }
    qint16 halt(qint32) override { return -1; }
    qint16 beep(qint32, quint16) override { return -1; }
    qint16 reset(qint32, quint16) override { return -1; }
    qint16 exit(qint32) override { return -1; }
};

} // namespace hy
