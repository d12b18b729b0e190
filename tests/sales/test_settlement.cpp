/*
 * Drives settleSale and reversal::reverseSale against a seeded shop and checks what each writes.
 * It covers the card's balance, gift money, points, spending and type, and the ConsumeMaster,
 * ConsumeDetail, CardBill, OpLog and stock rows. saleOf builds a pending one-line sale, and
 * cardState and compareCard snapshot the card so a refused settlement or a reversal can be shown
 * to leave it as before. Money and spending on the card are held in hundredths, e.g.
 * setBalance(5000) is 50.00. The failing-write fixtures make chosen statements fail, to show an
 * error leaves the sale pending and the card untouched.
 */
#include "fixtures/failing_writes.h"
#include "fixtures/ledger.h"
#include "fixtures/sale_fixture.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/stored_values.h"

#include "sales/checkout.h"
#include "sales/reversal.h"
#include "sales/settlement.h"

using namespace hy;
using namespace hy::checkout;

namespace {

QString u(const char *t)
{
    return QString::fromUtf8(t);
}

QVariant one(const QSqlDatabase &db, const QString &sql)
{
    return scalar(db, sql);
}

// A pending sale holding one line that pays `pay` (a goods at that price
// with a 100 % per-item rule), made to the shop's card or to a walk-in.
SettleInput saleOf(test::SaleShop &shop, double pay, bool card = true)
{
    test::ScriptedPrompter p;
    const int goods = shop.addGoods(u("P") + QString::number(pay), u("连衣裙"), pay, 40, 10);
    shop.addRule(goods, 100, pay, u("折扣优惠"));
    SettleInput in;
    in.sale = openSale(shop.env.ctx);
    in.card = card ? shop.theCard() : walkIn();
    in.settings = loadSettings(shop.db);
    if (!addLine(shop.env.ctx, p, {in.sale, goods, 1, in.card.cardType, in.card.defaultDiscount}))
        qFatal("line not added");
    const Totals t = totals(shop.db, in.sale, in.settings);
    in.due = t.due;
    in.cardRemark = in.card.remark;
    return in;
}

// Snapshot of the card figures a sale may touch; balance and spending are in hundredths, matching
// the columns they are read from.
struct CardState {
    qint64 balance;
    double gift, score, total;
    qint64 spent;
    int type;
};

CardState cardState(const test::SaleShop &shop)
{
    return {shop.card(u("Balance")).toLongLong(),          shop.card(u("zsje")).toDouble(),
            shop.card(u("CurrentScore")).toDouble(),       shop.card(u("TotalScore")).toDouble(),
            shop.card(u("TotalExpenditure")).toLongLong(), shop.card(u("CardType")).toInt()};
}

void compareCard(const CardState &a, const CardState &b)
{
    QCOMPARE(a.balance, b.balance);
    QCOMPARE(a.gift, b.gift);
    QCOMPARE(a.score, b.score);
    QCOMPARE(a.total, b.total);
    QCOMPARE(a.spent, b.spent);
    QCOMPARE(a.type, b.type);
}

// Adds a card type with Rebate 90 and jfgz 10 and the given jzgz, returning its new id for use in
// spending rules.
int addType(const QSqlDatabase &db, const QString &name, double jzgz)
{
    return exec(db, u("INSERT INTO RebateInfo(TypeName,Rebate,jfgz,jzgz) VALUES(:n,90,10,:z)"),
                {{u(":n"), name}, {u(":z"), jzgz}})
        .lastInsertId()
        .toInt();
}

// Adds a zdsj row whose je1 to je2 range of spending maps to card type klxid; the other columns
// are fixed for every rule these tests need.
void addSpendingRule(const QSqlDatabase &db, double lo, double hi, int type)
{
    exec(db, u("INSERT INTO zdsj(jesj,jfsj,je1,je2,klxid,sfsj) VALUES(2,1,:a,:b,:t,2)"),
         {{u(":a"), lo}, {u(":b"), hi}, {u(":t"), type}});
}

// Joins PurviewID, Result and Description of the newest OpLog row with '|' so one string compare
// checks all three.
QString lastLog(const QSqlDatabase &db)
{
    return scalar(db, u("SELECT PurviewID || '|' || Result || '|' || Description FROM OpLog ORDER BY ID DESC LIMIT 1"))
        .toString();
}

} // namespace

// Both types go into QTest data columns and must be registered metatypes first.
Q_DECLARE_METATYPE(hy::checkout::PaymentMode)
Q_DECLARE_METATYPE(hy::checkout::Payment)

