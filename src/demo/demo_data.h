#pragma once

#include <QDateTime>
#include <QSqlDatabase>

namespace hy::demo {

struct Options {
    int members = 12;    // members, each with one card
    int goods = 20;      // goods beyond the fixed starter set
    int days = 7;        // days of sales history ending today
    int salesPerDay = 5; // settled sales per day
    QDateTime now;       // "today" of the shop; the current time when not set
};

// What populate() wrote, for the caller's summary line.
struct Summary {
    int members = 0;
    int goods = 0;
    int sales = 0;
    int recharges = 0;
    int reversals = 0; // sales taken back again; `sales` counts them
};

// Fills a freshly seeded database with a small clothing shop: card types,
// categories, units, colours, sizes, brands, goods, two operators, members
// with cards, and a settled sales history with its card journal and log:
// recharges, card changes and returns, reversals, points adjustments,
// exchanges and carry-overs among the sales. Every figure agrees with the
// journal: a card's balance is its issue, recharge and carry-over amounts
// less what it paid (a returned card's went back to the member), its points
// those of its sales and adjustments less what it exchanged or carried over.
// Deterministic for the same options. One transaction; throws DbError.
Summary populate(QSqlDatabase &db, const Options &options);

} // namespace hy::demo
