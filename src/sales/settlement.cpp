/*
 * Settles a pending sale and prints its receipt, together with the payment-mode helpers the
 * checkout window uses before that. changePaymentMode and followPay keep the Payment fields in
 * step with the chosen mode and the amount due. settleSale reads the sale's totals and checks the
 * remarks and the payment with paymentCheck. Then, in one logged operation, it marks the master
 * row settled, adds a direct-sale line when the sale has none, writes the CardBill row, charges
 * the card under guards and applies applyUpgradeRules. settleSale writes pay, points, conversion
 * and the new card type back into SettleInput, and saleReceiptBody and printSaleReceipt read them
 * there, so printing follows a successful settlement.
 */
#include "settlement.h"

#include "core/database.h"
#include "core/kept_statement.h"
#include "core/logged_operation.h"
#include "core/purviews.h"
#include "core/settings.h"
#include "core/shop_lock.h"
#include "core/text_format.h"
#include "notify/receipt_printer.h"
#include "notify/receipt_template.h"
#include "points/carry_over_money.h"

#include <QSqlQuery>

#include <cmath>

namespace hy::checkout {

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

qint64 cents(double v)
{
    return money::toCents(v);
}

// A hundredths column keeps whole numbers as integers; a fraction (points of
// a fractional P) is kept to the hundredth of the stored unit, never cut.
QVariant stored(double v)
{
    const double r = money::round2(v);
    if (r == std::floor(r))
        return static_cast<qint64>(r);
    return r;
}

QString yuanText(double v)
{
    return fmt::fixed2(v) + s("元");
}

// Card and gift amounts count only in the card and combined modes, and cash only in the cash and
// combined modes, so values left in another mode's fields are ignored.
double realCard(PaymentMode m, const Payment &p)
{
    return m == PaymentMode::Card || m == PaymentMode::Combined ? p.card : 0;
}

double realGift(PaymentMode m, const Payment &p)
{
    return m == PaymentMode::Card || m == PaymentMode::Combined ? p.gift : 0;
}

double cashField(PaymentMode m, const Payment &p)
{
    return m == PaymentMode::Cash || m == PaymentMode::Combined ? p.cash : 0;
}

// The CardState text of a card that is allowed to pay.
QString cardInUse()
{
    return s("正使用");
}

// The sale is no longer pending: settled at another moment, or dropped.
QString pendingGoneText(qint64 sale)
{
    return s("单据[") + QString::number(sale) + s("]已不是待结帐的单据(已结帐或已被清除),本次未结帐。");
}

// Why the card no longer pays what the sale takes: it has gone, left use, or
// holds less than it did when the sale began.
QString cardChangedText(const QSqlDatabase &db, const QString &cardId, qint64 taken)
{
    // Called after the guarded card update changed no row, it reads the card again and names the
    // first condition that fails. When the card exists, is in use and its balance still covers the
    // amount, the gift condition is the one reported.
    KeptQuery q = execKept(db, s("SELECT CardState,Balance,zsje FROM CardInfo WHERE CardID=:c"), {{s(":c"), cardId}});
    if (!q->next())
        return s("会员卡[") + cardId + s("]已不存在,本次未结帐。");
    const QString state = q->value(0).toString();
    if (state != cardInUse())
        return s("会员卡[") + cardId + s("]现为") + state + s("状态,本次未结帐。");
    const qint64 balance = q->value(1).toLongLong();
    if (balance < taken)
        return s("卡内余额已变为") + fmt::fixed2(money::fromCents(balance)) + s("元,主帐户不能透支消费");
    return s("赠送余额已变为") + fmt::fixed2(q->value(2).toDouble()) + s("元,赠送帐户不能透支消费");
}

// A refusal: the text to show and the field to focus.
struct Check {
    QString text;
    QString focus;
};

// Returns the first problem with its field, or nothing when the payment can settle `pay`. Every
// comparison is made in whole cents, so float noise in the fields cannot tip a check.
std::optional<Check> paymentCheck(const SettleInput &in, double pay)
{
    const Payment &p = in.payment;
    const struct {
        double value;
        QString field;
    } fields[] = {{p.card, fieldCard()},
                  {p.gift, fieldGift()},
                  {p.cash, fieldCash()},
                  {p.credit, fieldCredit()},
                  {p.voucher, fieldVoucher()}};
    // A negative amount in any field is refused first, whatever the mode, and the fields are
    // checked in the order card, gift, cash, credit, voucher.
    for (const auto &f : fields)
        if (f.value < 0)
            return Check{negativeText(), f.field};
    const QString short_ = s("结账金额不足本次消费");
    const QString overdraw = s("主帐户不能透支消费");
    const QString giftOverdraw = s("赠送帐户不能透支消费");
    // A card cannot give change: what is taken from it never exceeds what is due.
    const QString over = s("卡支付金额不能大于实收金额");
    const qint64 due = cents(pay);
    switch (in.mode) {
    case PaymentMode::Card:
        // Card and gift together must cover the amount due. With due 100.00, gift 30.00 and card
        // 60.00, 10000 - 3000 = 7000 exceeds 6000, so the payment is refused.
        if (due - cents(p.gift) > cents(p.card))
            return Check{s("卡金支付金额不足，请使用其它方式结帐"), fieldCard()};
        // Neither account may pay more than it held when the sale began; the card update in
        // settleSale checks the current values again.
        if (cents(p.card) > cents(in.card.balance))
            return Check{overdraw, fieldCard()};
        if (cents(p.gift) > cents(in.card.gift))
            return Check{giftOverdraw, fieldGift()};
        if (cents(p.card) + cents(p.gift) > due)
            return Check{over, fieldCard()};
        break;
    case PaymentMode::Cash:
        // Each single mode needs its own field to cover the amount due; any excess in that field
        // is left as change.
        if (due > cents(p.cash))
            return Check{short_, fieldCash()};
        break;
    case PaymentMode::CreditCard:
        if (due > cents(p.credit))
            return Check{short_, fieldCredit()};
        break;
    case PaymentMode::Voucher:
        if (due > cents(p.voucher))
            return Check{short_, fieldVoucher()};
        break;
    case PaymentMode::Combined:
        // Combined mode needs the five fields together to reach the amount due, and then applies
        // the same card and gift limits as card mode.
        if (due > cents(p.card) + cents(p.cash) + cents(p.credit) + cents(p.voucher) + cents(p.gift))
            return Check{short_, fieldCard()};
        if (cents(p.card) > cents(in.card.balance))
            return Check{overdraw, fieldCard()};
        if (cents(p.gift) > cents(in.card.gift))
            return Check{giftOverdraw, fieldGift()};
        if (cents(p.card) + cents(p.gift) > due)
            return Check{over, fieldCard()};
        break;
    case PaymentMode::Waived:
        // A waived sale needs no payment.
        break;
    }
    return std::nullopt;
}

} // namespace

