#pragma once

#include <QString>

namespace hy {

// One goods of a card type's per-item rule list (a spzk row joined to its
// spinfo goods).
struct ItemRuleRow {
    int id = 0;           // spzk.id
    QString name;         // spmc
    QString unit;         // dw
    QString code;         // jm
    double price = 0;     // current selling price sj
    double listPrice = 0; // ysj: sj when the row was created
    double rate = 0;      // spzkl
    double special = 0;   // ssje
    QString kind;         // zk1
};

} // namespace hy
