/*
 * Serves the points-exchange window. loadExchangeCard reads a card in use with its type, rebate,
 * whole points and birthday. Two usability checks share one query but use different refusal texts.
 * The goods and today statements feed the window's tables. exchangeGoods reads the goods row and
 * the card's current points, then inside runLogged lowers stock, writes JF_THSP and CardBill rows
 * and takes the points with a guarded UPDATE. undoExchange reverses one JF_THSP row. Points are
 * shown whole through pointsFromStored, while bookings are written through toCents. Both writers
 * report the whole points left through an optional pointer.
 */
#include "points_exchange.h"

#include "cards/card_lookup.h"
#include "core/app_context.h"
#include "core/database.h"
#include "core/logged_operation.h"
#include "core/text_format.h"
#include "points/points_texts.h"
#include "stock/goods_values.h"

#include <QSqlQuery>

#include <cmath>

namespace hy::points {

namespace {

// Turns a null string into an empty one before it is bound.
QString orEmpty(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Reads CurrentScore for the card in whatever state, converted to whole points.
qint64 wholePoints(const QSqlDatabase &db, const QString &cardNo)
{
    return money::pointsFromStored(scalar(db, QStringLiteral("SELECT CurrentScore FROM CardInfo WHERE CardID=:id"),
                                          {{QStringLiteral(":id"), cardNo}})
                                       .toLongLong());
}

// A match needs a non-empty typed number, a loaded card and equal numbers.
bool loadedCardMatches(const std::optional<ExchangeCard> &card, const QString &typed)
{
    return !typed.isEmpty() && card && card->cardNo == typed;
}

} // namespace

std::optional<ExchangeCard> loadExchangeCard(const AppContext &ctx, Prompter &prompter, const QString &cardNo)
{
    // Inner join: a card without a customer row or a RebateInfo row reads as invalid, like one not
    // in use.
    try {
        QSqlQuery q = exec(ctx.db(),
                           QStringLiteral("SELECT CardInfo.CardType, CustomerInfo.BirthDay, CardInfo.Balance,"
                                          " CardInfo.CardState, CustomerInfo.CustomerName, RebateInfo.TypeName,"
                                          " RebateInfo.Rebate, CardInfo.CurrentScore"
                                          " FROM CardInfo, CustomerInfo, RebateInfo"
                                          " WHERE CardInfo.CustomerID=CustomerInfo.CustomerID"
                                          " AND RebateInfo.CardType=CardInfo.CardType AND CardInfo.CardID=:id"),
                           {{QStringLiteral(":id"), cardNo}});
        if (!q.next() || q.value(QStringLiteral("CardState")).toString() != cardInUse()) {
            prompter.info(QStringLiteral("此卡不是有效的卡。"));
            return std::nullopt;
        }
        ExchangeCard c;
        c.cardNo = cardNo;
        c.cardType = q.value(QStringLiteral("CardType")).toInt();
        c.balance = money::fromCents(q.value(QStringLiteral("Balance")).toLongLong());
        c.typeName = q.value(QStringLiteral("TypeName")).toString();
        // std::lround rounds halves away from zero, e.g. a Rebate of 8.5 becomes 9.
        c.rebate = static_cast<int>(std::lround(q.value(QStringLiteral("Rebate")).toDouble()));
        c.name = q.value(QStringLiteral("CustomerName")).toString();
        c.points = money::pointsFromStored(q.value(QStringLiteral("CurrentScore")).toLongLong());
        c.birthday = CardLookup::birthdayText(q.value(QStringLiteral("BirthDay")).toString());
        // birthdaySoon is checked only when there is birthday text, against the clock's today.
        c.birthdaySoon = !c.birthday.isEmpty() && CardLookup::birthdaySoon(c.birthday, ctx.clock().today());
        return c;
    } catch (const DbError &e) {
        prompter.error(e.text());
        return std::nullopt;
    }
}

namespace {

// Shared body of the two checks below. A DbError is shown as an error and skips the refusal text.
bool usable(const AppContext &ctx, Prompter &prompter, const QString &cardNo, const QString &refusal)
{
    try {
        const QVariant state = scalar(ctx.db(), QStringLiteral("SELECT CardState FROM CardInfo WHERE CardID=:id"),
                                      {{QStringLiteral(":id"), cardNo}});
        if (state.toString() == cardInUse())
            return true;
    } catch (const DbError &e) {
        prompter.error(e.text());
        return false;
    }
    prompter.info(refusal);
    return false;
}

} // namespace

bool verifiedCardUsable(const AppContext &ctx, Prompter &prompter, const QString &cardNo)
{
    return usable(ctx, prompter, cardNo, QStringLiteral("此卡不是有效的卡,请再验证其它的卡。"));
}

bool exchangeCardUsable(const AppContext &ctx, Prompter &prompter, const QString &cardNo)
{
    return usable(ctx, prompter, cardNo, QStringLiteral("此卡不可用，请验证其它卡"));
}

QueryTableModel::Query goodsStatement(qint64 points)
{
    // Lists goods open for exchange and on sale whose per-unit points dhjf are at most `points`.
    return {QStringLiteral("SELECT * FROM spinfo WHERE dhsp=:dhsp AND jy=:jy AND dhjf<=:jf_num ORDER BY id"),
            {{QStringLiteral(":dhsp"), goods::exchangeAllowed()},
             {QStringLiteral(":jy"), goods::onSale()},
             {QStringLiteral(":jf_num"), points}}};
}

std::vector<ColumnSpec> goodsColumns()
{
    return {
        ColumnSpec{.field = QStringLiteral("spmc"), .title = QStringLiteral("商品"), .width = 12},
        ColumnSpec{.field = QStringLiteral("jm"), .title = QStringLiteral("编号"), .width = 8},
        ColumnSpec{.field = QStringLiteral("dw"), .title = QStringLiteral("单位"), .width = 4},
        ColumnSpec{
            .field = QStringLiteral("kc"), .title = QStringLiteral("库存"), .format = CellFormat::Number, .width = 6},
        ColumnSpec{.field = QStringLiteral("dhjf"),
                   .title = QStringLiteral("使用积分"),
                   .format = CellFormat::Number,
                   .width = 8}};
}

QueryTableModel::Query todayStatement(const QString &cardNo, const QDate &day)
{
    // Rows whose THRQ lies from the start of `day` up to, but not including, the next day; newest
    // first, with ID breaking ties.
    return {QStringLiteral(
                "SELECT * FROM JF_THSP WHERE THRQ>=:rq1 AND THRQ<:rq2 AND CardID=:CardID ORDER BY THRQ DESC, ID DESC"),
            {{QStringLiteral(":rq1"), fmt::date(day)},
             {QStringLiteral(":rq2"), fmt::date(day.addDays(1))},
             {QStringLiteral(":CardID"), cardNo}}};
}

std::vector<ColumnSpec> todayColumns()
{
    return {ColumnSpec{.field = QStringLiteral("CardID"), .title = QStringLiteral("卡号"), .width = 10},
            ColumnSpec{.field = QStringLiteral("spnum"),
                       .title = QStringLiteral("数量"),
                       .format = CellFormat::Number,
                       .width = 4},
            ColumnSpec{.field = QStringLiteral("jf_num"),
                       .title = QStringLiteral("积分"),
                       .format = CellFormat::Number,
                       .width = 6},
            ColumnSpec{.field = QStringLiteral("ThItemName"), .title = QStringLiteral("名称"), .width = 10},
            ColumnSpec{.field = QStringLiteral("THRQ"), .title = QStringLiteral("日期"), .width = 19}};
}

Outcome exchangeGoods(const AppContext &ctx, Prompter &prompter, const ExchangeInput &in, qint64 *pointsLeft)
{
    // Refused with focus on the card check when the loaded card doesn't match the typed number.
    if (!loadedCardMatches(in.card, in.typedCardNo)) {
        prompter.info(QStringLiteral("请先选择会员卡号。"));
        return Outcome::refused(fieldVerifyCard());
    }
    // A negative id means no row is selected.
    if (in.goodsListEmpty || in.goodsId < 0) {
        prompter.info(QStringLiteral("没有可兑换的商品。"));
        return Outcome::refused();
    }
    // A quantity of zero or below would give points back as an exchange.
    if (!(in.quantity > 0)) {
        prompter.info(QStringLiteral("兑换数量必须大于零。"));
        return Outcome::refused(fieldQuantity());
    }
    const QSqlDatabase db = ctx.db();
    const ExchangeCard &card = *in.card;
    QString name;
    double dhjf = 0;
    bool stockGoods = false;
    double stock = 0;
    qint64 cardPoints = 0;
    try {
        // Reads the goods row again, so points and stock are the current ones; a row gone since
        // listing is refused.
        QSqlQuery g = exec(db, QStringLiteral("SELECT spmc, dhjf, jrkc, kc FROM spinfo WHERE id=:id"),
                           {{QStringLiteral(":id"), in.goodsId}});
        if (!g.next()) {
            prompter.info(QStringLiteral("没有可兑换的商品。"));
            return Outcome::refused();
        }
        name = g.value(0).toString();
        dhjf = g.value(1).toDouble();
        stockGoods = g.value(2).toString() == goods::stockCounted();
        stock = g.value(3).toDouble();
        // The card's points are read now, not taken from the loaded card.
        cardPoints = wholePoints(db, card.cardNo);
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }
    // E.g. dhjf 120 × quantity 2 = 240; a card with 230 points is refused.
    const double needed = dhjf * in.quantity;
    if (static_cast<double>(cardPoints) < needed) {
        prompter.info(QStringLiteral("该卡会员的积分不够,不能进行兑换。"));
        return Outcome::refused();
    }
    // Stock is checked only for counted goods. If the operator goes on, kc can fall below zero.
    if (stockGoods && in.quantity > stock && !prompter.ask(QStringLiteral("库存不足，是否继续消费?")))
        return Outcome::refused();

    // 240 points become 24000, matching CurrentScore's hundredths.
    const qint64 neededStored = money::toCents(needed);
    qint64 after = 0;
    bool shortOfPoints = false;
    // Both log texts carry the per-unit points dhjf, not the total.
    LoggedOp op{.purview = exchangePurview,
                .successText = QStringLiteral("会员卡号为：[%1],兑换的商品为：[%2]兑换积分数为:[%3]")
                                   .arg(card.cardNo, name, fmt::general(dhjf)),
                .failureText =
                    QStringLiteral("积分商品结转失败。兑换商品：[%1]兑换积分:[%2]").arg(name, fmt::general(dhjf)),
                .showError = false};
    const Outcome done = runLogged(ctx, prompter, op, [&](const QSqlDatabase &tdb, LoggedOp &) {
        // One timestamp serves both rows, so JF_THSP and CardBill agree.
        const QString now = fmt::dbDateTime(ctx.now());
        // The jrkc condition limits the stock change to counted goods; other goods match no row.
        exec(tdb, QStringLiteral("UPDATE spinfo SET kc=kc-:kc WHERE id=:id1 AND jrkc=:jrkc"),
             {{QStringLiteral(":kc"), in.quantity},
              {QStringLiteral(":id1"), in.goodsId},
              {QStringLiteral(":jrkc"), goods::stockCounted()}});
        exec(tdb,
             QStringLiteral("INSERT INTO JF_THSP(ConsumeItemID,ThItemName,jf_num,CardID,THRQ,BMMC,opuser,spnum)"
                            " VALUES(:ConsumeItemID,:ThItemName,:jf_num,:CardID,:THRQ,:BMMC,:opuser,:spnum)"),
             {{QStringLiteral(":ConsumeItemID"), in.goodsId},
              {QStringLiteral(":ThItemName"), orEmpty(name)},
              {QStringLiteral(":jf_num"), dhjf},
              {QStringLiteral(":CardID"), card.cardNo},
              {QStringLiteral(":THRQ"), now},
              {QStringLiteral(":BMMC"), orEmpty(ctx.branchName)},
              {QStringLiteral(":opuser"), ctx.operatorId},
              {QStringLiteral(":spnum"), in.quantity}});
        // Amount is the total in hundredths; the description names the total in points.
        exec(tdb,
             QStringLiteral("INSERT INTO CardBill(CardID,OpType,OpUser,OpTime,Amount,Description,BMMC,CardType,yebd)"
                            " VALUES(:CardID,:OpType,:OpUser,:OpTime,:Amount,:Description,:BMMC,:Cardtype,0)"),
             {{QStringLiteral(":CardID"), card.cardNo},
              {QStringLiteral(":OpType"), opExchange()},
              {QStringLiteral(":OpUser"), ctx.operatorId},
              {QStringLiteral(":OpTime"), now},
              {QStringLiteral(":Amount"), neededStored},
              {QStringLiteral(":Description"),
               QStringLiteral("卡号：%1，用了%2个积分，兑换了%3").arg(card.cardNo, fmt::general(needed), name)},
              {QStringLiteral(":BMMC"), orEmpty(ctx.branchName)},
              {QStringLiteral(":Cardtype"), card.cardType}});
        // The points must still be on the card, and the card in use.
        QSqlQuery q = exec(tdb,
                           QStringLiteral("UPDATE CardInfo SET CurrentScore=CurrentScore-:jf WHERE CardID=:CardID"
                                          " AND CardState=:state AND CurrentScore>=:jf2"),
                           {{QStringLiteral(":jf"), neededStored},
                            {QStringLiteral(":CardID"), card.cardNo},
                            {QStringLiteral(":state"), cardInUse()},
                            {QStringLiteral(":jf2"), neededStored}});
        // Either too few points are left or the card is no longer in use. shortOfPoints marks this
        // so no second message follows.
        if (q.numRowsAffected() != 1) {
            shortOfPoints = true;
            throw OperationRefused{QStringLiteral("该卡会员的积分不够,不能进行兑换。"), {}};
        }
        // Read on the same handle after the deduction.
        after = wholePoints(tdb, card.cardNo);
    });
    if (!done) {
        // A refusal has said why; a database error gets the window's message.
        if (!shortOfPoints)
            prompter.error(QStringLiteral("积分商品结转操作失败。"));
        return done;
    }
    // The pointer is optional and written only on success.
    if (pointsLeft)
        *pointsLeft = after;
    return done;
}

Outcome undoExchange(const AppContext &ctx, Prompter &prompter, const UndoInput &in, qint64 *pointsLeft)
{
    // Same match rule as the exchange, but focus goes to the card number field.
    if (!loadedCardMatches(in.card, in.typedCardNo)) {
        prompter.info(QStringLiteral("请先选择一个会员卡号。"));
        return Outcome::refused(fieldCardNo());
    }
    const QSqlDatabase db = ctx.db();
    QString cardNo;
    QString name;
    int goodsId = 0;
    double perUnit = 0;
    double quantity = 0;
    try {
        // The card, goods and amounts come from the exchange row, not from the typed card.
        QSqlQuery r = exec(
            db, QStringLiteral("SELECT CardID, ThItemName, ConsumeItemID, jf_num, spnum FROM JF_THSP WHERE ID=:id"),
            {{QStringLiteral(":id"), in.exchangeId}});
        if (!r.next()) {
            prompter.info(QStringLiteral("取消商品积分兑换操作失败。"));
            return Outcome::refused();
        }
        cardNo = r.value(0).toString();
        name = r.value(1).toString();
        goodsId = r.value(2).toInt();
        perUnit = r.value(3).toDouble();
        quantity = r.value(4).toDouble();
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }
    // E.g. 120 per unit × 2 gives 240 points, 24000 stored.
    const double points = perUnit * quantity;
    const qint64 pointsStored = money::toCents(points);
    qint64 after = 0;
    // With logFailure off a failure isn't logged; the message after runLogged reports it.
    LoggedOp op{.purview = exchangePurview,
                .successText = QStringLiteral("取消兑换,会员卡号为：[%1],商品为：[%2]积分为:[%3]")
                                   .arg(in.typedCardNo, name, fmt::general(perUnit)),
                .failureText = {},
                .showError = false,
                .logFailure = false};
    const Outcome done = runLogged(ctx, prompter, op, [&](const QSqlDatabase &tdb, LoggedOp &) {
        // Stock is returned only for counted goods, as the exchange took it only from them.
        exec(tdb, QStringLiteral("UPDATE spinfo SET kc=kc+:kcq WHERE id=:id1 AND jrkc=:jrkc"),
             {{QStringLiteral(":kcq"), quantity},
              {QStringLiteral(":id1"), goodsId},
              {QStringLiteral(":jrkc"), goods::stockCounted()}});
        // The delete comes before the CardBill row and the points, so a second undo of the same
        // row stops at this guard.
        QSqlQuery del =
            exec(tdb, QStringLiteral("DELETE FROM JF_THSP WHERE ID=:id"), {{QStringLiteral(":id"), in.exchangeId}});
        // Undone meanwhile: nothing is given back twice.
        if (del.numRowsAffected() != 1)
            throw DbError(QStringLiteral("exchange %1 is gone").arg(in.exchangeId));
        // This row has no BMMC or CardType; Amount is the points given back, in hundredths.
        exec(tdb,
             QStringLiteral("INSERT INTO CardBill(CardID,OpType,OpUser,OpTime,Amount,Description,yebd)"
                            " VALUES(:CardID,:OpType,:OpUser,:OpTime,:Amount,:Description,0)"),
             {{QStringLiteral(":CardID"), cardNo},
              {QStringLiteral(":OpType"), opExchangeUndo()},
              {QStringLiteral(":OpUser"), ctx.operatorId},
              {QStringLiteral(":OpTime"), fmt::dbDateTime(ctx.now())},
              {QStringLiteral(":Amount"), pointsStored},
              {QStringLiteral(":Description"),
               QStringLiteral("用%1积分,取消了%2的兑换").arg(fmt::general(points), name)}});
        // Points are given back with no state condition.
        exec(tdb, QStringLiteral("UPDATE CardInfo SET CurrentScore=CurrentScore+:jf WHERE CardID=:CardID"),
             {{QStringLiteral(":jf"), pointsStored}, {QStringLiteral(":CardID"), cardNo}});
        after = wholePoints(tdb, cardNo);
    });
    // One message covers both a database error and the delete guard.
    if (!done) {
        prompter.info(QStringLiteral("取消商品积分兑换操作失败。"));
        return done;
    }
    // Written only on success, as in exchangeGoods.
    if (pointsLeft)
        *pointsLeft = after;
    prompter.info(QStringLiteral("成功取消商品<%1>积分兑换。").arg(name));
    return done;
}

} // namespace hy::points
