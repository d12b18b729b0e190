/*
 * Holds the state of one card type's per-item discount window and reads and writes its spzk rows
 * directly, with no logging. load fills the number fields from RebateInfo, and ensureRows gives
 * every goods a row for the card type. The two lists split those rows by spzkxz. setKind and
 * lookUp refill the fields; activation writes the second field as the rule, and deactivation
 * writes the first field back.
 */
#include "item_discount_editor.h"

#include "app/database.h"
#include "app/text_format.h"

#include <QSqlQuery>

namespace hy {

namespace {

const QString kJoin =
    QStringLiteral(" FROM spinfo INNER JOIN spzk ON spzk.spid=spinfo.id WHERE spzk.cardtype=:cardtype");

// A row whose spzkxz is NULL falls into the inactive list through COALESCE, while the active list
// takes only non-zero values, so each row lands in exactly one list.
QList<ItemRuleRow> readRows(const QSqlDatabase &db, int cardType, bool active)
{
    const QString sql = QStringLiteral("SELECT spzk.id,spmc,dw,jm,sj,spzk.ysj,spzkl,ssje,zk1") + kJoin +
                        (active ? QStringLiteral(" AND spzkxz<>0") : QStringLiteral(" AND COALESCE(spzkxz,0)=0")) +
                        QStringLiteral(" ORDER BY spzk.id");
    QSqlQuery q = exec(db, sql, {{QStringLiteral(":cardtype"), cardType}});
    QList<ItemRuleRow> rows;
    while (q.next()) {
        ItemRuleRow r;
        r.id = q.value(0).toInt();
        r.name = q.value(1).toString();
        r.unit = q.value(2).toString();
        r.code = q.value(3).toString();
        r.price = q.value(4).toDouble();
        r.listPrice = q.value(5).toDouble();
        r.rate = q.value(6).toDouble();
        r.special = q.value(7).toDouble();
        r.kind = q.value(8).toString();
        rows << r;
    }
    return rows;
}

} // namespace

ItemDiscountEditor::ItemDiscountEditor(QSqlDatabase db, int cardType) : m_db(std::move(db)), m_cardType(cardType) {}

QString ItemDiscountEditor::kindText(Kind kind)
{
    return kind == Kind::Rate ? QStringLiteral("折扣优惠") : QStringLiteral("金额优惠");
}

QString ItemDiscountEditor::firstLabel() const
{
    return m_kind == Kind::Rate ? QStringLiteral("默认折扣") : QStringLiteral("原价");
}

QString ItemDiscountEditor::secondLabel() const
{
    return m_kind == Kind::Rate ? QStringLiteral("新折扣") : QStringLiteral("优惠价");
}

void ItemDiscountEditor::load()
{
    QSqlQuery q = exec(m_db, QStringLiteral("SELECT TypeName,Rebate FROM RebateInfo WHERE CardType=:key"),
                       {{QStringLiteral(":key"), m_cardType}});
    // When there is no RebateInfo row, the name is cleared and both fields are zeroed, but m_rate
    // keeps its earlier value.
    if (q.next()) {
        m_typeName = q.value(0).toString().trimmed();
        m_rate = m_first = m_second = q.value(1).toDouble();
    } else {
        m_typeName.clear();
        m_first = m_second = 0;
    }
}

void ItemDiscountEditor::ensureRows()
{
    try {
        Transaction tx(m_db);
        // All missing goods ids are gathered before any insert, so the inserts run only after this
        // select has been read to its end.
        QSqlQuery goods = exec(m_db,
                               QStringLiteral("SELECT id,sj FROM spinfo WHERE NOT EXISTS (SELECT 1 FROM spzk "
                                              "WHERE spzk.cardtype=:cardtype AND spzk.spid=spinfo.id) "
                                              "ORDER BY id DESC"),
                               {{QStringLiteral(":cardtype"), m_cardType}});
        QList<std::pair<int, double>> missing;
        while (goods.next())
            missing.append({goods.value(0).toInt(), goods.value(1).toDouble()});
        for (const auto &[id, price] : missing) {
            // Each new row starts inactive at the second field's rate, and ssje is that rate
            // applied to the price: 90 on 25.50 gives 22.95.
            exec(m_db,
                 QStringLiteral("INSERT INTO spzk(cardtype,spid,spzkl,ysj,ssje,spzkxz,lstj) "
                                "VALUES(:cardtype,:spid,:spzkl,:ysj,:ssje,0,0)"),
                 {{QStringLiteral(":cardtype"), m_cardType},
                  {QStringLiteral(":spid"), id},
                  {QStringLiteral(":spzkl"), m_second},
                  {QStringLiteral(":ysj"), price},
                  {QStringLiteral(":ssje"), money::round2(m_second * price / 100.0)}});
        }
        tx.commit();
    } catch (const DbError &) {
        // The rows are created again the next time the window opens.
    }
}

QList<ItemRuleRow> ItemDiscountEditor::inactiveRows() const
{
    return readRows(m_db, m_cardType, false);
}

QList<ItemRuleRow> ItemDiscountEditor::activeRows() const
{
    return readRows(m_db, m_cardType, true);
}

void ItemDiscountEditor::setKind(Kind kind, const QString &code)
{
    m_kind = kind;
    lookUp(code);
}

void ItemDiscountEditor::lookUp(const QString &code)
{
    if (m_kind == Kind::Rate) {
        // The card type of this window, read again (its rate may have changed).
        const QVariant rebate = scalar(m_db, QStringLiteral("SELECT Rebate FROM RebateInfo WHERE CardType=:key"),
                                       {{QStringLiteral(":key"), m_cardType}});
        // If the card type is gone, both fields drop to 0 but the remembered rate is kept, because
        // special-price activation still writes it.
        if (rebate.isValid())
            m_rate = m_first = m_second = rebate.toDouble();
        else
            m_first = m_second = 0;
        return;
    }
    // The query orders by id, so among goods that share a code the lowest id comes first; no match
    // sets both fields to 0.
    const QVariant price =
        scalar(m_db, QStringLiteral("SELECT sj FROM spinfo WHERE jm=:jm ORDER BY id"), {{QStringLiteral(":jm"), code}});
    m_first = m_second = price.isValid() ? price.toDouble() : 0.0;
}

void ItemDiscountEditor::activateRow(int id, double price)
{
    const bool rate = m_kind == Kind::Rate;
    // The rate kind stores the second field as spzkl and that rate on the price as ssje (90 on
    // 20.00 gives 18.00). The special-price kind stores the remembered card rate as spzkl and the
    // second field itself as ssje.
    exec(m_db, QStringLiteral("UPDATE spzk SET zk1=:zk1,spzkl=:spzkl,ssje=:ssje,spzkxz=1 WHERE id=:sid"),
         {{QStringLiteral(":zk1"), kindText(m_kind)},
          {QStringLiteral(":spzkl"), rate ? m_second : m_rate},
          {QStringLiteral(":ssje"), rate ? money::round2(m_second * price / 100.0) : m_second},
          {QStringLiteral(":sid"), id}});
}

void ItemDiscountEditor::activate(const ItemRuleRow &row)
{
    activateRow(row.id, row.price);
}

void ItemDiscountEditor::activateAll()
{
    // The left list is read first and commit is reached only after every one of its rows has been
    // updated.
    Transaction tx(m_db);
    for (const ItemRuleRow &row : inactiveRows())
        activateRow(row.id, row.price);
    tx.commit();
}

void ItemDiscountEditor::deactivate(const ItemRuleRow &row)
{
    // spzkl goes back to the first field, while ssje keeps the row's own special price.
    exec(m_db, QStringLiteral("UPDATE spzk SET spzkxz=0,spzkl=:spzkl,ssje=:ssje WHERE id=:sid"),
         {{QStringLiteral(":spzkl"), m_first},
          {QStringLiteral(":ssje"), row.special},
          {QStringLiteral(":sid"), row.id}});
}

void ItemDiscountEditor::deactivateAll(double special)
{
    // One statement covers every active row of the card type and gives them all the same `special`
    // value as ssje, whatever each row held before.
    exec(m_db,
         QStringLiteral("UPDATE spzk SET spzkxz=0,spzkl=:spzkl,ssje=:ssje WHERE cardtype=:cardtype AND spzkxz<>0"),
         {{QStringLiteral(":spzkl"), m_first},
          {QStringLiteral(":ssje"), special},
          {QStringLiteral(":cardtype"), m_cardType}});
}

int ItemDiscountEditor::indexOfCode(const QList<ItemRuleRow> &rows, const QString &code)
{
    // A linear search; the first row with an equal code wins.
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].code == code)
            return i;
    }
    return -1;
}

} // namespace hy
