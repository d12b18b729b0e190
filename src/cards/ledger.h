#pragma once

#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace hy::ledger {

// One figure that the books do not prove: a card whose stored figure is not
// what its journal and sales make it, or a journal row or sale that does not
// agree with what it stands for.
struct Disagreement {
    QString subject;  // "会员卡[80001]", "单据[1234]", "流水[567]"
    QString figure;   // the column and what it is: "Balance(卡内余额)"
    QString expected; // what the books make it, as text ("" where nothing can be expected)
    QString stored;   // what the database holds, as text
    QString text() const;
};

struct Report {
    std::vector<Disagreement> disagreements;
    qint64 cards = 0;       // cards checked
    qint64 journalRows = 0; // journal rows read
    qint64 sales = 0;       // settled sales read
    bool holds() const { return disagreements.empty(); }
};

// Proves every card against its journal (CardBill) and its sales
// (ConsumeMaster): money (Balance), gift money (zsje), points (CurrentScore,
// TotalScore) and spending (TotalExpenditure), for cards in use, lost,
// returned, changed and returned-then-recharged. Every settled sale has its
// journal row, every sale journal row its sale or its reversal, and every
// journal row says what it did to the card the way its own figures do.
//
// A return zeroes the card's money, gift money and points, so those count
// from the card's last return; points earned and spending count over the
// card's whole life. Rows written before the journal carried each row's
// money (`yebd`, NULL there) are read as the program wrote them then: the
// gift of an issue or recharge went into the main account when the shop's
// `hbje` setting says so today, and an issue's gift points are its card
// type's. Reads only; throws DbError.
Report check(const QSqlDatabase &db);

} // namespace hy::ledger
