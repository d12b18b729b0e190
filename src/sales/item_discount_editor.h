#pragma once

#include "item_rule_row.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace hy {

// The per-item discount rules of one card type: every goods has one spzk
// row for the card type; an active row makes checkout apply its own rate
// ("折扣优惠") or special unit price ("金额优惠") instead of the card type's
// default discount. Holds what the window shows in its number fields.
// Database errors are thrown as DbError unless a method says otherwise.
class ItemDiscountEditor {
public:
    enum class Kind { Rate, SpecialPrice };

    ItemDiscountEditor(QSqlDatabase db, int cardType);

    static QString kindText(Kind kind); // "折扣优惠" / "金额优惠"
    static QString rateKindText() { return kindText(Kind::Rate); }
    static QString specialKindText() { return kindText(Kind::SpecialPrice); }

    // Reads the card type: its trimmed name, and its Rebate as both number
    // fields and the remembered rate (0 when there is no such card type).
    void load();
    // Gives every goods without a row for this card type one, inactive, at
    // the second number field's rate. One transaction; a database error
    // rolls it back and is otherwise ignored. Existing rows are untouched.
    void ensureRows();

    // Goods without an active rule (left list) and with one (right list).
    QList<ItemRuleRow> inactiveRows() const;
    QList<ItemRuleRow> activeRows() const;

    int cardType() const { return m_cardType; }
    QString typeName() const { return m_typeName; }
    Kind kind() const { return m_kind; }
    double rememberedRate() const { return m_rate; }
    // "默认折扣" / "原价" and "新折扣" / "优惠价".
    double firstValue() const { return m_first; }
    double secondValue() const { return m_second; }
    void setSecondValue(double v) { m_second = v; }
    QString firstLabel() const;
    QString secondLabel() const;

    // A change of "优惠方式": relabels the fields and fills them from the
    // card type (rate kind, read by the shown name) or from the goods with
    // code `code` (special-price kind; 0 when no goods has the code).
    void setKind(Kind kind, const QString &code);
    // Enter in "编号": the same look-up for the current kind.
    void lookUp(const QString &code);

    // Activates one row by the current kind's rule.
    void activate(const ItemRuleRow &row);
    // Activates every goods of the left list by the current kind's rule,
    // each at its own price for the rate kind. One transaction.
    void activateAll();
    // Deactivates one row, keeping its special price.
    void deactivate(const ItemRuleRow &row);
    // Deactivates every active row; `special` is the special price of the
    // right list's current row.
    void deactivateAll(double special);

    // Position of the goods with code `code` in `rows`, or -1.
    static int indexOfCode(const QList<ItemRuleRow> &rows, const QString &code);

private:
    void activateRow(int id, double price);

    QSqlDatabase m_db;
    int m_cardType;
    QString m_typeName;
    Kind m_kind = Kind::Rate;
    double m_rate = 0;
    double m_first = 0;
    double m_second = 0;
};

} // namespace hy
