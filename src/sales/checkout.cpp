/*
 * Runs a till's pending sale. Such a sale is a ConsumeMaster header marked by pendingMarker() in
 * CardID, together with its ConsumeDetail lines and the stock and card counts those lines take.
 * openSale clears left-over pending sales, then opens and holds a new one. addLine, editLine and
 * deleteLine change lines only while isPending holds, and adjust spinfo stock in the same
 * transaction. dropSale gives everything back, deletes the sale and releases the hold. loadCard
 * and priceFor supply the card and per-item prices that addLine and repriceLines apply, totals,
 * roundTotals and proposeDirect turn the lines into the amounts shown, and loadSettings reads the
 * rounding, gift and SMS options.
 */
#include "checkout.h"

#include "core/database.h"
#include "core/settings.h"
#include "core/shop_lock.h"
#include "core/sql_text.h"
#include "core/text_format.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace hy::checkout {

namespace {

// Every SQL text and bind name here passes through this function, so the literals may hold UTF-8
// text.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

int intParam(const QSqlDatabase &db, const QString &name)
{
    // Trimmed before toInt, so a missing or non-numeric parameter reads as 0.
    return settings::sysParam(db, name).trimmed().toInt();
}

// Gives back what a line took: the stock of a goods line, the card's count
// and the stock of a count line. The direct-sale line took nothing.
void giveBack(const QSqlDatabase &db, const QString &kind, int itemId, double num, const QString &cardId)
{
    // The card's count goes back only when a card id is given; openSale passes none for left-over
    // sales, so they get only their stock back.
    if (kind == countKind() && !cardId.isEmpty())
        exec(db, s("UPDATE kzssp SET num=num+:n WHERE CardID=:c AND SM1=:k AND ConsumeItemID=:i"),
             {{s(":n"), num}, {s(":c"), cardId}, {s(":k"), countKind()}, {s(":i"), itemId}});
    // Stock is restored only for goods whose jrkc equals stockGoods(), so uncounted goods keep
    // their kc; a line of any other kind touches nothing.
    if (kind == countKind() || kind == goodsKind())
        exec(db, s("UPDATE spinfo SET kc=kc+:n WHERE id=:i AND jrkc=:j"),
             {{s(":n"), num}, {s(":i"), itemId}, {s(":j"), stockGoods()}});
}

SaleLine lineFrom(const QSqlQuery &q)
{
    // Columns are found by name through the record, so the column order of the SELECT does not
    // matter; both callers select kLineColumns.
    const QSqlRecord r = q.record();
    SaleLine l;
    l.id = q.value(r.indexOf(s("ID"))).toLongLong();
    l.itemId = q.value(r.indexOf(s("ConsumeItemID"))).toInt();
    l.name = q.value(r.indexOf(s("ConItemName"))).toString();
    l.unit = q.value(r.indexOf(s("condw"))).toString();
    l.num = q.value(r.indexOf(s("Num"))).toDouble();
    l.price = q.value(r.indexOf(s("Price"))).toDouble();
    l.cost = q.value(r.indexOf(s("Cost"))).toDouble();
    l.rebate = q.value(r.indexOf(s("Rebate"))).toDouble();
    l.realPay = q.value(r.indexOf(s("RealPay"))).toDouble();
    l.kind = q.value(r.indexOf(s("SM1"))).toString();
    l.remark = q.value(r.indexOf(s("Detbz"))).toString();
    l.yhj = q.value(r.indexOf(s("yhj"))).toDouble();
    l.jhj = q.value(r.indexOf(s("jhj"))).toDouble();
    return l;
}

const QString kLineColumns =
    QStringLiteral("ID,ConsumeItemID,ConItemName,condw,Num,Price,Cost,Rebate,RealPay,SM1,Detbz,yhj,jhj");

std::optional<SaleLine> lineById(const QSqlDatabase &db, qint64 sale, qint64 id)
{
    // Both the line id and the sale must match, so an id that belongs to another sale is not
    // found.
    QSqlQuery q =
        exec(db, QStringLiteral("SELECT ") + kLineColumns + s(" FROM ConsumeDetail WHERE ID=:id AND ConsumeSN=:s"),
             {{s(":id"), id}, {s(":s"), sale}});
    if (!q.next())
        return std::nullopt;
    return lineFrom(q);
}

qint64 cents(double v)
{
    return money::toCents(v);
}

} // namespace

