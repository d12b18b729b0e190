/*
 * Reads caller ID from voice modems over nonblocking raw serial ports. init opens each port and
 * confirms it with ask, first turning echo off and then trying set-up commands until one gets OK;
 * the ports that pass are kept as Lines. After that, receiveCid polls one Line without waiting and
 * queues the numbers it finds. Each Line owns its descriptor, its partial text and its number
 * queue. takeInput closes the descriptor and sets fd to -1 as soon as the modem is gone, and ask,
 * init and receiveCid all check for that.
 */
#include "modem_caller_id.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace hy {

namespace {

int openPort(const QString &port)
{
    // O_NONBLOCK keeps every read and write from stalling; O_NOCTTY keeps the modem from becoming
    // the process's controlling terminal.
    const int fd = ::open(port.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios tio{};
    // If the settings cannot be read, the port is still used as it stands.
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B115200);
        cfsetospeed(&tio, B115200);
        tio.c_cflag |= CLOCAL | CREAD;
        // VMIN and VTIME only govern blocking reads, which this nonblocking descriptor never
        // makes.
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &tio);
        // Discards bytes left over in both directions, so the first answer read belongs to the
        // first command.
        tcflush(fd, TCIOFLUSH);
    }
    return fd;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    // The one-second deadline covers the whole command; while the port is full, each retry waits
    // up to 20 ms for room, and any other error or a zero-byte write gives up.
    const QDeadlineTimer deadline(1000);
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR) && !deadline.hasExpired()) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 20);
        } else {
            return false;
        }
    }
    return true;
}

// The lines complete in `pending`, which keeps the rest.
QList<QByteArray> completeLines(QByteArray &pending)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    // Example: pending "OK\r\nNMB" yields ["OK"] and keeps "NMB"; the empty piece between '\r' and
    // '\n' is dropped.
    for (qsizetype i = 0; i < pending.size(); ++i) {
        if (pending.at(i) == '\r' || pending.at(i) == '\n') {
            const QByteArray line = pending.mid(start, i - start).trimmed();
            if (!line.isEmpty())
                lines << line;
            start = i + 1;
        }
    }
    pending.remove(0, start);
    return lines;
}

// The number of a caller-ID line "NMBR = 13812345678", or nothing.
QByteArray callerNumber(const QByteArray &line)
{
    if (!line.startsWith("NMBR"))
        return {};
    const qsizetype eq = line.indexOf('=');
    // Example: "NMBR = 123" gives "123"; a line with no '=' gives nothing.
    return eq < 0 ? QByteArray() : line.mid(eq + 1).trimmed();
}

} // namespace

ModemCallerId::ModemCallerId(QStringList ports, int answerTimeoutMs)
    : m_ports(std::move(ports)), m_timeoutMs(answerTimeoutMs)
{
}

ModemCallerId::~ModemCallerId()
{
    closeAll();
}

QList<QByteArray> ModemCallerId::setupCommands()
{
    return {"AT+VCID=1", "AT#CID=1", "AT%CCID=1"};
}

void ModemCallerId::closeAll()
{
    for (Line &line : m_lines) {
        if (line.fd >= 0)
            ::close(line.fd);
    }
    m_lines.clear();
}

bool ModemCallerId::takeInput(Line &line)
{
    if (line.fd < 0)
        return false;
    char buffer[256];
    for (;;) {
        // Drains everything available; a read of 0 means end of file and goes to the close below.
        const ssize_t n = ::read(line.fd, buffer, sizeof buffer);
        if (n > 0) {
            line.pending.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{line.fd, POLLIN, 0};
            // With no data left, the line counts as alive only if poll reports no hang-up or
            // error.
            if (::poll(&p, 1, 0) >= 0 && !(p.revents & (POLLHUP | POLLERR | POLLNVAL)))
                return true;
        }
        // End of file, an error or a hang-up: the modem is gone.
        ::close(line.fd);
        line.fd = -1;
        return false;
    }
}

bool ModemCallerId::ask(Line &line, const QByteArray &command)
{
    // Drains and discards earlier output, so an OK left from a previous command is not taken as
    // this answer.
    takeInput(line);
    line.pending.clear();
    if (line.fd < 0 || !writeAll(line.fd, command + "\r"))
        return false;
    const QDeadlineTimer deadline(m_timeoutMs);
    while (!deadline.hasExpired()) {
        // Each poll waits between 1 ms and the full timeout, never past the deadline.
        const int wait = static_cast<int>(qBound(qint64(1), deadline.remainingTime(), qint64(m_timeoutMs)));
        pollfd p{line.fd, POLLIN, 0};
        if (::poll(&p, 1, wait) < 0 && errno != EINTR)
            return false;
        if (!takeInput(line))
            return false;
        // Lines other than OK and ERROR, such as an echoed command, are ignored and dropped.
        for (const QByteArray &answer : completeLines(line.pending)) {
            if (answer == "OK")
                return true;
            if (answer == "ERROR")
                return false;
        }
    }
    return false;
}

int ModemCallerId::init()
{
    closeAll();
    for (const QString &port : m_ports) {
        Line line;
        line.port = port;
        line.fd = openPort(port);
        if (line.fd < 0)
            continue;
        // Echo off first; a modem that does not answer that is not there.
        bool ready = ask(line, "ATE0");
        if (ready) {
            ready = false;
            for (const QByteArray &command : setupCommands()) {
                if (ask(line, command)) {
                    ready = true;
                    break;
                }
                // takeInput has closed the port, so the remaining commands are not tried.
                if (line.fd < 0)
                    break;
            }
        }
        if (ready) {
            // Set-up replies still buffered are cleared so receiveCid never parses them.
            line.pending.clear();
            m_lines << line;
        } else if (line.fd >= 0) {
            ::close(line.fd);
        }
    }
    // Returns 1 when at least one modem was kept, otherwise 0.
    return m_lines.isEmpty() ? 0 : 1;
}

int ModemCallerId::setType(int)
{
    // The type argument is ignored; readiness depends only on whether a modem was kept.
    return m_lines.isEmpty() ? 0 : 1;
}

int ModemCallerId::getCount()
{
    return static_cast<int>(m_lines.size());
}

int ModemCallerId::receiveCid(int line, QByteArray *number)
{
    // A line outside 0 to getCount()-1 reports -1, the same as a vanished modem.
    if (line < 0 || line >= m_lines.size())
        return -1;
    Line &l = m_lines[line];
    const bool present = takeInput(l);
    for (const QByteArray &text : completeLines(l.pending)) {
        const QByteArray n = callerNumber(text);
        if (!n.isEmpty())
            l.numbers << n;
    }
    // A number that came in before the modem went away is still handed over.
    if (!l.numbers.isEmpty()) {
        *number = l.numbers.takeFirst().left(numberBufferSize);
        return 1;
    }
    // 0 means nothing new has arrived; -1 means the modem is gone and no numbers remain.
    return present ? 0 : -1;
}

QString ModemCallerId::description() const
{
    // If no modem answered, this lists the configured ports; otherwise it gives the number of
    // lines and their ports.
    if (m_lines.isEmpty())
        return QStringLiteral("调制解调器 ") + m_ports.join(u' ');
    return QStringLiteral("调制解调器 %1 线 %2").arg(m_lines.size()).arg(linePorts().join(u' '));
}

QStringList ModemCallerId::linePorts() const
{
    QStringList ports;
    for (const Line &line : m_lines)
        ports << line.port;
    return ports;
}

} // namespace hy
