/*
 * Reads and sets the per-item discount rules of one card type as free functions over an
 * ItemDiscountForm, which the caller keeps between calls and passes to each write. load and lookUp
 * fill the form from RebateInfo or spinfo. Each write goes through runLogged under kPurview, with
 * log texts built from the form's type name plus the goods and rule where they apply. The bulk
 * writes turn off the success log when they changed nothing.
 */
#include "item_discounts.h"

#include "core/database.h"
#include "core/logged_operation.h"
#include "core/text_format.h"

#include <QSqlQuery>

namespace hy::itemdiscounts {

namespace {

const QString kJoin =
    QStringLiteral(" FROM spinfo INNER JOIN spzk ON spzk.spid=spinfo.id WHERE spzk.cardtype=:cardtype");

// NULL spzkxz counts as inactive through COALESCE, and the active list takes only non-zero values,
// so each row appears in exactly one list; both lists are ordered by spzk.id.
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

void activateRow(const QSqlDatabase &db, const ItemDiscountForm &form, int id, double price)
{
    const bool rate = form.kind == Kind::Rate;
    exec(db, QStringLiteral("UPDATE spzk SET zk1=:zk1,spzkl=:spzkl,ssje=:ssje,spzkxz=1 WHERE id=:sid"),
         {{QStringLiteral(":zk1"), kindText(form.kind)},
          {QStringLiteral(":spzkl"), rate ? form.second : form.rate},
          {QStringLiteral(":ssje"), rate ? money::round2(form.second * price / 100.0) : form.second},
          {QStringLiteral(":sid"), id}});
}

// "<what>成功.卡类型名[金卡]" and the same with "失败".
LoggedOp logged(const QString &what, const ItemDiscountForm &form, const QString &details = {})
{
    // Traced: "设置会员单品折扣" with type name 金卡 and details ",商品名称[A],新折扣[90]" gives the success text
    // "设置会员单品折扣成功.卡类型名[金卡],商品名称[A],新折扣[90]".
    const QString about = QStringLiteral(".卡类型名[") + form.typeName + QLatin1Char(']') + details;
    LoggedOp op;
    op.purview = kPurview;
    op.successText = what + QStringLiteral("成功") + about;
    op.failureText = what + QStringLiteral("失败") + about;
    return op;
}

QString goodsText(const ItemRuleRow &row)
{
    return QStringLiteral(",商品名称[") + row.name + QLatin1Char(']');
}

// The rule being set: ",新折扣[90]" or ",优惠价[60]".
QString ruleText(const ItemDiscountForm &form)
{
    return QLatin1Char(',') + form.secondLabel() + QLatin1Char('[') + fmt::general(form.second) + QLatin1Char(']');
}

} // namespace

QString kindText(Kind kind)
{
    return kind == Kind::Rate ? QStringLiteral("折扣优惠") : QStringLiteral("金额优惠");
}

QString ItemDiscountForm::firstLabel() const
{
    return kind == Kind::Rate ? QStringLiteral("默认折扣") : QStringLiteral("原价");
}

QString ItemDiscountForm::secondLabel() const
{
    return kind == Kind::Rate ? QStringLiteral("新折扣") : QStringLiteral("优惠价");
}

ItemDiscountForm load(const QSqlDatabase &db, int cardType)
{
    ItemDiscountForm form;
    form.cardType = cardType;
    QSqlQuery q = exec(db, QStringLiteral("SELECT TypeName,Rebate FROM RebateInfo WHERE CardType=:key"),
                       {{QStringLiteral(":key"), cardType}});
    // Without a RebateInfo row, the form keeps its default type name and number fields; only
    // cardType is set.
    if (q.next()) {
        form.typeName = q.value(0).toString().trimmed();
        form.rate = form.first = form.second = q.value(1).toDouble();
    }
    return form;
}

void lookUp(const QSqlDatabase &db, ItemDiscountForm &form, const QString &code)
{
    if (form.kind == Kind::Rate) {
        // The card type of this window, read again (its rate may have changed).
        const QVariant rebate = scalar(db, QStringLiteral("SELECT Rebate FROM RebateInfo WHERE CardType=:key"),
                                       {{QStringLiteral(":key"), form.cardType}});
        // A vanished card type zeroes both fields but leaves form.rate alone, because
        // special-price activation still writes it as spzkl.
        if (rebate.isValid())
            form.rate = form.first = form.second = rebate.toDouble();
        else
            form.first = form.second = 0;
        return;
    }
    // The query orders by id, so among goods that share a code the lowest id comes first; no match
    // sets both fields to 0.
    const QVariant price =
        scalar(db, QStringLiteral("SELECT sj FROM spinfo WHERE jm=:jm ORDER BY id"), {{QStringLiteral(":jm"), code}});
    form.first = form.second = price.isValid() ? price.toDouble() : 0.0;
}

QList<ItemRuleRow> inactiveRows(const QSqlDatabase &db, int cardType)
{
    return readRows(db, cardType, false);
}

QList<ItemRuleRow> activeRows(const QSqlDatabase &db, int cardType)
{
    return readRows(db, cardType, true);
}

int indexOfCode(const QList<ItemRuleRow> &rows, const QString &code)
{
    // A linear scan that returns the first equal code.
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].code == code)
            return i;
    }
    return -1;
}

