/*
 * Collects a receipt's bytes in m_bytes: command strings become raw bytes, and text becomes GBK
 * wrapped in the double-byte mode switches. print then sends the lot as one job. The first
 * malformed command item sets m_abandoned. After that, send drops everything, and sendCommand and
 * print return false, so no part of a broken receipt reaches the printer.
 */
#include "command_composer.h"

#include "core/text_format.h"
#include "receipt_printer.h"
#include "receipt_texts.h"

namespace hy {

namespace {

// FS & selects and FS . cancels the double-byte character mode.
const QByteArray kDoubleByteOn = QByteArray("\x1c&", 2);
const QByteArray kDoubleByteOff = QByteArray("\x1c.", 2);

bool isPlain(unsigned char b)
{
    return b >= 32 && b <= 127;
}

bool isLeadByte(unsigned char b)
{
    // A lead byte in 129..254 is copied together with the byte after it, so a two-byte character
    // never gets a mode switch in its middle.
    return b >= 129 && b <= 254;
}

} // namespace

CommandComposer::CommandComposer(const AppContext &ctx, PosSettings settings, Prompter &prompter)
    : m_ctx(ctx), m_settings(settings), m_prompter(prompter)
{
}

std::optional<QByteArray> CommandComposer::encodeCommandString(const QString &commands)
{
    QByteArray out;
    const QStringList items = commands.split(u',');
    for (const QString &item : items) {
        if (item == QLatin1String("TEXT")) {
            out += encodeText(m_text);
            continue;
        }
        if (item.isEmpty())
            continue;
        bool ok = false;
        // The item is trimmed before parsing, so " 27" is accepted, but "TEXT" must match exactly;
        // only the low 8 bits are kept, e.g. 283 sends 27 and -1 sends 255.
        const qlonglong value = item.trimmed().toLongLong(&ok, 10);
        if (!ok) {
            m_prompter.error(receipt::commandFormatError() + item, receipt::errorCaption());
            m_abandoned = true;
            return std::nullopt;
        }
        out += static_cast<char>(value & 0xff);
    }
    return out;
}

QByteArray CommandComposer::encodeText(const QString &text)
{
    const QByteArray in = gbk::encode(text);
    QByteArray out = kDoubleByteOn;
    // The output opens in double-byte mode, so text that begins with plain bytes switches off at
    // once; e.g. "A" encodes as FS & FS . A.
    bool chinese = true;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const auto b = static_cast<unsigned char>(in.at(i));
        if (isPlain(b)) {
            if (chinese) {
                out += kDoubleByteOff;
                chinese = false;
            }
            out += in.at(i);
            continue;
        }
        if (!chinese) {
            out += kDoubleByteOn;
            chinese = true;
        }
        out += in.at(i);
        // A lead byte at the very end has no byte after it and goes alone.
        if (isLeadByte(b) && i + 1 < in.size())
            out += in.at(++i);
    }
    return out;
}

void CommandComposer::send(const QByteArray &bytes)
{
    if (!m_abandoned)
        m_bytes += bytes;
}

bool CommandComposer::sendCommand(const QString &commands)
{
    if (m_abandoned)
        return false;
    const auto bytes = encodeCommandString(commands);
    if (!bytes)
        return false;
    send(*bytes);
    return true;
}

void CommandComposer::sendTextLine(const QString &text)
{
    if (m_abandoned)
        return;
    send(encodeText(text));
    send(QByteArray(1, '\n'));
}

void CommandComposer::sendRule()
{
    // A negative row length gives an empty rule, still ended by its newline.
    sendTextLine(QString(qMax(0, m_settings.rowLength), u'-'));
}

void CommandComposer::sendFeed()
{
    for (int i = 0; i < 5; ++i)
        send(QByteArray(1, '\n'));
}

void CommandComposer::begin()
{
    // The spacing command is sent only when the initialise command was accepted.
    if (sendCommand(QStringLiteral("27,64")))
        sendCommand(QStringLiteral("27,50,25"));
}

void CommandComposer::end()
{
    for (int i = 0; i < m_settings.feedRepeats; ++i)
        sendFeed();
}

bool CommandComposer::print(const QString &printerName)
{
    if (m_abandoned)
        return false;
    return sendRawPrintJob(m_ctx, m_prompter, printerName, m_bytes);
}

} // namespace hy