CheckoutSettings loadSettings(const QSqlDatabase &db)
{
    CheckoutSettings out;
    // A parameter value of 2 means on; 0, 1 and a missing parameter all mean off.
    out.truncateTotals = intParam(db, s("fedttwqz")) == 2;
    out.roundUpTotals = intParam(db, s("fedtjwqz")) == 2;
    bool found = false;
    const QString hbje = settings::sysParam(db, s("hbje"), &found).trimmed();
    // A missing hbje means shown and not printed; 1 means hidden; 2 means shown and printed; any
    // other value means shown and not printed.
    out.giftShown = !(found && hbje.toInt() == 1);
    out.giftPrinted = found && hbje.toInt() == 2;
    QSqlQuery q = exec(db, s("SELECT Isset,set1,set2,set3 FROM setsms WHERE PID=:p"), {{s(":p"), s("Consumesms")}});
    // Without a Consumesms row, the SMS fields keep their defaults.
    if (q.next()) {
        out.smsTicked = q.value(0).toInt() == 2;
        out.sms1 = q.value(1).toString();
        out.sms2 = q.value(2).toString();
        out.sms3 = q.value(3).toString();
    }
    return out;
}

qint64 openSale(const AppContext &ctx)
{
    const QSqlDatabase db = ctx.db();
    Transaction tx(db);
    // A window that never closed left its pending sale: its lines still hold
    // their stock, so it is given back before the lines and header go.
    // On a server only sales no other till holds are left over: another
    // till's open sale is its own. Each left-over sale is locked before its
    // stock is given back, so that one settled meanwhile by its own till is
    // seen as settled and left alone.
    QList<qint64> leftOver;
    {
        QSqlQuery q = exec(db,
                           s("SELECT m.ConsumeSN FROM ConsumeMaster m WHERE m.CardID=:p") +
                               notHeldByAnotherTill(db, s("m.ConsumeSN")) + forUpdate(db),
                           {{s(":p"), pendingMarker()}});
        // The numbers are all collected, and the query is closed by its scope, before any other
        // statement runs on the connection.
        while (q.next())
            leftOver << q.value(0).toLongLong();
    }
    for (const qint64 old : leftOver) {
        QSqlQuery q =
            exec(db, s("SELECT ConsumeItemID,Num,SM1 FROM ConsumeDetail WHERE ConsumeSN=:s"), {{s(":s"), old}});
        while (q.next())
            giveBack(db, q.value(2).toString(), q.value(0).toInt(), q.value(1).toDouble(), QString());
        // Closes the cursor before the deletes touch the same table.
        q.finish();
        exec(db, s("DELETE FROM ConsumeDetail WHERE ConsumeSN=:s"), {{s(":s"), old}});
        // The CardID condition keeps a header that is no longer pending from being deleted.
        exec(db, s("DELETE FROM ConsumeMaster WHERE ConsumeSN=:s AND CardID=:p"),
             {{s(":s"), old}, {s(":p"), pendingMarker()}});
    }
    // RETURNING gives the new ConsumeSN in the same statement; the new header starts with no
    // lines.
    QSqlQuery ins =
        exec(db, s("INSERT INTO ConsumeMaster(CardID,UserID,BMMC,ConsumeTime) VALUES(:c,:u,:b,:t) RETURNING ConsumeSN"),
             {{s(":c"), pendingMarker()},
              {s(":u"), ctx.operatorId},
              {s(":b"), ctx.branchName},
              {s(":t"), fmt::dbDateTime(ctx.now())}});
    // An insert that returns no row becomes a DbError, so callers handle a single error type.
    if (!ins.next())
        throw DbError(s("no sale number"));
    const qint64 sale = ins.value(0).toLongLong();
    ins.finish();
    // Held before another till can see it (a session's lock outlives the
    // transaction).
    holdPendingSale(db, sale);
    try {
        tx.commit();
    } catch (const DbError &) {
        releasePendingSale(db, sale);
        throw;
    }
    return sale;
}

