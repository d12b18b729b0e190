/*
 * Feeds caller-ID events to the caller from a calls file in a folder. init() sets m_ready when the
 * folder exists, and every other call depends on it. receiveCid first moves new file lines into
 * m_pending through takeNewEvents, then gives out the oldest pending event for the requested line.
 * ring() appends lines in the format takeNewEvents parses.
 */
#include "simulated_caller_id.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hy {

SimulatedCallerId::SimulatedCallerId(QString folder, int lines) : m_folder(std::move(folder)), m_lines(lines) {}

int SimulatedCallerId::init()
{
    m_ready = QFileInfo(m_folder).isDir();
    return m_ready ? 1 : 0;
}

int SimulatedCallerId::setType(int)
{
    return m_ready ? 1 : 0;
}

int SimulatedCallerId::getCount()
{
    return m_ready ? m_lines : 0;
}

void SimulatedCallerId::takeNewEvents()
{
    const QDir dir(m_folder);
    // The process id in the name keeps processes sharing one folder from renaming onto the same
    // file.
    const QString taken = dir.filePath(QStringLiteral(".calls-taken-%1").arg(QCoreApplication::applicationPid()));
    if (!QFile::exists(dir.filePath(callsFileName())) || !QFile::rename(dir.filePath(callsFileName()), taken))
        return;
    QFile f(taken);
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (QByteArray text : lines) {
            text = text.trimmed();
            if (text.isEmpty())
                continue;
            int line = 0;
            const int colon = text.indexOf(':');
            if (colon > 0) {
                bool ok = false;
                line = text.left(colon).trimmed().toInt(&ok);
                if (!ok)
                    continue;
                text = text.mid(colon + 1).trimmed();
            }
            if (text.isEmpty())
                continue;
            m_pending.append({line, text == "ERROR" ? QByteArray() : text});
        }
        f.close();
    }
    QFile::remove(taken);
}

// Events for other lines stay queued. An error event is used up and gives -1, and 0 means nothing
// is pending.
int SimulatedCallerId::receiveCid(int line, QByteArray *number)
{
    if (!m_ready || line < 0 || line >= m_lines)
        return -1;
    takeNewEvents();
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).line != line)
            continue;
        const Event e = m_pending.takeAt(i);
        if (e.number.isEmpty())
            return -1;
        *number = e.number.left(numberBufferSize);
        return 1;
    }
    return 0;
}

bool SimulatedCallerId::ring(const QString &folder, const QString &number, int line)
{
    QFile f(QDir(folder).filePath(callsFileName()));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    f.write(QStringLiteral("%1:%2\n").arg(line).arg(number).toUtf8());
    return true;
}

} // namespace hy