class SettlementTest : public QObject {
    Q_OBJECT
private slots:
    void cardSaleAndItsReversal();
    void conversionAndReversalAfterUpgrade();
    void fractionalPointsAreKeptAndGivenBack();
    void paymentChecks_data();
    void paymentChecks();
    void walkInCashSale();
    void waivedCardSaleStillEarns();
    void upgradeRules();
    void directSale();
    void settledOnce();
    void databaseErrorKeepsSalePending_data();
    void databaseErrorKeepsSalePending();
    void lengthChecks();
    void paymentModeChange();
    void reversalOfWalkInAndNothingToReverse();
    void reversalGivesBackEveryLine();
    void conversionWithoutARuleKeepsThePoints();
    void changedSinceOpening_data();
    void changedSinceOpening();
};

void SettlementTest::cardSaleAndItsReversal()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    // 50.00 on the card and 45 of gift money exactly cover the 95 sale, so both balances end at
    // zero.
    shop.setBalance(5000);
    shop.setGift(45);
    test::bookOpening(env.db(), u("80001"));
    const CardState before = cardState(shop);
    SettleInput in = saleOf(shop, 95);
    in.mode = PaymentMode::Card;
    in.payment.card = 50;
    in.payment.gift = 45;
    in.saleRemark = u("生日");
    QVERIFY(settleSale(env.ctx, p, in));
    QVERIFY2(p.entries.isEmpty(), qPrintable(p.lastText()));
    // At the default jfgz of 10 the 95 sale earns 9.5 points, which the card and CurrJF hold as
    // 950; CurrentScore ends at 10950 only if it started at 10000.
    QCOMPARE(in.points, 9.5);

    QCOMPARE(shop.card(u("Balance")).toLongLong(), 0);
    QCOMPARE(shop.card(u("zsje")).toDouble(), 0.0);
    QCOMPARE(shop.card(u("CurrentScore")).toDouble(), 10950.0);
    QCOMPARE(shop.card(u("TotalScore")).toDouble(), before.total + 950);
    // Spending grows by the whole 95 (9500 hundredths), card and gift together.
    QCOMPARE(shop.card(u("TotalExpenditure")).toLongLong(), before.spent + 9500);
    QCOMPARE(test::storedRow(env.db(), u("ConsumeMaster"),
                             {u("CardID"), u("CustomerID"), u("FeeTotal"), u("RealFeeTotal"), u("CurrJF"),
                              u("realcard"), u("cardzsje"), u("RealCash"), u("xyk"), u("djq"), u("mdan"), u("jffx"),
                              u("fkfs"), u("MastBZ")}),
             u("80001|80001|95.0|95.0|950|50.0|45.0|0.0|0|0.0|0.0|0.0|会员卡|生日"));
    QCOMPARE(test::storedRow(env.db(), u("CardBill"), {u("CardID"), u("OpType"), u("Amount"), u("ConsumeSN")},
                             u("WHERE ConsumeSN<>0")),
             u("80001|消费管理|9500.0|") + QString::number(in.sale));
    QCOMPARE(lastLog(env.db()), u("2010|成功|持卡消费 单据号[%1] 卡内支付[95.00]支付现金:0.00").arg(in.sale));

    // Reversed: the card is exactly as before, the goods back in stock.
    p.answers = {true};
    QVERIFY(reversal::reverseSale(env.ctx, p, in.sale));
    QCOMPARE(p.entries.last().text, u("是否冲销你所选定的消费记录?"));
    QVERIFY(p.entries.last().defaultNo);
    compareCard(cardState(shop), before);
    QCOMPARE(one(env.db(), u("SELECT count(*) FROM ConsumeMaster")).toInt(), 0);
    QCOMPARE(one(env.db(), u("SELECT count(*) FROM ConsumeDetail")).toInt(), 0);
    // Stock of the 95 goods returns to the 10 it had before the sale.
    QCOMPARE(one(env.db(), u("SELECT kc FROM spinfo WHERE jm='P95'")).toDouble(), 10.0);
    QCOMPARE(test::storedRow(env.db(), u("CardBill"), {u("CardID"), u("Amount"), u("Description")},
                             u("WHERE OpType='冲账管理'")),
             u("80001|9500.0|消费.单据号[%1]实收总金额[95.本次冲销金额[95]").arg(in.sale));
    QCOMPARE(lastLog(env.db()), u("2020|成功|卡号为：[80001]。单据号：[%1],金额为:[95]").arg(in.sale));
    QVERIFY_LEDGER(env.db());
}

