/*
 * Loads the card and lists behind the reversal window and reverses one settled sale. loadCard and
 * the two query and column pairs feed the window's sales and lines lists. reverseSale then works
 * inside runLogged: it reads the sale's master row, returns each line's stock or count, deletes
 * the lines and the master row, puts money, gift money and points back on the card, and writes a
 * CardBill row. The card's values are undone from what the sale itself stored (realcard, cardzsje,
 * CurrJF, jffx), so they mirror what checkout::settleSale wrote.
 */
#include "reversal.h"

#include "checkout.h"
#include "settlement.h"

#include "core/database.h"
#include "core/logged_operation.h"
#include "core/text_format.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace hy::reversal {

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Turns a hundredths value into a bound parameter. After money::round2, a whole result is bound as
// an integer and anything else as a double, e.g. 1700.0 binds as 1700 while 12.5 stays 12.5.
QVariant stored(double v)
{
    const double r = money::round2(v);
    if (r == std::floor(r))
        return static_cast<qint64>(r);
    return r;
}

} // namespace

std::optional<CardView> loadCard(const QSqlDatabase &db, const QString &cardId)
{
    // The inner joins on customer and card type mean that a card whose customer or card-type row
    // is missing also yields nothing.
    QSqlQuery q = exec(db,
                       s("SELECT jzgz,CurrentScore,Balance,CustomerName,TypeName,Rebate "
                         "FROM CardInfo,CustomerInfo,RebateInfo WHERE CardInfo.CustomerID=CustomerInfo.CustomerID "
                         "AND RebateInfo.CardType=CardInfo.CardType AND CardID=:c"),
                       {{s(":c"), cardId}});
    if (!q.next())
        return std::nullopt;
    CardView v;
    v.cardId = cardId;
    v.jzgz = q.value(0).toDouble();
    // CurrentScore is kept in hundredths of a point, and whole points are shown truncated toward
    // zero, e.g. 12399 gives 123.
    v.points = static_cast<qint64>(std::trunc(q.value(1).toDouble() / 100.0));
    // Balance is stored in cents and converted to yuan; the rebate is rounded to a whole number.
    v.balance = money::fromCents(q.value(2).toLongLong());
    v.name = q.value(3).toString();
    v.typeName = q.value(4).toString();
    v.rebate = money::roundTo(q.value(5).toDouble(), 0);
    return v;
}

QueryTableModel::Query salesQuery(const QString &cardId)
{
    // Only uncancelled sales are listed. An empty card id selects the walk-in marker's sales, and
    // ConsumeSN breaks ties between sales with the same time.
    return {s("SELECT * FROM ConsumeMaster WHERE IsCanceled=0 AND CardID=:c ORDER BY ConsumeTime DESC, ConsumeSN DESC"),
            {{s(":c"), cardId.isEmpty() ? checkout::walkInMarker() : cardId}}};
}

std::vector<ColumnSpec> salesColumns()
{
    // The first column's footer carries the label, the sale-number column counts rows, and the
    // money columns are summed.
    return {
        {s("CardID"), s("会员卡号"), CellFormat::Text, 12, {}, FooterKind::Label, s("合计")},
        {s("ConsumeSN"), s("单据号"), CellFormat::Integer, 8, {}, FooterKind::Count},
        {s("FeeTotal"), s("应收金额"), CellFormat::Money, 10, {}, FooterKind::Sum},
        {s("RealFeeTotal"), s("实收金额"), CellFormat::Money, 10, {}, FooterKind::Sum},
        {s("realcard"), s("卡支付"), CellFormat::Money, 10, {}, FooterKind::Sum},
        {s("cardzsje"), s("消费赠送余额"), CellFormat::Money, 12, {}, FooterKind::Sum},
        {s("RealCash"), s("现金支付"), CellFormat::Money, 10, {}, FooterKind::Sum},
        {s("UserID"), s("操作员"), CellFormat::Text, 8},
        {s("ConsumeTime"), s("消费时间"), CellFormat::DateTime, 18},
    };
}

