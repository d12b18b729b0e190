#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "receipt_template.h"

#include <QSqlDatabase>
#include <QStringList>

namespace hy {

// The card-information receipt of the main window's quick lookup: the texts
// of the lookup fields as shown, printed with the shorter frame of the
// "Fcard" template (title 1, the fields, footer 1, the feed lines; one copy).
struct CardInfoReceipt {
    QString cardNo;
    QString name;
    QString cardType;
    QString state;
    QString balance;
    QString points;
    QString expiry;

    QStringList lines(const ReceiptTemplate &t) const;

    // Refused with focus "cardNo" when the card number is empty (the window
    // clears that field). Nothing is printed when there is no "Fcard" row;
    // a printer name shorter than 2 characters is refused with
    // "请先小票打印机". Otherwise one raw job; nothing is logged.
    Outcome print(const AppContext &ctx, Prompter &prompter) const;
};

} // namespace hy