void SettlementTest::conversionAndReversalAfterUpgrade()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    shop.setParam(u("fedtzdjz"), u("2"));
    // Reaching 95 of spending upgrades the card to a type that converts at 1.
    const int gold = addType(env.db(), u("钻石卡"), 1);
    addSpendingRule(env.db(), 90, 1000, gold);
    test::bookOpening(env.db(), u("80001"));
    const CardState before = cardState(shop);
    SettleInput in = saleOf(shop, 95);
    in.mode = PaymentMode::Combined;
    in.payment.card = 60;
    in.payment.cash = 35;
    QVERIFY(settleSale(env.ctx, p, in));
    // The card keeps no points from this sale: they become 1.9 of money, which shows in the
    // balance as +190 hundredths.
    QCOMPARE(in.conversion, 1.9);
    QCOMPARE(in.newCardType, gold);
    QCOMPARE(shop.card(u("CardType")).toInt(), gold);
    QCOMPARE(shop.card(u("CurrentScore")).toDouble(), before.score);
    QCOMPARE(shop.card(u("TotalScore")).toDouble(), before.total + 950);
    QCOMPARE(shop.card(u("Balance")).toLongLong(), before.balance - 6000 + 190);
    QCOMPARE(one(env.db(), u("SELECT jffx FROM ConsumeMaster")).toDouble(), 1.9);
    // The conversion is the sale's own: its row carries the money the card
    // got back and keeps no points; no carry-over row is written.
    QCOMPARE(
        test::storedRow(env.db(), u("CardBill"), {u("yebd"), u("kycs"), u("ConsumeSN")}, u("WHERE OpType='消费管理'")),
        u("-5810|0|%1").arg(in.sale));
    QCOMPARE(one(env.db(), u("SELECT count(*) FROM CardBill WHERE OpType='积分结转'")).toInt(), 0);
    QCOMPARE(one(env.db(), u("SELECT fkfs FROM ConsumeMaster")).toString(), u("联合结账"));

    // The setting is off by now and the card's type converts at 1: the
    // reversal still takes back exactly the 1.9 the sale put in.
    shop.setParam(u("fedtzdjz"), u("1"));
    p.answers = {true};
    QVERIFY(reversal::reverseSale(env.ctx, p, in.sale));
    CardState after = cardState(shop);
    QCOMPARE(after.balance, before.balance);
    QCOMPARE(after.score, before.score);
    QCOMPARE(after.total, before.total);
    QCOMPARE(after.spent, before.spent);
    // Back below the rule's lower bound: the rules assign no type, the card keeps its own.
    QCOMPARE(after.type, gold);
    QVERIFY_LEDGER(env.db());
}

void SettlementTest::fractionalPointsAreKeptAndGivenBack()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    // jfgz 3 makes 100 of spending earn a third of the points rate, stored as 3333.33 rather than
    // an exact value.
    exec(env.db(), u("UPDATE RebateInfo SET jfgz=3"));
    shop.setGift(50);
    test::bookOpening(env.db(), u("80001"));
    const CardState before = cardState(shop);
    SettleInput in = saleOf(shop, 100);
    in.mode = PaymentMode::Card;
    in.payment.card = 79.5;
    in.payment.gift = 20.5;
    QVERIFY(settleSale(env.ctx, p, in));
    QCOMPARE(one(env.db(), u("SELECT CurrJF FROM ConsumeMaster")).toDouble(), 3333.33);
    QCOMPARE(shop.card(u("CurrentScore")).toDouble(), 13333.33);
    // Gift money drops from 50 by the 20.5 paid, leaving 29.5.
    QCOMPARE(shop.card(u("zsje")).toDouble(), 29.5);
    QCOMPARE(one(env.db(), u("SELECT cardzsje FROM ConsumeMaster")).toDouble(), 20.5);
    p.answers = {true};
    QVERIFY(reversal::reverseSale(env.ctx, p, in.sale));
    compareCard(cardState(shop), before);
    // A file keeps the points given back as a whole number again (a
    // server's decimal column has no storage of its own to show).
    if (!env.onServer())
        QCOMPARE(shop.card(u("typeof(CurrentScore)")).toString(), u("integer"));
    QVERIFY_LEDGER(env.db());
}