QueryTableModel::Query linesQuery(qint64 sale)
{
    return {s("SELECT * FROM ConsumeDetail WHERE ConsumeSN=:s ORDER BY ID"), {{s(":s"), sale}}};
}

std::vector<ColumnSpec> lineColumns()
{
    return {
        {s("ConsumeSN"), s("单据号"), CellFormat::Integer, 8}, {s("yhj"), s("单价"), CellFormat::Money, 8},
        {s("Num"), s("数量"), CellFormat::Number, 6},          {s("Rebate"), s("折扣"), CellFormat::Number, 6},
        {s("RealPay"), s("实收"), CellFormat::Money, 8},       {s("ConItemName"), s("名称"), CellFormat::Text, 14},
        {s("condw"), s("单位"), CellFormat::Text, 6},          {s("conTM"), s("条码"), CellFormat::Text, 10},
        {s("Detbz"), s("备注"), CellFormat::Text, 12},
    };
}

Outcome reverseSale(const AppContext &ctx, Prompter &prompter, qint64 sale)
{
    // A non-positive number means nothing is selected, so the reversal is refused before the
    // question is asked.
    if (sale <= 0) {
        prompter.info(nothingText());
        return Outcome::refused();
    }
    if (!prompter.askDefaultNo(s("是否冲销你所选定的消费记录?")))
        return Outcome::refused();
    LoggedOp op;
    op.purview = kPurview;
    op.failureText = s("冲销消费记录失败。单据号：[") + QString::number(sale) + s("]");
    return runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &o) {
        // Pending sales are excluded by CardID, so only settled sales can be reversed. A missing
        // row refuses with the same text as an empty selection.
        QSqlQuery m = exec(db,
                           s("SELECT CardID,RealFeeTotal,realcard,cardzsje,CurrJF,jffx,CardType FROM ConsumeMaster "
                             "WHERE ConsumeSN=:s AND IsCanceled=0 AND CardID<>:p"),
                           {{s(":s"), sale}, {s(":p"), checkout::pendingMarker()}});
        if (!m.next())
            throw OperationRefused(nothingText());
        const QString cardId = m.value(0).toString();
        const double pay = m.value(1).toDouble();
        const double card = m.value(2).toDouble();
        const double gift = m.value(3).toDouble();
        const double currJf = m.value(4).toDouble();
        const double conversion = m.value(5).toDouble();
        const QVariant cardType = m.value(6);
        // The master query is finished before the line query and the updates run on the same
        // connection.
        m.finish();
        const bool walkIn = cardId == checkout::walkInMarker();

        QSqlQuery l =
            exec(db, s("SELECT ConsumeItemID,Num,SM1 FROM ConsumeDetail WHERE ConsumeSN=:s"), {{s(":s"), sale}});
        // Goods lines return stock only for goods whose jrkc marks them as stocked. Count lines
        // return their uses to the card's kzssp row and are skipped for walk-in sales. Lines of
        // any other kind change nothing.
        while (l.next()) {
            const QString kind = l.value(2).toString();
            if (kind == checkout::goodsKind())
                exec(db, s("UPDATE spinfo SET kc=kc+:n WHERE id=:i AND jrkc=:j"),
                     {{s(":n"), l.value(1)}, {s(":i"), l.value(0)}, {s(":j"), checkout::stockGoods()}});
            else if (kind == checkout::countKind() && !walkIn)
                exec(db, s("UPDATE kzssp SET num=num+:n WHERE ConsumeItemID=:i AND CardID=:c"),
                     {{s(":n"), l.value(1)}, {s(":i"), l.value(0)}, {s(":c"), cardId}});
        }
        l.finish();
        // The lines and the master row are deleted outright rather than flagged as cancelled.
        exec(db, s("DELETE FROM ConsumeDetail WHERE ConsumeSN=:s"), {{s(":s"), sale}});
        exec(db, s("DELETE FROM ConsumeMaster WHERE ConsumeSN=:s"), {{s(":s"), sale}});

        // Whether the sale's points went into the card as money is what the
        // sale recorded, not today's setting (an earlier checkout wrote its
        // conversion as a carry-over row of the sale).
        const bool converted =
            !walkIn &&
            (conversion != 0 || scalar(db, s("SELECT 1 FROM CardBill WHERE ConsumeSN=:s AND OpType=:t AND CardID=:c"),
                                       {{s(":s"), sale}, {s(":t"), s("积分结转")}, {s(":c"), cardId}})
                                    .isValid());
        // What goes back onto the card: the money and gift money it paid,
        // less the conversion's money; the points it kept.
        const qint64 moneyBack = walkIn ? 0 : money::toCents(card) - (converted ? money::toCents(conversion) : 0);
        // For example, a sale that took 50.00 from the card and recorded a 1.20 conversion returns
        // 4880 cents to Balance. Walk-in sales return nothing.
        const double giftBack = walkIn ? 0 : gift;
        // Converted points had already become money, so only unconverted points leave
        // CurrentScore; TotalScore below still loses the sale's full CurrJF.
        const double pointsBack = walkIn || converted ? 0 : currJf;
        if (!walkIn) {
            // TotalExpenditure is reduced in cents, like Balance, while zsje is in yuan rounded to
            // two places.
            QSqlQuery c = exec(db,
                               s("UPDATE CardInfo SET Balance=Balance+:b,zsje=round(zsje+:z,2),"
                                 "CurrentScore=round(CurrentScore-:cs,2),TotalScore=round(TotalScore-:ts,2),"
                                 "TotalExpenditure=TotalExpenditure-:te WHERE CardID=:c"),
                               {{s(":b"), moneyBack},
                                {s(":z"), giftBack},
                                {s(":cs"), stored(pointsBack)},
                                {s(":ts"), stored(currJf)},
                                {s(":te"), money::toCents(pay)},
                                {s(":c"), cardId}});
            // The upgrade rules run only when exactly one card row changed. They use the totals as
            // they now stand: spending in yuan and TotalScore in whole points.
            if (c.numRowsAffected() == 1) {
                QSqlQuery t = exec(db, s("SELECT TotalScore,TotalExpenditure,CardType FROM CardInfo WHERE CardID=:c"),
                                   {{s(":c"), cardId}});
                if (t.next()) {
                    const double total = t.value(0).toDouble();
                    const qint64 spent = t.value(1).toLongLong();
                    const int type0 = t.value(2).toInt();
                    t.finish();
                    checkout::applyUpgradeRules(db, cardId, type0, money::fromCents(spent), total / 100.0);
                }
            }
        }
        const QString amount = fmt::general(pay);
        // The journal row is written for walk-in sales too, under the walk-in marker with zero
        // card changes. yebd and zsje carry what went back to the card, and kycs carries the
        // returned points in whole points.
        exec(db,
             s("INSERT INTO CardBill(CardID,OpType,OpUser,Amount,Description,ConsumeSN,BMMC,CardType,yebd,zsje,kycs) "
               "VALUES(:c,:t,:u,:a,:d,:s,:b,:k,:y,:z,:p)"),
             {{s(":c"), cardId},
              {s(":t"), s("冲账管理")},
              {s(":u"), ctx.operatorId},
              {s(":a"), money::toCents(pay)},
              {s(":d"), s("消费.单据号[") + QString::number(sale) + s("]实收总金额[") + amount + s(".本次冲销金额[") +
                            amount + s("]")},
              {s(":s"), sale},
              {s(":b"), ctx.branchName},
              {s(":k"), cardType},
              {s(":y"), moneyBack},
              {s(":z"), giftBack},
              {s(":p"), stored(pointsBack).toDouble() / 100}});
        o.successText =
            s("卡号为：[") + cardId + s("]。单据号：[") + QString::number(sale) + s("],金额为:[") + amount + s("]");
    });
}

} // namespace hy::reversal