std::optional<SaleCard> loadCard(const AppContext &ctx, const QString &cardId)
{
    // These are inner joins, so a card that lacks its customer row or its card-type row is not
    // found.
    QSqlQuery q = exec(ctx.db(),
                       s("SELECT zsje,Mobile,CardInfo.CardType AS CardType,BirthDay,jfgz,jzgz,sm2,Kyxq,"
                         "CardInfo.BZ AS cBZ,CardInfo.CustomerID AS cid,Balance,CardState,CurrentScore,CustomerName,"
                         "TypeName,Rebate FROM CardInfo,CustomerInfo,RebateInfo "
                         "WHERE CardInfo.CustomerID=CustomerInfo.CustomerID AND RebateInfo.CardType=CardInfo.CardType "
                         "AND CardID=:c"),
                       {{s(":c"), cardId}});
    if (!q.next())
        return std::nullopt;
    const QSqlRecord r = q.record();
    auto v = [&](const char *name) { return q.value(r.indexOf(s(name))); };
    // A card in any other state is reported the same way as a missing card.
    if (v("CardState").toString() != s("正使用"))
        return std::nullopt;
    SaleCard c;
    c.kind = SaleKind::Card;
    c.cardId = cardId;
    c.cardType = v("CardType").toInt();
    c.jfgz = v("jfgz").toDouble();
    c.jzgz = v("jzgz").toDouble();
    c.mobile = v("Mobile").toString();
    c.customerId = v("cid").toString();
    c.gift = v("zsje").toDouble();
    // Balance is stored in cents.
    c.balance = money::fromCents(v("Balance").toLongLong());
    c.name = v("CustomerName").toString();
    c.typeName = v("TypeName").toString();
    c.defaultDiscount = money::roundTo(v("Rebate").toDouble(), 0);
    // CurrentScore is divided by 100 and truncated, e.g. 12345 gives 123.
    c.points = static_cast<qint64>(std::trunc(v("CurrentScore").toDouble() / 100.0));
    c.remark = v("cBZ").toString();

    const QString birthDay = v("BirthDay").toString();
    // Characters 5 to 9 of a date text such as "1990-03-15" give "03-15"; a shorter text gives a
    // shorter or empty value.
    c.birthday = birthDay.mid(5, 5);
    const QDate today = ctx.clock().today();
    const QString from = today.toString(s("MM-dd"));
    const QString to = today.addDays(7).toString(s("MM-dd"));
    // Compared as MM-dd strings from today up to, but not including, today plus seven days; e.g.
    // today 03-10 covers "03-10" to "03-16".
    c.birthdaySoon = !c.birthday.isEmpty() && c.birthday >= from && c.birthday < to;

    const QString kyxq = v("Kyxq").toString();
    c.expiry = kyxq.left(10);
    const QDateTime expiry = fmt::parseDbDateTime(kyxq);
    // An expiry that does not parse never counts as expired; the expiry shown is the first ten
    // characters.
    c.expired = expiry.isValid() && ctx.now() > expiry;

    const QString sm2 = v("sm2").toString().trimmed();
    // An empty sm2 and "1" both mean there is no photo.
    if (!sm2.isEmpty() && sm2 != s("1"))
        c.photoPath = ctx.path(sm2);
    return c;
}

SaleCard walkIn()
{
    return SaleCard{};
}