void SettlementTest::paymentChecks_data()
{
    QTest::addColumn<PaymentMode>("mode");
    QTest::addColumn<Payment>("payment");
    QTest::addColumn<double>("pay");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<QString>("focus");

    // Card balance 50.00, gift balance 30.
    const QString shortCard = u("卡金支付金额不足，请使用其它方式结帐");
    const QString overdraw = u("主帐户不能透支消费");
    const QString giftOverdraw = u("赠送帐户不能透支消费");
    const QString over = u("卡支付金额不能大于实收金额");
    const QString shortPay = u("结账金额不足本次消费");
    const QString negative = u("金额不能小于0。");
    QTest::newRow("card and gift") << PaymentMode::Card << Payment{50, 20, 0, 0, 0} << 70.0 << QString() << QString();
    // 40 from the card and 20 of gift make 60, short of the 70 due.
    QTest::newRow("card short") << PaymentMode::Card << Payment{40, 20, 0, 0, 0} << 70.0 << shortCard << fieldCard();
    QTest::newRow("card overdrawn") << PaymentMode::Card << Payment{60, 0, 0, 0, 0} << 60.0 << overdraw << fieldCard();
    // 31 of gift money is one more than the 30 available.
    QTest::newRow("gift overdrawn") << PaymentMode::Card << Payment{30, 31, 0, 0, 0} << 61.0 << giftOverdraw
                                    << fieldGift();
    QTest::newRow("card above the sale") << PaymentMode::Card << Payment{50, 0, 0, 0, 0} << 40.0 << over << fieldCard();
    QTest::newRow("negative gift") << PaymentMode::Card << Payment{50, -10, 0, 0, 0} << 40.0 << negative << fieldGift();
    QTest::newRow("cash") << PaymentMode::Cash << Payment{0, 0, 100, 0, 0} << 83.5 << QString() << QString();
    // One hundredth short of the due is enough to refuse.
    QTest::newRow("cash short") << PaymentMode::Cash << Payment{0, 0, 83.49, 0, 0} << 83.5 << shortPay << fieldCash();
    QTest::newRow("credit short") << PaymentMode::CreditCard << Payment{0, 0, 0, 10, 0} << 83.5 << shortPay
                                  << fieldCredit();
    QTest::newRow("voucher short") << PaymentMode::Voucher << Payment{0, 0, 0, 0, 10} << 83.5 << shortPay
                                   << fieldVoucher();
    QTest::newRow("combined") << PaymentMode::Combined << Payment{50, 30, 5, 3, 2} << 90.0 << QString() << QString();
    // 50+30+5+3+1 makes 89, one short of 90; the refusal still points at the card field.
    QTest::newRow("combined short") << PaymentMode::Combined << Payment{50, 30, 5, 3, 1} << 90.0 << shortPay
                                    << fieldCard();
    QTest::newRow("combined overdrawn") << PaymentMode::Combined << Payment{51, 0, 40, 0, 0} << 90.0 << overdraw
                                        << fieldCard();
    QTest::newRow("combined card above the sale")
        << PaymentMode::Combined << Payment{50, 30, 0, 0, 0} << 70.0 << over << fieldCard();
    QTest::newRow("combined negative cash")
        << PaymentMode::Combined << Payment{50, 30, -1, 0, 0} << 79.0 << negative << fieldCash();
    QTest::newRow("waived") << PaymentMode::Waived << Payment{} << 70.0 << QString() << QString();
}

void SettlementTest::paymentChecks()
{
    QFETCH(PaymentMode, mode);
    QFETCH(Payment, payment);
    QFETCH(double, pay);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    shop.setBalance(5000);
    test::bookOpening(env.db(), u("80001"));
    const CardState before = cardState(shop);
    SettleInput in = saleOf(shop, pay);
    in.mode = mode;
    in.payment = payment;
    const Outcome o = settleSale(env.ctx, p, in);
    if (message.isEmpty()) {
        QVERIFY2(o, qPrintable(p.lastText()));
        // Only Card and Combined take money from the card: the bool multiplier turns the deduction
        // into zero for the other modes.
        QCOMPARE(shop.card(u("Balance")).toLongLong(),
                 before.balance -
                     money::toCents(payment.card) * (mode == PaymentMode::Card || mode == PaymentMode::Combined));
        QVERIFY_LEDGER(env.db());
        return;
    }
    QVERIFY(!o);
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(o.focus, focus);
    // A refused payment must leave the sale open, the card unchanged and no sale rows in CardBill.
    QVERIFY(isPending(env.db(), in.sale));
    compareCard(cardState(shop), before);
    QCOMPARE(one(env.db(), u("SELECT count(*) FROM CardBill WHERE ConsumeSN<>0")).toInt(), 0);
    QVERIFY_LEDGER(env.db());
}

void SettlementTest::walkInCashSale()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    test::bookOpening(env.db(), u("80001"));
    const CardState before = cardState(shop);
    SettleInput in = saleOf(shop, 83.5, false);
    in.mode = PaymentMode::Cash;
    in.payment.cash = 100;
    QVERIFY(settleSale(env.ctx, p, in));
    // Change of 16.50 is the 100 handed over less the 83.5 due, and only 83.5 is stored as
    // RealCash and in CardBill.
    QCOMPARE(lastLog(env.db()), u("2010|成功|散客消费 单据号[%1]支付现金:100.00找零:16.50").arg(in.sale));
    QCOMPARE(test::storedRow(env.db(), u("ConsumeMaster"),
                             {u("CardID"), u("RealCash"), u("CurrJF"), u("CardType"), u("coalesce(CustomerID,'-')")}),
             u("散客消费|83.5|0|0|"));
    QCOMPARE(
        test::storedRow(env.db(), u("CardBill"), {u("CardID"), u("Amount"), u("CardType")}, u("WHERE ConsumeSN<>0")),
        u("散客消费|8350.0|0"));
    // A walk-in sale must not touch the shop's card at all, not even its BZ.
    compareCard(cardState(shop), before);
    QCOMPARE(shop.card(u("BZ")).toString(), QString());
    QVERIFY_LEDGER(env.db());
}

