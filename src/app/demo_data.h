#pragma once

#include <QSqlDatabase>

namespace hy::demo {

struct Options {
    int members = 12;     // members, each with one card
    int goods = 20;       // goods beyond the fixed starter set
    int days = 7;         // days of sales history ending today
    int salesPerDay = 5;  // settled sales per day
};

// Fills a freshly seeded database with a small shop: card types,
// categories, units, colours, sizes, brands, goods, members with cards and
// a short sales history. Deterministic for the same options. Throws DbError.
void populate(QSqlDatabase &db, const Options &options);

} // namespace hy::demo
