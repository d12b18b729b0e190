#pragma once

#include "caller_id_device.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace hy {

// Caller ID from voice modems on serial ports, one modem per telephone line.
// init() opens every configured port, switches caller-ID reporting on
// (AT+VCID=1, or AT#CID=1 or AT%CCID=1 for modems that do not know it) and
// keeps the modems that answered OK, in the order of the ports: they are the
// lines 0 to getCount()-1. A modem that stays silent costs at most a second
// per command while the box opens.
//
// Afterwards nothing waits: receiveCid() takes what the modem has sent since
// the last call without blocking and hands over the number of each
// "NMBR = ..." line once. A modem that went away (unplugged, port closed)
// answers -1 from then on.
class ModemCallerId : public CallerIdDevice {
public:
    explicit ModemCallerId(QStringList ports, int answerTimeoutMs = 1000);
    ~ModemCallerId() override;
    ModemCallerId(const ModemCallerId &) = delete;
    ModemCallerId &operator=(const ModemCallerId &) = delete;

    int init() override;
    int setType(int type) override;
    int getCount() override;
    int receiveCid(int line, QByteArray *number) override;

    QString description() const override;

    // The ports of the modems that answered, line by line.
    QStringList linePorts() const;

    // The set-up commands tried in order until the modem answers OK.
    static QList<QByteArray> setupCommands();

private:
    struct Line {
        QString port;
        int fd = -1;
        QByteArray pending; // bytes after the last end of line
        QList<QByteArray> numbers;
    };

    void closeAll();
    // Sends `command` and waits for OK (true) or ERROR / silence (false).
    bool ask(Line &line, const QByteArray &command);
    // Takes what the modem has sent; false when it is gone.
    bool takeInput(Line &line);

    QStringList m_ports;
    int m_timeoutMs;
    QList<Line> m_lines;
};

} // namespace hy
