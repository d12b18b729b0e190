/*
 * Frames receipt body lines with a template row's titles, rules, footers and feed lines, encodes
 * them as GBK lines, and submits the bytes as raw jobs to the row's printer through the context's
 * spooler. printReceipt drives the path: it loads the template, builds the lines with
 * receiptLines, encodes them with receiptBytes, then calls sendRawPrintJob once per copy. Sale
 * item columns are padded by GBK byte width rather than by character count.
 */
#include "receipt_printer.h"

#include "core/db_error.h"
#include "core/text_format.h"
#include "devices/print_spooler.h"
#include "receipt_texts.h"

namespace hy {

namespace {

void appendIfNotEmpty(QStringList &lines, const QString &line)
{
    if (!line.isEmpty())
        lines << line;
}

} // namespace

QStringList feedLines(int count)
{
    QStringList lines;
    // A count of 0 or less runs no iteration and gives an empty list.
    for (int i = 0; i < count; ++i)
        lines << receipt::feedLine();
    return lines;
}

QStringList receiptLines(const ReceiptTemplate &t, const QStringList &body)
{
    QStringList lines;
    lines << receipt::spaceLine();
    appendIfNotEmpty(lines, t.title1);
    appendIfNotEmpty(lines, t.title2);
    lines << receipt::ruleLine();
    lines << body;
    lines << receipt::ruleLine();
    appendIfNotEmpty(lines, t.foot1);
    appendIfNotEmpty(lines, t.foot2);
    lines << feedLines(t.feedLines);
    return lines;
}

QByteArray receiptBytes(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines) {
        out += gbk::encode(line);
        out += "\r\n";
    }
    return out;
}

bool sendRawPrintJob(const AppContext &ctx, Prompter &prompter, const QString &printerName, const QByteArray &bytes)
{
    // Only NotOpened is reported; any other result counts as sent.
    const auto result = ctx.spooler().submitRawJob(printerName.trimmed(), receipt::documentName(), bytes);
    if (result == PrintSpooler::JobResult::NotOpened) {
        prompter.info(receipt::printerNotConnected());
        return false;
    }
    return true;
}

void printReceipt(const AppContext &ctx, Prompter &prompter, const QString &pid, const QStringList &body)
{
    std::optional<ReceiptTemplate> t;
    try {
        t = ReceiptTemplate::load(ctx.db(), pid);
    } catch (const DbError &e) {
        prompter.error(e.text());
        return;
    }
    // No template row means no receipt and no message.
    if (!t)
        return;
    const QByteArray bytes = receiptBytes(receiptLines(*t, body));
    // copies() is 0 for a NumPrint that is not a whole number, and then nothing is sent.
    const int copies = t->copies();
    // A copy that cannot be printed is lost; the next one is still tried.
    for (int i = 0; i < copies; ++i)
        sendRawPrintJob(ctx, prompter, t->printer, bytes);
}

QString padRightBytes(const QString &text, int bytes)
{
    const int have = gbk::byteLength(text);
    // Example: "Tea" is 3 bytes, so padding to 14 adds 11 blanks; a 16-byte text comes back
    // unchanged.
    return have >= bytes ? text : text + QString(bytes - have, u' ');
}

QString saleItemLine(const QString &name, const QString &quantity, double price, double amount)
{
    return padRightBytes(name.trimmed(), 14) + padRightBytes(quantity.trimmed() + u'/' + fmt::fixed2(price), 11) +
           fmt::fixed2(amount);
}

} // namespace hy