void SettlementTest::waivedCardSaleStillEarns()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    test::bookOpening(env.db(), u("80001"));
    const CardState before = cardState(shop);
    SettleInput in = saleOf(shop, 70);
    in.mode = PaymentMode::Waived;
    QVERIFY(settleSale(env.ctx, p, in));
    QCOMPARE(shop.card(u("Balance")).toLongLong(), before.balance);
    // A waived sale takes no money yet still earns 7 points (700) and adds 70.00 of spending.
    QCOMPARE(shop.card(u("CurrentScore")).toDouble(), before.score + 700);
    QCOMPARE(shop.card(u("TotalExpenditure")).toLongLong(), before.spent + 7000);
    QCOMPARE(one(env.db(), u("SELECT mdan FROM ConsumeMaster")).toDouble(), 70.0);
    QVERIFY_LEDGER(env.db());
}

void SettlementTest::upgradeRules()
{
    struct Case {
        qint64 spentBefore; // hundredths, before a sale of 100
        bool matchesFirst, matchesSecond;
    };
    // Spending starts in hundredths and the sale adds 100. 440000 with the sale falls in both rule
    // ranges and expects the second type; 200000 falls only in the first. 90000 plus the sale's
    // 10000 equals the first rule's lower bound of 1000.00, yet expects no upgrade.
    for (const Case c : {Case{440000, false, true}, Case{90000, false, false}, Case{200000, true, false}}) {
        test::TestEnv env;
        test::SaleShop shop(env);
        test::ScriptedPrompter p;
        const int three = addType(env.db(), u("银卡"), 0);
        const int four = addType(env.db(), u("金卡2"), 0);
        addSpendingRule(env.db(), 1000, 5000, three);
        addSpendingRule(env.db(), 4000, 9000, four);
        exec(env.db(), u("UPDATE CardInfo SET TotalExpenditure=:t"), {{u(":t"), c.spentBefore}});
        SettleInput in = saleOf(shop, 100);
        in.mode = PaymentMode::Waived;
        QVERIFY(settleSale(env.ctx, p, in));
        // The second rule wins over the first when both match; with neither, the card keeps its
        // seeded type.
        const int expected = c.matchesSecond ? four : c.matchesFirst ? three : shop.cardType;
        QCOMPARE(shop.card(u("CardType")).toInt(), expected);
    }
}

void SettlementTest::directSale()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    SettleInput in;
    in.sale = openSale(env.ctx);
    in.card = shop.theCard();
    in.settings = loadSettings(env.db());
    // No line is added: the due of 200 alone makes the sale, and the typed card amount is replaced
    // by what the line pays.
    in.due = 200;
    in.mode = PaymentMode::Card;
    in.payment.card = 150; // a typed amount gives way to the line's
    QVERIFY(settleSale(env.ctx, p, in));
    // 200 at the card's 85 gives 170, which is paid from the card and leaves 300.00 less 170.00 on
    // it.
    QCOMPARE(in.pay, 170.0);
    QCOMPARE(in.payment.card, 170.0);
    QCOMPARE(test::storedRow(env.db(), u("ConsumeDetail"),
                             {u("ConsumeItemID"), u("ConItemName"), u("Price"), u("Cost"), u("Rebate"), u("Num"),
                              u("condw"), u("conTM"), u("RealPay"), u("SM1")}),
             u("1|直接消费|200.0|200.0|85.0|1.0|消费|消费|170.0|"));
    QCOMPARE(shop.card(u("Balance")).toLongLong(), 30000 - 17000);

    in = SettleInput{};
    in.sale = openSale(env.ctx);
    // A new sale with a negative due and no card is refused with the negative-amount message.
    in.due = -5;
    in.mode = PaymentMode::Cash;
    QVERIFY(!settleSale(env.ctx, p, in));
    QCOMPARE(p.lastText(), u("金额不能小于0。"));
}