QString modeListText(PaymentMode mode)
{
    // Indexes the list by the enum's underlying value, so the list's order must follow the enum's
    // order.
    return modeListTexts().at(static_cast<int>(mode));
}

QString modeStoredText(PaymentMode mode)
{
    // The stored text of the combined mode is written with 账, unlike the list text, which uses 帐.
    return mode == PaymentMode::Combined ? s("联合结账") : modeListText(mode);
}

QStringList modeListTexts()
{
    return {s("会员卡"), s("现金"), s("信用卡"), s("代金券"), s("联合结帐"), s("免单")};
}

ModeChange changePaymentMode(Prompter &prompter, PaymentMode requested, const SaleCard &card, double pay,
                             double currentCard)
{
    ModeChange c;
    c.mode = requested;
    // A card mode that cannot be used is replaced by a recursive call with currentCard reset to 0:
    // a walk-in customer goes to cash, and a card whose balance and gift together fall short of
    // the amount due goes to combined.
    switch (requested) {
    case PaymentMode::Card:
        if (!card.isCard()) {
            prompter.info(s("散客不能使用会员卡结账"));
            return changePaymentMode(prompter, PaymentMode::Cash, card, pay, 0);
        }
        if (cents(pay) > cents(card.balance) + cents(card.gift)) {
            prompter.info(s("卡金额不足，使用联合结帐"));
            return changePaymentMode(prompter, PaymentMode::Combined, card, pay, 0);
        }
        // When the balance alone covers the amount due, the card field takes all of it. Otherwise
        // the current card amount is kept: pay 80.00 with balance 50.00 and gift 40.00 stays in
        // card mode, since 8000 is no more than 9000.
        c.payment.card = cents(card.balance) >= cents(pay) ? pay : currentCard;
        c.focus = fieldCard();
        break;
    case PaymentMode::Cash:
        c.payment.cash = pay;
        c.focus = fieldCash();
        break;
    case PaymentMode::CreditCard:
        c.payment.credit = pay;
        c.focus = fieldCredit();
        break;
    case PaymentMode::Voucher:
        c.payment.voucher = pay;
        c.focus = fieldVoucher();
        break;
    case PaymentMode::Combined:
        c.focus = fieldCard();
        break;
    case PaymentMode::Waived:
        c.focus = fieldSaleRemark();
        break;
    }
    return c;
}