Outcome ensureRows(const AppContext &ctx, Prompter &prompter, const ItemDiscountForm &form)
{
    LoggedOp op = logged(QStringLiteral("新增会员单品折扣记录"), form);
    // showError is turned off for this call only; the other writes keep the default that logged()
    // leaves.
    op.showError = false;
    return runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &done) {
        QSqlQuery goods = exec(db,
                               QStringLiteral("SELECT id,sj FROM spinfo WHERE NOT EXISTS (SELECT 1 FROM spzk "
                                              "WHERE spzk.cardtype=:cardtype AND spzk.spid=spinfo.id) "
                                              "ORDER BY id DESC"),
                               {{QStringLiteral(":cardtype"), form.cardType}});
        // The missing goods are read in full before the inserts begin, so no insert runs while the
        // select is still open.
        QList<std::pair<int, double>> missing;
        while (goods.next())
            missing.append({goods.value(0).toInt(), goods.value(1).toDouble()});
        // Each row starts inactive (spzkxz 0, lstj 0) at the second field's rate, so 90 on a 30.00
        // goods gives ssje 27.00.
        for (const auto &[id, price] : missing) {
            exec(db,
                 QStringLiteral("INSERT INTO spzk(cardtype,spid,spzkl,ysj,ssje,spzkxz,lstj) "
                                "VALUES(:cardtype,:spid,:spzkl,:ysj,:ssje,0,0)"),
                 {{QStringLiteral(":cardtype"), form.cardType},
                  {QStringLiteral(":spid"), id},
                  {QStringLiteral(":spzkl"), form.second},
                  {QStringLiteral(":ysj"), price},
                  {QStringLiteral(":ssje"), money::round2(form.second * price / 100.0)}});
        }
        // Opening the window again with nothing new writes no row.
        done.logSuccess = !missing.isEmpty();
        // The count goes only into the success text, for example ",商品数[3]" for three new rows.
        done.successText += QStringLiteral(",商品数[%1]").arg(missing.size());
    });
}

Outcome activate(const AppContext &ctx, Prompter &prompter, const ItemDiscountForm &form, const ItemRuleRow &row)
{
    // The log text carries the goods name and the form's current second field, which is the same
    // value activateRow writes.
    return runLogged(ctx, prompter, logged(QStringLiteral("设置会员单品折扣"), form, goodsText(row) + ruleText(form)),
                     [&](const QSqlDatabase &db, LoggedOp &) { activateRow(db, form, row.id, row.price); });
}

Outcome activateAll(const AppContext &ctx, Prompter &prompter, const ItemDiscountForm &form)
{
    return runLogged(ctx, prompter, logged(QStringLiteral("设置全部会员单品折扣"), form, ruleText(form)),
                     [&](const QSqlDatabase &db, LoggedOp &done) {
                         // The left list is read inside the callback, on the same connection as
                         // the updates, so the rows activated are the ones present at that moment.
                         const QList<ItemRuleRow> rows = inactiveRows(db, form.cardType);
                         for (const ItemRuleRow &row : rows)
                             activateRow(db, form, row.id, row.price);
                         // An empty left list changes nothing and writes no row.
                         done.logSuccess = !rows.isEmpty();
                     });
}

Outcome deactivate(const AppContext &ctx, Prompter &prompter, const ItemDiscountForm &form, const ItemRuleRow &row)
{
    return runLogged(ctx, prompter, logged(QStringLiteral("取消会员单品折扣"), form, goodsText(row)),
                     [&](const QSqlDatabase &db, LoggedOp &) {
                         // spzkl returns to the form's first field, while ssje keeps the row's own
                         // special price.
                         exec(db, QStringLiteral("UPDATE spzk SET spzkxz=0,spzkl=:spzkl,ssje=:ssje WHERE id=:sid"),
                              {{QStringLiteral(":spzkl"), form.first},
                               {QStringLiteral(":ssje"), row.special},
                               {QStringLiteral(":sid"), row.id}});
                     });
}

Outcome deactivateAll(const AppContext &ctx, Prompter &prompter, const ItemDiscountForm &form, double special)
{
    return runLogged(ctx, prompter, logged(QStringLiteral("取消全部会员单品折扣"), form),
                     [&](const QSqlDatabase &db, LoggedOp &done) {
                         // One UPDATE sets every active row's ssje to the single `special` value
                         // and its spzkl to the first field; the number of affected rows decides
                         // whether the success is logged.
                         const QSqlQuery q = exec(db,
                                                  QStringLiteral("UPDATE spzk SET spzkxz=0,spzkl=:spzkl,ssje=:ssje "
                                                                 "WHERE cardtype=:cardtype AND spzkxz<>0"),
                                                  {{QStringLiteral(":spzkl"), form.first},
                                                   {QStringLiteral(":ssje"), special},
                                                   {QStringLiteral(":cardtype"), form.cardType}});
                         // An empty right list changes nothing and writes no row.
                         done.logSuccess = q.numRowsAffected() > 0;
                     });
}

} // namespace hy::itemdiscounts