GoodsQuery goodsQuery(const QString &code)
{
    GoodsQuery g;
    // Only goods whose jy is "上架" are listed, with the newest id first.
    g.sql = s("SELECT id,spmc,jm,dw,sj,kc,spys,spcc,jrkc FROM spinfo WHERE jy=:jy");
    g.binds.insert(s(":jy"), s("上架"));
    if (!code.isEmpty()) {
        // The code is matched against jm through the pattern that likePrefix builds, with the
        // clause that likeEscape adds.
        g.sql += s(" AND jm LIKE :jm") + likeEscape();
        g.binds.insert(s(":jm"), likePrefix(code));
    }
    g.sql += s(" ORDER BY id DESC");
    return g;
}

GoodsQuery goodsQuery(const QSqlDatabase &db, const QString &code)
{
    // Without a code there is nothing to count, so the plain query is used.
    GoodsQuery g = goodsQuery(code);
    if (code.isEmpty())
        return g;
    // Counting through the index stops early; many matches mean the newest
    // goods fill the first screen long before the table is read through,
    // while sorting them all by number would cost more.
    constexpr int kMany = 2000;
    // The inner LIMIT caps the count at kMany, so 5000 matches count as 2000.
    const int matches =
        scalar(db,
               s("SELECT count(*) FROM (SELECT 1 FROM spinfo WHERE jm LIKE :jm") + likeEscape() + s(" LIMIT :n) AS m"),
               {{s(":jm"), likePrefix(code)}, {s(":n"), kMany}})
            .toInt();
    if (matches >= kMany)
        g.sql.replace(s(" AND jm LIKE :jm"), s(" AND (jm || '') LIKE :jm"));
    return g;
}

QList<SaleLine> lines(const QSqlDatabase &db, qint64 sale)
{
    QList<SaleLine> out;
    QSqlQuery q =
        exec(db, QStringLiteral("SELECT ") + kLineColumns + s(" FROM ConsumeDetail WHERE ConsumeSN=:s ORDER BY ID"),
             {{s(":s"), sale}});
    // Lines come back in ID order, which is the order they were added.
    while (q.next())
        out << lineFrom(q);
    return out;
}

double LinePricing::amount(double price, double quantity) const
{
    // A special-price line charges unitPrice per unit and ignores price and rate.
    if (specialAmount)
        return money::round2(quantity * unitPrice);
    // Otherwise the line is charged price at rate percent, e.g. price 25, rate 80 and quantity 3
    // give 25 × 0.8 × 3 = 60.00.
    return money::round2(price * (rate / 100.0) * quantity);
}

LinePricing priceFor(const QSqlDatabase &db, int cardType, double defaultDiscount, int goodsId, double price)
{
    LinePricing p;
    // The per-item rule flag is stored as 1 (active) / 0.
    QSqlQuery q = exec(db, s("SELECT spzkl,ssje,zk1 FROM spzk WHERE cardtype=:t AND spid=:id AND spzkxz=1"),
                       {{s(":t"), cardType}, {s(":id"), goodsId}});
    // A per-item rule for this card type and goods wins over the card's default discount.
    if (q.next()) {
        p.rate = q.value(0).toDouble();
        p.unitPrice = q.value(1).toDouble();
        p.kind = q.value(2).toString();
        p.specialAmount = p.kind == specialPriceKind();
    } else {
        p.rate = defaultDiscount;
        p.kind = defaultKindText();
        // The default unit price, e.g. a price of 19.90 at 88 gives 17.512, stored as 17.51.
        p.unitPrice = money::round2(price * p.rate / 100.0);
    }
    return p;
}

bool isPending(const QSqlDatabase &db, qint64 sale)
{
    // True only while the header still carries the pending marker, so line changes stop once a
    // sale no longer has it.
    return scalar(db, s("SELECT 1 FROM ConsumeMaster WHERE ConsumeSN=:s AND CardID=:p"),
                  {{s(":s"), sale}, {s(":p"), pendingMarker()}})
        .isValid();
}

