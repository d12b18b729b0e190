#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "receipt_template.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QStringList>

// The receipt job path: lines of text framed by a template, sent as raw GBK
// bytes to the template's printer through the context's print spooler.
namespace hy {

// The framed receipt: a space line, the titles, a rule line, the body, a
// rule line, the footers, then `xyhs` feed lines of eight blanks. Empty
// titles and footers are left out.
QStringList receiptLines(const ReceiptTemplate &t, const QStringList &body);

// Every line in GBK followed by CR LF; no printer commands.
QByteArray receiptBytes(const QStringList &lines);

// `xyhs` lines of eight blanks (none when it is 0 or less).
QStringList feedLines(int count);

// One raw job named "正在处理打印..." to the printer `printerName` (trimmed).
// When the printer cannot be opened the operator is told
// "打印机连接不正常" and false comes back; errors after the job was
// opened are not reported.
bool sendRawPrintJob(const AppContext &ctx, Prompter &prompter, const QString &printerName, const QByteArray &bytes);

// Prints the receipt of template row `pid` around `body`, NumPrint copies,
// one job each, to the row's printer. The caller has tested IsPrint. Never
// throws: a failure is shown and the operation that printed stands.
void printReceipt(const AppContext &ctx, Prompter &prompter, const QString &pid, const QStringList &body);

// A text padded with blanks on the right to `bytes` GBK bytes; longer texts
// are left as they are.
QString padRightBytes(const QString &text, int bytes);

// An item line of the sale receipt: the trimmed name padded to 14 bytes,
// quantity "/" unit price ("0.00") padded to 11 bytes, then the amount ("0.00").
QString saleItemLine(const QString &name, const QString &quantity, double price, double amount);

} // namespace hy