Payment followPay(PaymentMode mode, const Payment &current, double pay)
{
    // Only the field of the active single mode follows the new amount, and card mode also clears
    // the gift. Combined and waived keep what the operator entered.
    Payment p = current;
    switch (mode) {
    case PaymentMode::Card:
        p.card = pay;
        p.gift = 0;
        break;
    case PaymentMode::Cash:
        p.cash = pay;
        break;
    case PaymentMode::CreditCard:
        p.credit = pay;
        break;
    case PaymentMode::Voucher:
        p.voucher = pay;
        break;
    case PaymentMode::Combined:
    case PaymentMode::Waived:
        break;
    }
    return p;
}

QString settleLogText(const SettleInput &in, double pay)
{
    const double cash = cashField(in.mode, in.payment);
    const QString sn = QString::number(in.sale);
    // The walk-in text shows change as cash tendered less the amount due. The card text reports
    // the whole `pay` as card payment, whatever the mode.
    if (!in.card.isCard())
        return s("散客消费 单据号[") + sn + s("]支付现金:") + fmt::fixed2(cash) + s("找零:") + fmt::fixed2(cash - pay);
    return s("持卡消费 单据号[") + sn + s("] 卡内支付[") + fmt::fixed2(pay) + s("]支付现金:") + fmt::fixed2(cash);
}

QString settleFailureText(const SettleInput &in, double pay)
{
    const double cash = cashField(in.mode, in.payment);
    const QString sn = QString::number(in.sale);
    if (!in.card.isCard())
        return s("散客消费失败 单据号[") + sn + s("]支付现金:") + fmt::fixed2(cash);
    return s("持卡消费失败 单据号[") + sn + s("] 卡内支付[") + fmt::fixed2(pay) + s("]支付现金:") + fmt::fixed2(cash);
}

int applyUpgradeRules(const QSqlDatabase &db, const QString &cardId, int current, double spending, double points)
{
    // Spending rules in table order, then points rules: each match assigns
    // its type in turn, so the last match stays.
    QList<int> bySpending, byPoints;
    {
        // Only rules with jesj or jfsj equal to 2 are read. Each bound is exclusive, so spending
        // of 1000 misses a 1000–2000 rule while 1500 matches it.
        KeptQuery k =
            execKept(db, s("SELECT jesj,jfsj,je1,je2,jf1,jf2,klxid FROM zdsj WHERE jesj=2 OR jfsj=2 ORDER BY id"));
        QSqlQuery &q = k.query();
        while (q.next()) {
            const int type = q.value(6).toInt();
            if (q.value(0).toDouble() == 2 && q.value(2).toDouble() < spending && spending < q.value(3).toDouble())
                bySpending << type;
            if (q.value(1).toDouble() == 2 && q.value(4).toDouble() < points && points < q.value(5).toDouble())
                byPoints << type;
        }
    }
    const QList<int> matches = bySpending + byPoints;
    // With no match the current type stays. A points match comes after every spending match, so it
    // wins over them.
    if (matches.isEmpty())
        return current;
    const int type = matches.last();
    // The card row is written only when the type actually changes; the returned type is the one
    // the card now has.
    if (type != current)
        execKept(db, s("UPDATE CardInfo SET CardType=:t WHERE CardID=:c"), {{s(":t"), type}, {s(":c"), cardId}});
    return type;
}