Outcome addLine(const AppContext &ctx, Prompter &prompter, const AddLineInput &in)
{
    if (in.goodsId == 0) {
        prompter.info(noGoodsText());
        return Outcome::refused(fieldCode());
    }
    // Written as a negation so that a NaN quantity is refused too.
    if (!(in.quantity > 0)) {
        prompter.info(quantityText());
        return Outcome::refused(fieldQuantity());
    }
    const QSqlDatabase db = ctx.db();
    try {
        // A sale that is no longer pending is refused silently.
        if (!isPending(db, in.sale))
            return Outcome::refused();
        QSqlQuery g =
            exec(db, s("SELECT spmc,jm,dw,lbid,sppp,sj,jj,kc,jrkc FROM spinfo WHERE id=:id"), {{s(":id"), in.goodsId}});
        if (!g.next()) {
            prompter.info(noGoodsText());
            return Outcome::refused(fieldCode());
        }
        const QString name = g.value(0).toString();
        const QString code = g.value(1).toString();
        const QString unit = g.value(2).toString();
        const QVariant category = g.value(3);
        const QString brand = g.value(4).toString();
        const double price = g.value(5).toDouble();
        const double purchase = g.value(6).toDouble();
        const double stock = g.value(7).toDouble();
        const bool counted = g.value(8).toString() == stockGoods();
        // Closed before the pricing and detail queries run on the same connection.
        g.finish();
        const LinePricing p = priceFor(db, in.cardType, in.defaultDiscount, in.goodsId, price);
        // The stock check runs only for counted goods and only asks; if the operator agrees, the
        // sale goes past stock and kc becomes negative.
        if (counted && in.quantity > stock && !prompter.ask(lowStockText()))
            return Outcome::refused(fieldQuantity());
        const double amount = p.amount(price, in.quantity);

        // The line write and the stock change run in one transaction.
        Transaction tx(db);
        QSqlQuery e = exec(db,
                           s("SELECT ID,Num,Cost,RealPay,jhj FROM ConsumeDetail "
                             "WHERE ConsumeSN=:s AND ConsumeItemID=:i AND SM1=:k"),
                           {{s(":s"), in.sale}, {s(":i"), in.goodsId}, {s(":k"), goodsKind()}});
        // Goods already on the sale as a goods line are merged into that line: e.g. a line of 2 at
        // 10.00, plus 3 more at a current price of 10.00, gives Num 5 and Cost 20.00 + 30.00 =
        // 50.00, and RealPay grows by this addition's amount.
        if (e.next()) {
            const qint64 id = e.value(0).toLongLong();
            const double num = e.value(1).toDouble() + in.quantity;
            const double cost = money::round2(e.value(2).toDouble() + in.quantity * price);
            const double pay = money::round2(e.value(3).toDouble() + amount);
            // zcb is recomputed as the line's jhj times the new total quantity, not added to.
            const double zcb = money::round2(e.value(4).toDouble() * num);
            e.finish();
            exec(db, s("UPDATE ConsumeDetail SET Num=:n,Cost=:c,RealPay=:r,zcb=:z WHERE ID=:id"),
                 {{s(":n"), num}, {s(":c"), cost}, {s(":r"), pay}, {s(":z"), zcb}, {s(":id"), id}});
        } else {
            e.finish();
            exec(db,
                 s("INSERT INTO ConsumeDetail(ConsumeSN,ConsumeItemID,ConItemName,conTM,condw,SM1,splx,dsppp,BMMC,"
                   "Num,Price,Cost,Rebate,RealPay,yhj,jhj,zcb) "
                   "VALUES(:s,:i,:n,:tm,:dw,:k,:lx,:pp,:b,:num,:price,:cost,:rate,:pay,:yhj,:jhj,:zcb)"),
                 {{s(":s"), in.sale},
                  {s(":i"), in.goodsId},
                  {s(":n"), name},
                  {s(":tm"), code},
                  {s(":dw"), unit},
                  {s(":k"), goodsKind()},
                  {s(":lx"), category},
                  {s(":pp"), brand},
                  {s(":b"), ctx.branchName},
                  {s(":num"), in.quantity},
                  {s(":price"), price},
                  {s(":cost"), money::round2(in.quantity * price)},
                  {s(":rate"), p.rate},
                  {s(":pay"), amount},
                  {s(":yhj"), p.unitPrice},
                  {s(":jhj"), purchase},
                  {s(":zcb"), money::round2(in.quantity * purchase)}});
        }
        // counted already tested jrkc, so only counted goods lose stock here.
        if (counted)
            exec(db, s("UPDATE spinfo SET kc=kc-:q WHERE id=:id"), {{s(":q"), in.quantity}, {s(":id"), in.goodsId}});
        tx.commit();
    } catch (const DbError &err) {
        prompter.error(err.text());
        // Any database error focuses the quantity field.
        return Outcome::refused(fieldQuantity());
    }
    return Outcome::success();
}