void SettlementTest::settledOnce()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    SettleInput in = saleOf(shop, 60);
    in.mode = PaymentMode::Card;
    in.payment.card = 60;
    QVERIFY(settleSale(env.ctx, p, in));
    const CardState after = cardState(shop);
    SettleInput again = in;
    // Settling the same input twice must fail and write nothing more: one CardBill row, card as
    // after the first.
    QVERIFY(!settleSale(env.ctx, p, again));
    compareCard(cardState(shop), after);
    QCOMPARE(one(env.db(), u("SELECT count(*) FROM CardBill")).toInt(), 1);
    // Closing the window afterwards gives nothing back.
    dropSale(env.ctx, in.sale, in.card.cardId);
    QCOMPARE(one(env.db(), u("SELECT count(*) FROM ConsumeDetail")).toInt(), 1);
    QCOMPARE(one(env.db(), u("SELECT kc FROM spinfo WHERE jm='P60'")).toDouble(), 9.0);
    QVERIFY(!addLine(env.ctx, p, {in.sale, shop.shirt, 1, 0, 100}));
    QCOMPARE(one(env.db(), u("SELECT count(*) FROM ConsumeDetail")).toInt(), 1);
}

void SettlementTest::databaseErrorKeepsSalePending_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("op");
    QTest::newRow("journal row") << u("CardBill") << u("INSERT");
    QTest::newRow("upgrade") << u("CardInfo") << u("UPDATE OF CardType");
    QTest::newRow("card update") << u("CardInfo") << u("UPDATE OF Balance");
}

void SettlementTest::databaseErrorKeepsSalePending()
{
    QFETCH(QString, table);
    QFETCH(QString, op);
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    shop.setParam(u("fedtzdjz"), u("2"));
    // A 0 to 100000 spending rule makes sure the upgrade step runs, so its CardType update can be
    // made to fail.
    addSpendingRule(env.db(), 0, 100000, addType(env.db(), u("银卡"), 0));
    const CardState before = cardState(shop);
    test::failWrites(env.db(), table, op);
    SettleInput in = saleOf(shop, 60);
    in.mode = PaymentMode::Card;
    in.payment.card = 60;
    QVERIFY(!settleSale(env.ctx, p, in));
    // Exactly one error box is shown, carrying the database's own error text.
    QCOMPARE(p.entries.size(), 1);
    QCOMPARE(p.entries[0].icon, Icon::Error);
    QVERIFY(p.lastText().contains(u("disk full")));
    QVERIFY(isPending(env.db(), in.sale));
    compareCard(cardState(shop), before);
    QCOMPARE(one(env.db(), u("SELECT count(*) FROM CardBill")).toInt(), 0);
    // The failure is logged with the same text as success, ending in 失败 instead of 成功.
    QCOMPARE(lastLog(env.db()), u("2010|失败|持卡消费失败 单据号[%1] 卡内支付[60.00]支付现金:0.00").arg(in.sale));
    // Another attempt once the fault is gone.
    test::allowWrites(env.db(), table, op);
    // After writes are allowed again, the same input settles, so a failed attempt leaves nothing
    // behind that blocks a retry.
    QVERIFY(settleSale(env.ctx, p, in));
    QVERIFY(!isPending(env.db(), in.sale));
}

void SettlementTest::lengthChecks()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    SettleInput in = saleOf(shop, 60);
    in.mode = PaymentMode::Cash;
    in.payment.cash = 60;
    in.sendSms = true;
    // Each of these characters counts two bytes: 34×2 plus 3 makes 71, one above the limit of 70.
    in.smsText = QString(34, u'好') + u("ab") + u("c"); // 71 bytes
    Outcome o = settleSale(env.ctx, p, in);
    QVERIFY(!o);
    QCOMPARE(o.focus, fieldSms());
    QCOMPARE(p.lastText(), u("短信内容不能超过70个字符"));
    // With the SMS still too long, the remark's error is the one shown, so the remark is checked
    // before the SMS text.
    in.cardRemark = QString(251, u'注');
    o = settleSale(env.ctx, p, in);
    QCOMPARE(o.focus, fieldCardRemark());
    QCOMPARE(p.lastText(), u("备注信息不能超过500个。"));
    // 250 two-byte characters make exactly the 500 allowed, and dropping one SMS byte brings it to
    // 70.
    in.cardRemark = QString(250, u'注');
    in.smsText.chop(1); // 70 bytes
    QVERIFY(settleSale(env.ctx, p, in));
}