Outcome settleSale(const AppContext &ctx, Prompter &prompter, SettleInput &in)
{
    const QSqlDatabase db = ctx.db();
    Totals t;
    bool direct = false;
    bool autoConvert = false;
    try {
        // The sale's totals, whether it is still pending, and the conversion
        // setting, in one statement.
        KeptQuery k = execKept(db,
                               s("SELECT sum(d.Cost),sum(d.RealPay),count(d.ID),"
                                 "(SELECT PValue FROM SysParameters WHERE PName=:z) FROM ConsumeMaster m "
                                 "LEFT JOIN ConsumeDetail d ON d.ConsumeSN=m.ConsumeSN "
                                 "WHERE m.ConsumeSN=:s AND m.CardID=:p GROUP BY m.ConsumeSN"),
                               {{s(":z"), s("fedtzdjz")}, {s(":s"), in.sale}, {s(":p"), pendingMarker()}});
        QSqlQuery &q = k.query();
        // The LEFT JOIN with GROUP BY yields a row even for a pending sale without lines, with a
        // line count of 0. No row at all means the sale is no longer pending under this number.
        if (!q.next()) {
            prompter.info(pendingGoneText(in.sale));
            return Outcome::refused();
        }
        t = roundTotals(q.value(0).toDouble(), q.value(1).toDouble(), in.settings);
        t.lineCount = q.value(2).toInt();
        // Automatic conversion is on only when the fedtzdjz parameter, trimmed, reads 2.
        autoConvert = q.value(3).toString().trimmed().toInt() == 2;
        q.finish();
        // A sale without lines is a direct sale, and the operator's in.due is its amount due.
        direct = t.lineCount == 0;
        if (direct) {
            if (in.due < 0) {
                prompter.info(negativeText());
                return Outcome::refused(fieldSaleRemark());
            }
            // The sale without lines becomes one direct-sale line at the
            // default discount; "实收" follows that line.
            const double pay = money::round2(in.card.defaultDiscount / 100.0 * in.due);
            // At default discount 85 and due 200.00, pay is 170.00, and followPay moves the
            // current mode's payment field to that amount.
            t = roundTotals(in.due, pay, in.settings);
            in.payment = followPay(in.mode, in.payment, t.pay);
        }
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }
    const double pay = t.pay;
    // Points earned are pay divided by the card type's jfgz, e.g. 170.00 at jfgz 10 gives 17
    // points. Walk-in sales and a zero jfgz earn none.
    const double points = in.card.isCard() && in.card.jfgz != 0 ? pay / in.card.jfgz : 0;
    // The automatic conversion takes the points only for money: a type
    // without a conversion rule (or points worth less than a cent) keeps them.
    const double conversion = in.card.isCard() && autoConvert ? hy::points::carryOverMoney(points, in.card.jzgz) : 0;
    // A conversion counts only from one cent upward.
    const bool converted = cents(conversion) != 0;

    // Both limits are measured in GBK bytes, not characters, and the SMS text is checked only when
    // an SMS is to be sent.
    if (gbk::byteLength(in.cardRemark) > 500) {
        prompter.info(s("备注信息不能超过500个。"));
        return Outcome::refused(fieldCardRemark());
    }
    if (in.sendSms && gbk::byteLength(in.smsText) > 70) {
        prompter.info(s("短信内容不能超过70个字符"));
        return Outcome::refused(fieldSms());
    }
    if (const auto c = paymentCheck(in, pay)) {
        prompter.info(c->text);
        return Outcome::refused(c->focus);
    }

    const Payment &p = in.payment;
    LoggedOp op;
    op.purview = purviews::Checkout;
    op.successText = settleLogText(in, pay);
    op.failureText = settleFailureText(in, pay);
    // The card keeps its current type unless the upgrade rules inside the operation return another
    // one.
    int newType = in.card.cardType;
    const Outcome out = runLogged(ctx, prompter, op, [&](const QSqlDatabase &d, LoggedOp &) {
        const bool card = in.card.isCard();
        // The WHERE keeps the pending marker, so only one settlement of a sale can match. CurrJF
        // stores points in hundredths (17 points as 1700). In cash, credit, voucher and waived
        // modes, the column of that mode records `pay`, not the amount tendered.
        KeptQuery u = execKept(
            d,
            s("UPDATE ConsumeMaster SET CardID=:CardID,CurrJF=:CurrJF,realcard=:realcard,CustomerID=:CustomerID,"
              "FeeTotal=:FeeTotal,RealFeeTotal=:RealFeeTotal,CardType=:CardType,RealCash=:RealCash,jffx=:jffx,"
              "fkfs=:fkfs,cardzsje=:cardzsje,xyk=:xyk,djq=:djq,mdan=:mdan,MastBZ=:MastBZ "
              "WHERE ConsumeSN=:ConsumeSN AND CardID=:pending"),
            {{s(":CardID"), card ? in.card.cardId : walkInMarker()},
             {s(":CurrJF"), stored(points * 100)},
             {s(":realcard"), realCard(in.mode, p)},
             {s(":CustomerID"), card ? in.card.customerId : QStringLiteral("")},
             {s(":FeeTotal"), t.due},
             {s(":RealFeeTotal"), pay},
             {s(":CardType"), card ? in.card.cardType : 0},
             {s(":RealCash"), in.mode == PaymentMode::Cash       ? pay
                              : in.mode == PaymentMode::Combined ? p.cash
                                                                 : 0},
             {s(":jffx"), conversion},
             {s(":fkfs"), modeStoredText(in.mode)},
             {s(":cardzsje"), realGift(in.mode, p)},
             {s(":xyk"), in.mode == PaymentMode::CreditCard ? pay
                         : in.mode == PaymentMode::Combined ? p.credit
                                                            : 0},
             {s(":djq"), in.mode == PaymentMode::Voucher    ? pay
                         : in.mode == PaymentMode::Combined ? p.voucher
                                                            : 0},
             {s(":mdan"), in.mode == PaymentMode::Waived ? pay : 0},
             {s(":MastBZ"), in.saleRemark},
             {s(":ConsumeSN"), in.sale},
             {s(":pending"), pendingMarker()}});
        if (u->numRowsAffected() != 1)
            throw OperationRefused(pendingGoneText(in.sale)); // settled or dropped since
        // The direct-sale line records the amount due as both price and cost, the default discount
        // as Rebate, a quantity of 1, and the discounted amount as RealPay.
        if (direct)
            execKept(d,
                     s("INSERT INTO ConsumeDetail(ConsumeSN,ConsumeItemID,ConItemName,BMMC,Price,Cost,Rebate,Num,condw,"
                       "conTM,RealPay,SM1) VALUES(:s,1,:n,:b,:due,:due,:r,1,:x,:x,:pay,'')"),
                     {{s(":s"), in.sale},
                      {s(":n"), directSaleName()},
                      {s(":b"), ctx.branchName},
                      {s(":due"), in.due},
                      {s(":r"), in.card.defaultDiscount},
                      {s(":x"), goodsKind()},
                      {s(":pay"), money::round2(in.card.defaultDiscount / 100.0 * in.due)}});
        // The journal row says what the sale did to the card: the money
        // taken from the main account (less the conversion put back), the
        // gift money taken and the points the card keeps.
        const qint64 cardMoney = card ? cents(conversion) - cents(realCard(in.mode, p)) : 0;
        // For example, taking 50.00 from the card with a 1.20 conversion gives cardMoney -4880.
        // Points that were converted are not kept.
        const double keptPoints = card && !converted ? points : 0;
        // Walk-in sales also get this row, under the walk-in marker with zero card changes. kycs
        // holds the kept points rounded to the hundredth.
        execKept(
            d,
            s("INSERT INTO CardBill(CardID,OpType,OpUser,Amount,Description,ConsumeSN,BMMC,CardType,yebd,zsje,kycs) "
              "VALUES(:c,:t,:u,:a,:d,:s,:b,:k,:y,:z,:p)"),
            {{s(":c"), card ? in.card.cardId : walkInMarker()},
             {s(":t"), s("消费管理")},
             {s(":u"), ctx.operatorId},
             {s(":a"), cents(pay)},
             {s(":d"), in.cardRemark},
             {s(":s"), in.sale},
             {s(":b"), ctx.branchName},
             {s(":k"), card ? in.card.cardType : 0},
             {s(":y"), cardMoney},
             {s(":z"), card ? realGift(in.mode, p) : 0},
             {s(":p"), stored(keptPoints * 100).toDouble() / 100}});
        // Walk-in sales stop here, since there is no card row to charge or upgrade.
        if (!card)
            return;
        // The card pays only from what it holds now, and only while in use:
        // the update itself checks it, whatever was read when the sale began.
        const qint64 taken = cents(realCard(in.mode, p));
        const qint64 giftTaken = cents(realGift(in.mode, p));
        // Balance is compared in cents, and zsje, stored in yuan, is compared as round(zsje*100)
        // against the gift cents (zsje 12.34 gives 1234). CurrentScore gains only the kept points,
        // while TotalScore gains every point earned.
        KeptQuery c = execKept(
            d,
            s("UPDATE CardInfo SET Balance=Balance+:y,zsje=round(zsje-:z,2),CurrentScore=round(CurrentScore+:cs,2),"
              "TotalScore=round(TotalScore+:ts,2),TotalExpenditure=TotalExpenditure+:te,BZ=:bz "
              "WHERE CardID=:c AND CardState=:inUse AND Balance>=:je AND round(zsje*100)>=:zc"),
            {{s(":y"), cardMoney},
             {s(":z"), realGift(in.mode, p)},
             {s(":cs"), stored(keptPoints * 100)},
             {s(":ts"), stored(points * 100)},
             {s(":te"), cents(pay)},
             {s(":bz"), in.cardRemark},
             {s(":c"), in.card.cardId},
             {s(":inUse"), cardInUse()},
             {s(":je"), taken},
             {s(":zc"), giftTaken}});
        // No matching row means the card has gone, left use or fallen short. The reason is read
        // again and the card field is focused.
        if (c->numRowsAffected() != 1)
            throw OperationRefused(cardChangedText(d, in.card.cardId, taken), fieldCard());
        double totalScore = 0;
        qint64 spent = 0;
        {
            KeptQuery totals = execKept(d, s("SELECT TotalScore,TotalExpenditure FROM CardInfo WHERE CardID=:c"),
                                        {{s(":c"), in.card.cardId}});
            // The totals just updated feed the upgrade rules, with spending in yuan and TotalScore
            // in whole points.
            if (!totals->next())
                throw DbError(s("会员卡不存在: ") + in.card.cardId);
            totalScore = totals->value(0).toDouble();
            spent = totals->value(1).toLongLong();
        }
        newType = applyUpgradeRules(d, in.card.cardId, in.card.cardType, money::fromCents(spent), totalScore / 100.0);
    });
    if (!out)
        return out;
    // Settled: the sale is no longer this till's to hold.
    try {
        releasePendingSale(db, in.sale);
    } catch (const DbError &) {
        // The session's end lets it go.
    }
    // The settled figures go back into `in` for the window and the receipt. The conversion is
    // reported only when it is at least one cent.
    in.pay = pay;
    in.dueRecorded = t.due;
    in.points = points;
    in.conversion = converted ? conversion : 0;
    in.newCardType = newType;
    return out;
}