void repriceLines(const QSqlDatabase &db, qint64 sale, int cardType, double defaultDiscount)
{
    Transaction tx(db);
    for (const SaleLine &l : lines(db, sale)) {
        // Only goods lines are repriced; count lines and direct-sale lines keep their amounts.
        if (l.kind != goodsKind())
            continue;
        const LinePricing p = priceFor(db, cardType, defaultDiscount, l.itemId, l.price);
        // Uses the stored price and quantity; Cost stays as it was.
        exec(db, s("UPDATE ConsumeDetail SET Rebate=:r,yhj=:y,RealPay=:p WHERE ID=:id"),
             {{s(":r"), p.rate}, {s(":y"), p.unitPrice}, {s(":p"), p.amount(l.price, l.num)}, {s(":id"), l.id}});
    }
    tx.commit();
}

Outcome editLine(const AppContext &ctx, Prompter &prompter, const LineEditInput &in)
{
    const QSqlDatabase db = ctx.db();
    try {
        if (!isPending(db, in.sale))
            return Outcome::refused();
        const std::optional<SaleLine> found = lineById(db, in.sale, in.lineId);
        if (!found)
            return Outcome::refused();
        SaleLine l = *found;
        // The remark is written at once, with no number parsing and no transaction.
        if (in.column == LineColumn::Remark) {
            exec(db, s("UPDATE ConsumeDetail SET Detbz=:b WHERE ID=:id"),
                 {{s(":b"), in.value.toString()}, {s(":id"), l.id}});
            return Outcome::success();
        }
        if (in.column == LineColumn::Kind)
            return Outcome::refused(fieldGrid()); // the kind decides what the line gives back
        bool ok = false;
        // The value is parsed and rounded to two decimals; text that is not a number is refused
        // without a prompt.
        const double v = money::round2(in.value.toString().trimmed().toDouble(&ok));
        if (!ok)
            return Outcome::refused(fieldGrid());
        if (in.column == LineColumn::Quantity) {
            // Count lines keep their quantity; a new quantity must be above 0, and values in the
            // other columns must be at least 0.
            if (l.kind == countKind())
                return Outcome::refused(fieldGrid());
            if (!(v > 0)) {
                prompter.info(quantityText());
                return Outcome::refused(fieldGrid());
            }
        } else if (v < 0) {
            prompter.info(negativeText());
            return Outcome::refused(fieldGrid());
        }
        Transaction tx(db);
        switch (in.column) {
        case LineColumn::Quantity:
            // Stock moves by the difference: changing 2 to 5 takes 3 more from kc, and changing 5
            // to 2 gives 3 back; only goods whose jrkc is stockGoods() are touched.
            if (l.kind == goodsKind())
                exec(db, s("UPDATE spinfo SET kc=kc-:d WHERE id=:id AND jrkc=:j"),
                     {{s(":d"), v - l.num}, {s(":id"), l.itemId}, {s(":j"), stockGoods()}});
            l.num = v;
            l.cost = money::round2(l.num * l.price);
            // A change of quantity or price recomputes Cost, then RealPay from the stored Rebate,
            // e.g. 4 × 12.50 = 50.00 at 90 gives 45.00.
            l.realPay = money::round2(l.rebate * l.cost / 100.0);
            break;
        case LineColumn::Price:
            l.price = v;
            l.cost = money::round2(l.num * l.price);
            l.realPay = money::round2(l.rebate * l.cost / 100.0);
            break;
        case LineColumn::Cost:
            // A Cost change leaves RealPay as it was.
            l.cost = v;
            break;
        case LineColumn::Rebate:
            l.rebate = v;
            // Recomputed from Num × Price, not from the stored Cost, so an edited Cost does not
            // carry into RealPay.
            l.realPay = money::round2(l.num * l.price * l.rebate / 100.0);
            break;
        case LineColumn::RealPay:
            l.realPay = v;
            break;
        case LineColumn::Kind:
        case LineColumn::Remark:
            break;
        }
        // Every numeric edit writes all six values back, and zcb is always jhj × Num.
        exec(db, s("UPDATE ConsumeDetail SET Num=:n,Price=:p,Cost=:c,Rebate=:r,RealPay=:rp,zcb=:z WHERE ID=:id"),
             {{s(":n"), l.num},
              {s(":p"), l.price},
              {s(":c"), l.cost},
              {s(":r"), l.rebate},
              {s(":rp"), l.realPay},
              {s(":z"), money::round2(l.jhj * l.num)},
              {s(":id"), l.id}});
        tx.commit();
    } catch (const DbError &err) {
        prompter.error(err.text());
        return Outcome::refused(fieldGrid());
    }
    return Outcome::success();
}

