#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace hy {

// One row of PrintSetPos as the receipts use it. Read afresh for every
// receipt, so a saved change applies to the next one.
struct ReceiptTemplate {
    QString pid;
    QString isPrint;
    QString numPrint;
    QString title1;
    QString title2;
    QString foot1;
    QString foot2;
    QString by1;
    QString by2;
    int feedLines = 0; // xyhs
    QString printer;   // con

    // "2" prints the receipt when the operation completes; anything else does not.
    bool autoPrint() const;
    // Display options of the card-issue and recharge receipts ("2" = on).
    bool option1() const;
    bool option2() const;
    // NumPrint as a whole number; a text that is not one counts as 0 copies.
    int copies() const;

    // The row `pid`, or nothing when the table has no such row. Throws DbError.
    static std::optional<ReceiptTemplate> load(const QSqlDatabase &db, const QString &pid);
};

} // namespace hy
