#pragma once

#include "caller_id_device.h"

#include <QList>
#include <QString>

namespace hy {

// A caller-ID box fed from the text file "calls.txt" in a folder. The box is
// ready while the folder exists. Each text line of the file is one event,
// taken once, in order of the file, by the line it names:
//
//     13812345678        a call on telephone line 0
//     2:13900001111      a call on line 2 (lines count from 0)
//     1:ERROR            line 1 answers the next request with a device error
//
// Append to the file (or replace it) at any time: the box takes the whole file
// by renaming it away before reading, so lines written later land in a new
// file and are never lost or taken twice. Numbers longer than the 17-byte
// buffer arrive cut to 17 bytes, as from the real box. Events for a line
// beyond the configured count are never taken.
class SimulatedCallerId : public CallerIdDevice {
public:
    SimulatedCallerId(QString folder, int lines);

    int init() override;
    int setType(int type) override;
    int getCount() override;
    int receiveCid(int line, QByteArray *number) override;
    QString description() const override { return QStringLiteral("模拟"); }

    static QString callsFileName() { return QStringLiteral("calls.txt"); }
    // Appends one event to the calls file of `folder` (used by tests).
    static bool ring(const QString &folder, const QString &number, int line = 0);

private:
    struct Event {
        int line;
        QByteArray number; // empty = device error
    };
    void takeNewEvents();

    QString m_folder;
    int m_lines;
    bool m_ready = false;
    QList<Event> m_pending;
};

} // namespace hy