Outcome deleteLine(const AppContext &ctx, Prompter &prompter, const DeleteLineInput &in)
{
    const QSqlDatabase db = ctx.db();
    try {
        if (!isPending(db, in.sale))
            return Outcome::refused();
        const std::optional<SaleLine> l = lineById(db, in.sale, in.lineId);
        if (!l)
            return Outcome::refused();
        // Asks with No as the default; declining leaves the line untouched.
        if (!prompter.askDefaultNo(s("是否删除消费商品<") + l->name + s(">?")))
            return Outcome::refused();
        Transaction tx(db);
        // Passes the card id, so a count line returns its count to the card as well as its stock.
        giveBack(db, l->kind, l->itemId, l->num, in.cardId);
        exec(db, s("DELETE FROM ConsumeDetail WHERE ID=:id"), {{s(":id"), l->id}});
        tx.commit();
    } catch (const DbError &err) {
        prompter.error(err.text());
        return Outcome::refused();
    }
    return Outcome::success();
}

void dropSale(const AppContext &ctx, qint64 sale, const QString &cardId)
{
    const QSqlDatabase db = ctx.db();
    Transaction tx(db);
    // A sale that is already settled or dropped is left alone, and its hold is not released here.
    if (!isPending(db, sale))
        return;
    for (const SaleLine &l : lines(db, sale))
        giveBack(db, l.kind, l.itemId, l.num, cardId);
    exec(db, s("DELETE FROM ConsumeDetail WHERE ConsumeSN=:s"), {{s(":s"), sale}});
    exec(db, s("DELETE FROM ConsumeMaster WHERE ConsumeSN=:s AND CardID=:p"),
         {{s(":s"), sale}, {s(":p"), pendingMarker()}});
    tx.commit();
    // The hold is released after the commit, matching openSale, which takes it before its commit.
    releasePendingSale(db, sale);
}

Totals roundTotals(double due, double pay, const CheckoutSettings &st)
{
    auto shape = [&](double v) {
        // Works in whole cents so that the fraction test is exact.
        qint64 c = cents(v);
        // In C++ the remainder keeps the sign of the value: 12.34 gives 34, and -12.34 gives -34.
        const qint64 frac = c % 100;
        // Truncation wins when both options are set: 12.34 becomes 12.00 and -12.34 becomes
        // -12.00.
        if (st.truncateTotals)
            c -= frac;
        else if (st.roundUpTotals && frac != 0)
            c += frac > 0 ? 100 - frac : -frac;
        return money::fromCents(c);
    };
    Totals t;
    t.due = shape(due);
    t.pay = shape(pay);
    return t;
}