QStringList saleReceiptBody(const AppContext &ctx, const SettleInput &in, const QList<SaleLine> &saleLines)
{
    // Builds the receipt text from the sale's stored lines and from the values settleSale wrote
    // back into `in`.
    QStringList b;
    b << s("操 作 员:") + ctx.operatorId;
    b << s("消费时间：") + fmt::dateTime(ctx.now());
    b << QString(29, u'-');
    b << s("名称          数量/单价  金额");
    for (const SaleLine &l : saleLines)
        b << saleItemLine(l.name, fmt::general(l.num), l.price, l.realPay);
    b << QString(29, u'-');
    const Payment &p = in.payment;
    const bool giftLines = in.settings.giftPrinted;
    switch (in.mode) {
    case PaymentMode::Card:
        b << s("付款方式:会员卡支付");
        b << s("卡支付金额:") + yuanText(p.card);
        if (giftLines && p.gift > 0)
            b << s("赠送余额支付：") + yuanText(p.gift);
        // After-sale balances subtract this payment from the balance and gift read when the sale
        // began. Gift lines print only when giftPrinted is set.
        b << s("消费后余额：") + yuanText(in.card.balance - p.card);
        if (giftLines)
            b << s("消费后赠送余额：") + yuanText(in.card.gift - p.gift);
        break;
    case PaymentMode::Cash:
        // Single modes print in.pay, the settled amount, as the amount paid.
        b << s("付款方式：现金支付") << s("付款金额：") + yuanText(in.pay);
        break;
    case PaymentMode::CreditCard:
        b << s("付款方式：信用卡支付") << s("付款金额：") + yuanText(in.pay);
        break;
    case PaymentMode::Voucher:
        b << s("付款方式:代金券支付") << s("付款金额：") + yuanText(in.pay);
        break;
    case PaymentMode::Combined:
        b << s("付款方式:联合结帐");
        b << s("卡支付:") + yuanText(p.card) << s("现金支付:") + yuanText(p.cash)
          << s("信用卡支付:") + yuanText(p.credit) << s("代金券支付:") + yuanText(p.voucher);
        if (giftLines && p.gift > 0)
            b << s("赠送余额支付：") + yuanText(p.gift);
        break;
    case PaymentMode::Waived:
        b << s("免单:") + yuanText(in.pay);
        break;
    }
    if (in.card.isCard()) {
        b << s("会员卡号:") + in.card.cardId;
        b << s("会员姓名:") + in.card.name;
        b << s("本次积分:") + fmt::general(in.points) + s("分");
        // Accumulated points add this sale's points to the points the card held when the sale
        // began.
        b << s("累计积分:") + fmt::general(static_cast<double>(in.card.points) + in.points) + s("分");
        b << s("卡的类型:") + in.card.typeName;
    }
    return b;
}

void printSaleReceipt(const AppContext &ctx, Prompter &prompter, const SettleInput &in)
{
    const QSqlDatabase db = ctx.db();
    QList<SaleLine> saleLines;
    try {
        // Nothing prints when the Consume template is missing or not set to print automatically,
        // and the sale's lines are read only after that check.
        const std::optional<ReceiptTemplate> t = ReceiptTemplate::load(db, s("Consume"));
        if (!t || !t->autoPrint())
            return;
        saleLines = lines(db, in.sale);
    } catch (const DbError &e) {
        prompter.error(e.text());
        return;
    }
    printReceipt(ctx, prompter, s("Consume"), saleReceiptBody(ctx, in, saleLines));
}

} // namespace hy::checkout
