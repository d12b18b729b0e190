#pragma once

#include "item_rule_row.h"

#include "core/app_context.h"
#include "core/prompter.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The per-item discount rules of one card type: every goods has one spzk
// row for the card type; an active row makes checkout apply its own rate
// ("折扣优惠") or special unit price ("金额优惠") instead of the card type's
// default discount. Reads throw DbError; the changes are logged operations.
namespace hy::itemdiscounts {

// The rules are edited from the card-type settings and logged under them.
inline constexpr int kPurview = 4020;

enum class Kind { Rate, SpecialPrice };

QString kindText(Kind kind); // "折扣优惠" / "金额优惠"
inline QString rateKindText()
{
    return kindText(Kind::Rate);
}
inline QString specialKindText()
{
    return kindText(Kind::SpecialPrice);
}

// What the window shows and remembers for its card type.
struct ItemDiscountForm {
    int cardType = 0;
    QString typeName;       // "卡类型", trimmed
    Kind kind = Kind::Rate; // "优惠方式"
    double rate = 0;        // the remembered rate: the card type's Rebate
    double first = 0;       // "默认折扣" / "原价"
    double second = 0;      // "新折扣" / "优惠价"

    QString firstLabel() const;  // "默认折扣" / "原价"
    QString secondLabel() const; // "新折扣" / "优惠价"
};

// Reads card type `cardType`: its trimmed name, and its Rebate as both
// number fields and the remembered rate (0 when there is no such card type).
ItemDiscountForm load(const QSqlDatabase &db, int cardType);
// A change of "优惠方式" and Enter in "编号": fills the number fields from
// the card type (rate kind, read again, also remembered) or from the goods
// with code `code` (special-price kind; 0 when no goods has the code).
void lookUp(const QSqlDatabase &db, ItemDiscountForm &form, const QString &code);

// Goods without an active rule (left list) and with one (right list).
QList<ItemRuleRow> inactiveRows(const QSqlDatabase &db, int cardType);
QList<ItemRuleRow> activeRows(const QSqlDatabase &db, int cardType);
// Position of the goods with code `code` in `rows`, or -1.
int indexOfCode(const QList<ItemRuleRow> &rows, const QString &code);

// Opening the window: gives every goods without a row for the card type
// one, inactive, at the second number field's rate; existing rows are
// untouched. A database error is not shown (the rows are made again the
// next time); the log row is written only when rows were made.
Outcome ensureRows(const AppContext &ctx, Prompter &prompter, const ItemDiscountForm &form);
// Activates one row by the current kind's rule.
Outcome activate(const AppContext &ctx, Prompter &prompter, const ItemDiscountForm &form, const ItemRuleRow &row);
// ">>": activates every goods of the left list by the current kind's rule,
// each at its own price for the rate kind. With nothing to change, no log
// row is written (likewise for "<<").
Outcome activateAll(const AppContext &ctx, Prompter &prompter, const ItemDiscountForm &form);
// A click in the right list: deactivates one row, keeping its special price.
Outcome deactivate(const AppContext &ctx, Prompter &prompter, const ItemDiscountForm &form, const ItemRuleRow &row);
// "<<": deactivates every active row; `special` is the special price of the
// right list's current row.
Outcome deactivateAll(const AppContext &ctx, Prompter &prompter, const ItemDiscountForm &form, double special);

} // namespace hy::itemdiscounts