void SettlementTest::paymentModeChange()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    // A walk-in cannot pay by card: the mode falls back to Cash with the whole 90 and one message.
    ModeChange c = changePaymentMode(p, PaymentMode::Card, walkIn(), 90, 0);
    QCOMPARE(p.texts(), QStringList{u("散客不能使用会员卡结账")});
    QCOMPARE(c.mode, PaymentMode::Cash);
    QCOMPARE(c.payment.cash, 90.0);
    QCOMPARE(c.focus, fieldCash());

    SaleCard card = shop.theCard();
    card.balance = 40;
    card.gift = 30;
    p.clear();
    // 40 of balance plus 30 of gift cannot cover 90, so the mode moves to Combined with every
    // amount cleared for the operator to type.
    c = changePaymentMode(p, PaymentMode::Card, card, 90, 0);
    QCOMPARE(p.texts(), QStringList{u("卡金额不足，使用联合结帐")});
    QCOMPARE(c.mode, PaymentMode::Combined);
    QCOMPARE(c.payment.card + c.payment.cash + c.payment.gift + c.payment.credit + c.payment.voucher, 0.0);
    QCOMPARE(c.focus, fieldCard());

    p.clear();
    // For 60, balance and gift cover the sale, so Card is kept and the typed 12 stays; for 40 the
    // balance covers it all and the card amount becomes 40.
    c = changePaymentMode(p, PaymentMode::Card, card, 60, 12); // balance below the sale: keeps its value
    QCOMPARE(c.mode, PaymentMode::Card);
    QCOMPARE(c.payment.card, 12.0);
    c = changePaymentMode(p, PaymentMode::Card, card, 40, 12);
    QCOMPARE(c.payment.card, 40.0);
    QCOMPARE(changePaymentMode(p, PaymentMode::Voucher, card, 40, 0).payment.voucher, 40.0);
    QCOMPARE(changePaymentMode(p, PaymentMode::Waived, card, 40, 0).focus, fieldSaleRemark());
    QVERIFY(p.entries.isEmpty());
}

void SettlementTest::reversalOfWalkInAndNothingToReverse()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    // Sale number 0 has nothing to reverse and is refused with a message.
    QVERIFY(!reversal::reverseSale(env.ctx, p, 0));
    QCOMPARE(p.texts(), QStringList{u("没有找到要冲帐的单据。")});

    const CardState before = cardState(shop);
    SettleInput in = saleOf(shop, 83.5, false);
    test::ScriptedPrompter q;
    QVERIFY(addLine(env.ctx, q, {in.sale, shop.socks, 2, 0, 100}));
    in.mode = PaymentMode::Cash;
    // 83.5 plus two socks makes 103.5, so the second line must cost 10 each.
    in.payment.cash = 103.5;
    QVERIFY(settleSale(env.ctx, p, in));
    QCOMPARE(one(env.db(), u("SELECT kc FROM spinfo WHERE jm='P83.5'")).toDouble(), 9.0);
    p.clear();
    // Answering No leaves the settled sale untouched and not pending again.
    p.answers = {false};
    QVERIFY(!reversal::reverseSale(env.ctx, p, in.sale));
    QVERIFY(!isPending(env.db(), in.sale));
    QCOMPARE(one(env.db(), u("SELECT count(*) FROM ConsumeMaster")).toInt(), 1);
    p.answers = {true};
    QVERIFY(reversal::reverseSale(env.ctx, p, in.sale));
    QCOMPARE(one(env.db(), u("SELECT kc FROM spinfo WHERE jm='P83.5'")).toDouble(), 10.0);
    QCOMPARE(shop.stock(shop.socks), 0.0);
    compareCard(cardState(shop), before);
    // The reversal's CardBill row carries the whole 103.50, both lines together.
    QCOMPARE(test::storedRow(env.db(), u("CardBill"), {u("CardID"), u("Amount")}, u("WHERE OpType='冲账管理'")),
             u("散客消费|10350.0"));

    // A failed reversal is told and changes nothing.
    in = saleOf(shop, 20, false);
    in.mode = PaymentMode::Cash;
    in.payment.cash = 20;
    QVERIFY(settleSale(env.ctx, p, in));
    // A failing delete of ConsumeMaster must leave the sale's detail rows in place and log the
    // failure.
    test::failWrites(env.db(), u("ConsumeMaster"), u("DELETE"));
    p.clear();
    p.answers = {true};
    QVERIFY(!reversal::reverseSale(env.ctx, p, in.sale));
    QCOMPARE(p.entries.last().icon, Icon::Error);
    QCOMPARE(one(env.db(), u("SELECT count(*) FROM ConsumeDetail WHERE ConsumeSN=") + QString::number(in.sale)).toInt(),
             1);
    QCOMPARE(lastLog(env.db()), u("2020|失败|冲销消费记录失败。单据号：[%1]").arg(in.sale));
}