Totals totals(const QSqlDatabase &db, qint64 sale, const CheckoutSettings &st)
{
    QSqlQuery q =
        exec(db, s("SELECT sum(Cost),sum(RealPay),count(*) FROM ConsumeDetail WHERE ConsumeSN=:s"), {{s(":s"), sale}});
    double due = 0, pay = 0;
    int count = 0;
    // The aggregate always returns one row; with no lines the sums are NULL, which reads as 0, and
    // the count is 0.
    if (q.next()) {
        due = q.value(0).toDouble();
        pay = q.value(1).toDouble();
        count = q.value(2).toInt();
    }
    Totals t = roundTotals(due, pay, st);
    t.lineCount = count;
    return t;
}

std::optional<Totals> pendingTotals(const QSqlDatabase &db, qint64 sale, const CheckoutSettings &st)
{
    // Grouping by the header yields no row when the sale is not pending, which gives nullopt; the
    // LEFT JOIN keeps a pending sale without lines as one row with NULL sums and a count of 0.
    QSqlQuery q = exec(db,
                       s("SELECT sum(d.Cost),sum(d.RealPay),count(d.ID) FROM ConsumeMaster m "
                         "LEFT JOIN ConsumeDetail d ON d.ConsumeSN=m.ConsumeSN "
                         "WHERE m.ConsumeSN=:s AND m.CardID=:p GROUP BY m.ConsumeSN"),
                       {{s(":s"), sale}, {s(":p"), pendingMarker()}});
    if (!q.next())
        return std::nullopt;
    Totals t = roundTotals(q.value(0).toDouble(), q.value(1).toDouble(), st);
    t.lineCount = q.value(2).toInt();
    return t;
}

DirectProposal proposeDirect(double due, double defaultDiscount, double cardBalance)
{
    DirectProposal p;
    // E.g. a due of 100.00 at 90 gives a pay of 90.00.
    p.pay = money::round2(due * defaultDiscount / 100.0);
    // Compared in cents so that double noise does not decide; only a balance strictly above pay
    // covers the payment alone.
    if (cents(cardBalance) > cents(p.pay)) {
        p.card = p.pay;
        p.cash = 0;
    } else {
        // Otherwise the whole balance goes to the card and the rest to cash: a balance of 50.00
        // leaves 40.00 in cash, and a balance of exactly 90.00 gives card 90.00 and cash 0.
        p.card = cardBalance;
        p.cash = money::round2(p.pay - cardBalance);
    }
    return p;
}

Outcome storeCardRemark(const AppContext &ctx, Prompter &prompter, const QString &cardId, const QString &remark)
{
    if (cardId.isEmpty()) {
        prompter.warn(s("会员卡号不能为空."));
        return Outcome::refused();
    }
    // size() counts UTF-16 code units, so each Chinese character counts once and characters
    // outside the basic plane count twice.
    if (remark.size() > 250) {
        prompter.info(s("备注信息不能超过250个字。"));
        return Outcome::refused(fieldCardRemark());
    }
    try {
        exec(ctx.db(), s("UPDATE CardInfo SET BZ=:bz WHERE CardID=:c"), {{s(":bz"), remark}, {s(":c"), cardId}});
    } catch (const DbError &err) {
        prompter.error(err.text());
        return Outcome::refused(fieldCardRemark());
    }
    return Outcome::success();
}

QString composeSms(const CheckoutSettings &st, const SaleCard &card, const QString &dueText, const QString &payText,
                   double cardField)
{
    // The three template parts surround the name and the fixed texts; the balance shown is the
    // card balance less cardField, e.g. 120.00 less 35.50 gives 84.50 before fmt::general formats
    // it.
    return st.sms1 + card.name + st.sms2 + s("卡号为:") + card.cardId + s(",应收金额:") + dueText + s(",实收金额:") +
           payText + s(",卡余额:") + fmt::general(money::round2(card.balance - cardField)) + st.sms3;
}

} // namespace hy::checkout
