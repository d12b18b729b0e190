/*
 * Reads one PrintSetPos row by PID into a ReceiptTemplate and interprets its text flags and copy
 * count.
 */
#include "receipt_template.h"

#include "core/database.h"
#include "receipt_texts.h"

#include <QSqlRecord>

namespace hy {

bool ReceiptTemplate::autoPrint() const
{
    // The compare is exact and untrimmed, so " 2" or an empty value reads as off.
    return isPrint == receipt::flagOn();
}

bool ReceiptTemplate::option1() const
{
    return by1 == receipt::flagOn();
}

bool ReceiptTemplate::option2() const
{
    return by2 == receipt::flagOn();
}

int ReceiptTemplate::copies() const
{
    bool ok = false;
    // Example: " 3 " gives 3, while "", "2.5" or "abc" give 0.
    const int n = numPrint.trimmed().toInt(&ok);
    return ok ? n : 0;
}

std::optional<ReceiptTemplate> ReceiptTemplate::load(const QSqlDatabase &db, const QString &pid)
{
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT PID,IsPrint,NumPrint,TitlePrint1,TitlePrint2,FootPrint1,FootPrint2,"
                                      "by1,by2,xyhs,con FROM PrintSetPos WHERE PID=:pid"),
                       {{QStringLiteral(":pid"), pid}});
    // Only the first matching row is read; any further rows with the same PID are ignored.
    if (!q.next())
        return std::nullopt;
    ReceiptTemplate t;
    t.pid = q.value(0).toString();
    t.isPrint = q.value(1).toString();
    t.numPrint = q.value(2).toString();
    t.title1 = q.value(3).toString();
    t.title2 = q.value(4).toString();
    t.foot1 = q.value(5).toString();
    t.foot2 = q.value(6).toString();
    t.by1 = q.value(7).toString();
    t.by2 = q.value(8).toString();
    // A NULL or non-numeric xyhs becomes 0.
    t.feedLines = q.value(9).toInt();
    t.printer = q.value(10).toString();
    return t;
}

} // namespace hy