// Each line's goods go back to stock, however many lines the sale has
// (the lines are read while the stock is written).
void SettlementTest::reversalGivesBackEveryLine()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    SettleInput in = saleOf(shop, 60, false);
    QVERIFY(addLine(env.ctx, p, {in.sale, shop.coat, 2, 0, 100}));
    QVERIFY(addLine(env.ctx, p, {in.sale, shop.shirt, 3, 0, 100}));
    in.mode = PaymentMode::Cash;
    // 60 plus two coats at 129 plus three shirts at 200 makes 918, paid exactly.
    in.payment.cash = 60 + 2 * 129 + 3 * 200;
    QVERIFY(settleSale(env.ctx, p, in));
    QCOMPARE(shop.stock(shop.coat), 8.0);
    QCOMPARE(shop.stock(shop.shirt), 7.0);
    p.answers = {true};
    QVERIFY(reversal::reverseSale(env.ctx, p, in.sale));
    QCOMPARE(one(env.db(), u("SELECT kc FROM spinfo WHERE jm='P60'")).toDouble(), 10.0);
    QCOMPARE(shop.stock(shop.coat), 10.0);
    QCOMPARE(shop.stock(shop.shirt), 10.0);
}

// Automatic conversion on, but the card's type has no conversion rule:
// the points earned stay on the card and no money is made of them.
void SettlementTest::conversionWithoutARuleKeepsThePoints()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    shop.setParam(u("fedtzdjz"), u("2"));
    // jzgz 0 on every type means no conversion rule, so the sale's 6 points (600) stay on the card
    // and only the 60.00 leaves the balance.
    exec(env.db(), u("UPDATE RebateInfo SET jzgz=0"));
    shop.setBalance(10000);
    test::bookOpening(env.db(), u("80001"));
    const CardState before = cardState(shop);
    SettleInput in = saleOf(shop, 60);
    in.mode = PaymentMode::Card;
    in.payment.card = 60;
    QVERIFY(settleSale(env.ctx, p, in));
    QCOMPARE(in.conversion, 0.0);
    QCOMPARE(shop.card(u("CurrentScore")).toDouble(), before.score + 600);
    QCOMPARE(shop.card(u("Balance")).toLongLong(), before.balance - 6000);
    QCOMPARE(one(env.db(), u("SELECT jffx FROM ConsumeMaster")).toDouble(), 0.0);
    QVERIFY_LEDGER(env.db());
}

// What the sale relies on changed after it was opened (another till, an
// operator in another window): nothing is settled, and the message says
// what changed.
void SettlementTest::changedSinceOpening_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message"); // %1: the sale's number
    QTest::addColumn<bool>("pending");    // the sale is still open afterwards
    QTest::newRow("card returned") << u("UPDATE CardInfo SET CardState='已退卡'")
                                   << u("会员卡[80001]现为已退卡状态,本次未结帐。") << true;
    QTest::newRow("money spent elsewhere")
        << u("UPDATE CardInfo SET Balance=1000") << u("卡内余额已变为10.00元,主帐户不能透支消费") << true;
    QTest::newRow("gift money spent elsewhere")
        << u("UPDATE CardInfo SET zsje=5") << u("赠送余额已变为5.00元,赠送帐户不能透支消费") << true;
    QTest::newRow("card gone") << u("DELETE FROM CardInfo") << u("会员卡[80001]已不存在,本次未结帐。") << true;
    QTest::newRow("sale cleared by another till")
        << u("DELETE FROM ConsumeMaster; DELETE FROM ConsumeDetail")
        << u("单据[%1]已不是待结帐的单据(已结帐或已被清除),本次未结帐。") << false;
}

void SettlementTest::changedSinceOpening()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    QFETCH(bool, pending);
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    shop.setBalance(10000);
    SettleInput in = saleOf(shop, 60);
    in.mode = PaymentMode::Card;
    in.payment.card = 50;
    in.payment.gift = 10;
    // Some changes need two statements, so the text is split on ';' and each is run on its own.
    for (const QString &sql : change.split(u(";"), Qt::SkipEmptyParts))
        exec(env.db(), sql);
    const QStringList figures{u("Balance"), u("zsje"), u("CurrentScore")};
    // The card figures are taken after the change, so the test shows the refused settlement writes
    // nothing further to any card.
    const QStringList cardAfterChange = test::storedRows(env.db(), u("CardInfo"), figures, u("ORDER BY CardID"));
    QVERIFY(!settleSale(env.ctx, p, in));
    // Only messages holding %1 get the sale's number filled in.
    QCOMPARE(p.lastText(), message.contains(u("%1")) ? message.arg(in.sale) : message);
    QCOMPARE(isPending(env.db(), in.sale), pending);
    QCOMPARE(test::storedRows(env.db(), u("CardInfo"), figures, u("ORDER BY CardID")), cardAfterChange);
    QCOMPARE(one(env.db(), u("SELECT count(*) FROM CardBill")).toInt(), 0);
}

QTEST_GUILESS_MAIN(SettlementTest)
#include "test_settlement.moc"
