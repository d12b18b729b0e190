/*
 * Exercises the checkout functions on a shop seeded by SaleShop, with one card at an 85 % default
 * discount. Its goods are a shirt at 200 (cost 50), a coat at 129 (cost 60) and socks outside
 * stock keeping, and the shirt and coat start at a stock of 10. Each case opens a sale with
 * openSale, adds or edits lines through addLine and editLine, and reads them back with lines. It
 * then checks line amounts, the zcb cost column and stock. deleteLine, dropSale and a fresh
 * openSale must each give stock back, and count lines must return their quantity to the card.
 * Totals rounding, direct payment proposals, goods search and carry-over money are checked on
 * their own.
 */
#include "fixtures/sale_fixture.h"
#include "fixtures/scripted_prompter.h"

#include "points/carry_over_money.h"
#include "sales/checkout.h"

using namespace hy;
using namespace hy::checkout;

namespace {

// Turns a UTF-8 literal into a QString; used for every Chinese text and SQL string here.
QString u(const char *t)
{
    return QString::fromUtf8(t);
}

} // namespace

class CheckoutTest : public QObject {
    Q_OBJECT
private slots:
    void pricing_data();
    void pricing();
    void sameGoodsMergesIntoOneLine();
    void quantityMustBePositive_data();
    void quantityMustBePositive();
    void shortStockAsks();
    void gridEdits_data();
    void gridEdits();
    void gridQuantityMovesStock();
    void gridRefusesNegativeAmounts_data();
    void gridRefusesNegativeAmounts();
    void deleteAndDropGiveStockBack();
    void countLinesGoBackToTheCard();
    void openingRecoversAbandonedSale();
    void walkInRepricesWithoutCardRules();
    void totalsRounding_data();
    void totalsRounding();
    void directAmountProposal_data();
    void directAmountProposal();
    void cardSelection();
    void goodsSearchIsLiteral();
    void manyMatchesReadNewestFirst();
    void cardRemark();
    void carryOverMoney_data();
    void carryOverMoney();
};

// Worked rows. Two shirts with no rule at 85 %: 400 due, 340 paid, yhj 170. Three coats with the
// 金额优惠 rule and special 99: 3 x 129 = 387 due, 3 x 99 = 297 paid, yhj 99, and the 77 rate plays no
// part. One coat whose price is changed to 120 after a 70 % 折扣优惠 rule: 120 due and 120 x 0.70 = 84
// paid, so the rate applies to the current price.
void CheckoutTest::pricing_data()
{
    QTest::addColumn<QString>("rule"); // "" none, else the rule's kind
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("special");
    QTest::addColumn<bool>("onCoat");     // price 129, else the shirt at 200
    QTest::addColumn<double>("newPrice"); // price changed after the rule, 0 none
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("realPay");
    QTest::addColumn<double>("yhj");
    QTest::addColumn<QString>("kind");

    QTest::newRow("card type default 85 %")
        << QString() << 0.0 << 0.0 << false << 0.0 << 2.0 << 400.0 << 340.0 << 170.0 << u("默认折扣");
    QTest::newRow("special price 99 x 3")
        << u("金额优惠") << 77.0 << 99.0 << true << 0.0 << 3.0 << 387.0 << 297.0 << 99.0 << u("金额优惠");
    QTest::newRow("rate rule on a changed price")
        << u("折扣优惠") << 70.0 << 70.0 << true << 120.0 << 1.0 << 120.0 << 84.0 << 70.0 << u("折扣优惠");
}

void CheckoutTest::pricing()
{
    QFETCH(QString, rule);
    QFETCH(double, rate);
    QFETCH(double, special);
    QFETCH(bool, onCoat);
    QFETCH(double, newPrice);
    QFETCH(double, quantity);
    QFETCH(double, cost);
    QFETCH(double, realPay);
    QFETCH(double, yhj);
    QFETCH(QString, kind);

    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    const int goods = onCoat ? shop.coat : shop.shirt;
    if (!rule.isEmpty())
        shop.addRule(goods, rate, special, rule);
    if (newPrice > 0)
        exec(env.db(), u("UPDATE spinfo SET sj=:p WHERE id=:id"), {{u(":p"), newPrice}, {u(":id"), goods}});
    // The card comes from SaleShop, and its 85 % default discount is passed into the addLine call.
    const qint64 sale = openSale(env.ctx);
    const SaleCard card = shop.theCard();
    QCOMPARE(card.defaultDiscount, 85.0);
    QVERIFY(addLine(env.ctx, p, {sale, goods, quantity, card.cardType, card.defaultDiscount}));
    const QList<SaleLine> l = lines(env.db(), sale);
    QCOMPARE(l.size(), 1);
    QCOMPARE(l[0].cost, cost);
    QCOMPARE(l[0].realPay, realPay);
    QCOMPARE(l[0].yhj, yhj);
    // Each added line is stored with SM1 消费 and a zcb of quantity times unit cost (50 for the
    // shirt, 60 for the coat). Stock falls from 10 by the quantity, and no message is shown.
    QCOMPARE(scalar(env.db(), u("SELECT SM1 FROM ConsumeDetail")).toString(), u("消费"));
    QCOMPARE(scalar(env.db(), u("SELECT zcb FROM ConsumeDetail")).toDouble(), quantity * (onCoat ? 60 : 50));
    QCOMPARE(shop.stock(goods), 10 - quantity);
    QVERIFY(p.entries.isEmpty());
    Q_UNUSED(kind);
}

// Adding goods already on the sale grows the existing line instead of adding another. One shirt at
// 85 % gives 200 due and 170 paid. The second add of 2 contributes 400 to both due and paid,
// giving 3 shirts, 600 due and 570 paid. Rebate stays 85 and yhj 170, zcb becomes 3 x 50 = 150 and
// stock 10 - 3 = 7.
void CheckoutTest::sameGoodsMergesIntoOneLine()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    const qint64 sale = openSale(env.ctx);
    QVERIFY(addLine(env.ctx, p, {sale, shop.shirt, 1, shop.cardType, 85}));
    // The second add at another rate keeps the first line's rate and unit price.
    QVERIFY(addLine(env.ctx, p, {sale, shop.shirt, 2, 0, 100}));
    const QList<SaleLine> l = lines(env.db(), sale);
    QCOMPARE(l.size(), 1);
    QCOMPARE(l[0].num, 3.0);
    QCOMPARE(l[0].cost, 600.0);
    QCOMPARE(l[0].realPay, 170.0 + 400.0);
    QCOMPARE(l[0].rebate, 85.0);
    QCOMPARE(l[0].yhj, 170.0);
    QCOMPARE(scalar(env.db(), u("SELECT zcb FROM ConsumeDetail")).toDouble(), 150.0);
    QCOMPARE(shop.stock(shop.shirt), 7.0);
}

void CheckoutTest::quantityMustBePositive_data()
{
    QTest::addColumn<double>("quantity");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -1.0;
}

// Zero and negative quantities are refused with focus on the quantity field, before any line or
// stock change. A goods id of 0 is refused with its own message.
void CheckoutTest::quantityMustBePositive()
{
    QFETCH(double, quantity);
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    const qint64 sale = openSale(env.ctx);
    const Outcome o = addLine(env.ctx, p, {sale, shop.shirt, quantity, 0, 100});
    QVERIFY(!o);
    QCOMPARE(o.focus, fieldQuantity());
    QCOMPARE(p.texts(), QStringList{u("消费数量必须大于0。")});
    QVERIFY(lines(env.db(), sale).isEmpty());
    QCOMPARE(shop.stock(shop.shirt), 10.0);
    p.clear();
    QVERIFY(!addLine(env.ctx, p, {sale, 0, 1, 0, 100}));
    QCOMPARE(p.texts(), QStringList{u("请先添加商品")});
}

// Eleven shirts against a stock of 10 triggers a question. No writes nothing. Yes goes on and
// leaves stock at -1, so stock may go negative.
void CheckoutTest::shortStockAsks()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    const qint64 sale = openSale(env.ctx);
    p.answers = {false};
    QVERIFY(!addLine(env.ctx, p, {sale, shop.shirt, 11, 0, 100}));
    QCOMPARE(p.texts(), QStringList{u("库存不足，是否继续消费?")});
    QVERIFY(lines(env.db(), sale).isEmpty());
    p.clear();
    p.answers = {true};
    QVERIFY(addLine(env.ctx, p, {sale, shop.shirt, 11, 0, 100}));
    QCOMPARE(p.texts(), QStringList{u("库存不足，是否继续消费?")});
    QCOMPARE(shop.stock(shop.shirt), -1.0);
    // Goods outside stock keeping: no question, no stock change.
    p.clear();
    QVERIFY(addLine(env.ctx, p, {sale, shop.socks, 5, 0, 100}));
    QVERIFY(p.entries.isEmpty());
    QCOMPARE(shop.stock(shop.socks), 0.0);
}

// Lets LineColumn be stored in a QTest data column.
Q_DECLARE_METATYPE(hy::checkout::LineColumn)

void CheckoutTest::gridEdits_data()
{
    QTest::addColumn<LineColumn>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("num");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("rebate");
    QTest::addColumn<double>("realPay");

    // The line: 2 x 200 at 85 % (400 / 340).
    QTest::newRow("quantity") << LineColumn::Quantity << u("3") << 3.0 << 200.0 << 600.0 << 85.0 << 510.0;
    QTest::newRow("price") << LineColumn::Price << u("100") << 2.0 << 100.0 << 200.0 << 85.0 << 170.0;
    QTest::newRow("rate") << LineColumn::Rebate << u("50") << 2.0 << 200.0 << 400.0 << 50.0 << 200.0;
    // Editing the amount due or the amount paid changes only that column. The paid amount is kept
    // to cents, so 333.333 is stored as 333.33.
    QTest::newRow("amount due only") << LineColumn::Cost << u("380") << 2.0 << 200.0 << 380.0 << 85.0 << 340.0;
    QTest::newRow("amount paid only") << LineColumn::RealPay << u("333.333") << 2.0 << 200.0 << 400.0 << 85.0 << 333.33;
}

void CheckoutTest::gridEdits()
{
    QFETCH(LineColumn, column);
    QFETCH(QString, value);
    QFETCH(double, num);
    QFETCH(double, price);
    QFETCH(double, cost);
    QFETCH(double, rebate);
    QFETCH(double, realPay);
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    const qint64 sale = openSale(env.ctx);
    QVERIFY(addLine(env.ctx, p, {sale, shop.shirt, 2, shop.cardType, 85}));
    const qint64 id = lines(env.db(), sale)[0].id;
    QVERIFY(editLine(env.ctx, p, {sale, id, column, value}));
    const SaleLine l = lines(env.db(), sale)[0];
    QCOMPARE(l.num, num);
    QCOMPARE(l.price, price);
    QCOMPARE(l.cost, cost);
    QCOMPARE(l.rebate, rebate);
    QCOMPARE(l.realPay, realPay);
    // zcb follows the quantity at 50 per shirt, so only the quantity row changes it.
    QCOMPARE(scalar(env.db(), u("SELECT zcb FROM ConsumeDetail")).toDouble(), num * 50);
}

// Stock follows edited quantities both ways. Three coats leave 7, editing to 5 leaves 5 and back
// to 1 leaves 9. Dropping the sale then restores 10.
void CheckoutTest::gridQuantityMovesStock()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    const qint64 sale = openSale(env.ctx);
    shop.addRule(shop.coat, 77, 99, u("金额优惠"));
    QVERIFY(addLine(env.ctx, p, {sale, shop.coat, 3, shop.cardType, 85}));
    const qint64 id = lines(env.db(), sale)[0].id;
    QVERIFY(editLine(env.ctx, p, {sale, id, LineColumn::Quantity, u("5")}));
    QCOMPARE(shop.stock(shop.coat), 5.0);
    // From the rate and the amount due now, no longer from the special price.
    QCOMPARE(lines(env.db(), sale)[0].realPay, money::round2(77 * 645 / 100.0));
    QVERIFY(editLine(env.ctx, p, {sale, id, LineColumn::Quantity, u("1")}));
    QCOMPARE(shop.stock(shop.coat), 9.0);
    dropSale(env.ctx, sale, QString());
    QCOMPARE(shop.stock(shop.coat), 10.0);
}

void CheckoutTest::gridRefusesNegativeAmounts_data()
{
    QTest::addColumn<LineColumn>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("quantity") << LineColumn::Quantity << u("-1") << u("消费数量必须大于0。");
    QTest::newRow("zero quantity") << LineColumn::Quantity << u("0") << u("消费数量必须大于0。");
    QTest::newRow("price") << LineColumn::Price << u("-5") << u("金额不能小于0。");
    QTest::newRow("amount due") << LineColumn::Cost << u("-5") << u("金额不能小于0。");
    QTest::newRow("amount paid") << LineColumn::RealPay << u("-0.01") << u("金额不能小于0。");
    QTest::newRow("rate") << LineColumn::Rebate << u("-10") << u("金额不能小于0。");
    // Text that is not a number is refused without any message.
    QTest::newRow("not a number") << LineColumn::Price << u("abc") << QString();
}

// Every refused edit leaves the line's amounts unchanged. The shirt stock stays at 8, which is 10
// minus the 2 added.
void CheckoutTest::gridRefusesNegativeAmounts()
{
    QFETCH(LineColumn, column);
    QFETCH(QString, value);
    QFETCH(QString, message);
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    const qint64 sale = openSale(env.ctx);
    QVERIFY(addLine(env.ctx, p, {sale, shop.shirt, 2, shop.cardType, 85}));
    const SaleLine before = lines(env.db(), sale)[0];
    QVERIFY(!editLine(env.ctx, p, {sale, before.id, column, value}));
    QCOMPARE(p.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    const SaleLine after = lines(env.db(), sale)[0];
    QCOMPARE(after.num, before.num);
    QCOMPARE(after.price, before.price);
    QCOMPARE(after.cost, before.cost);
    QCOMPARE(after.realPay, before.realPay);
    QCOMPARE(shop.stock(shop.shirt), 8.0);
}

// Adds three lines, then declines and accepts a delete. Accepting returns the 2 shirts to stock.
// dropSale returns the 3 coats and leaves the socks at 0, since they keep no stock. It also
// removes both the detail and the master rows, after which addLine on the same sale id fails.
void CheckoutTest::deleteAndDropGiveStockBack()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    const qint64 sale = openSale(env.ctx);
    QVERIFY(addLine(env.ctx, p, {sale, shop.shirt, 2, 0, 100}));
    QVERIFY(addLine(env.ctx, p, {sale, shop.coat, 3, 0, 100}));
    QVERIFY(addLine(env.ctx, p, {sale, shop.socks, 4, 0, 100}));
    const QList<SaleLine> l = lines(env.db(), sale);

    p.answers = {false};
    QVERIFY(!deleteLine(env.ctx, p, {sale, l[0].id, QString()}));
    QCOMPARE(p.entries.size(), 1);
    QCOMPARE(p.entries[0].text, u("是否删除消费商品<衬衫>?"));
    QVERIFY(p.entries[0].defaultNo);
    QCOMPARE(lines(env.db(), sale).size(), 3);

    p.answers = {true};
    QVERIFY(deleteLine(env.ctx, p, {sale, l[0].id, QString()}));
    QCOMPARE(p.entries.size(), 2);
    QCOMPARE(shop.stock(shop.shirt), 10.0);
    QCOMPARE(lines(env.db(), sale).size(), 2);

    dropSale(env.ctx, sale, QString());
    QCOMPARE(shop.stock(shop.coat), 10.0);
    QCOMPARE(shop.stock(shop.socks), 0.0);
    QCOMPARE(scalar(env.db(), u("SELECT count(*) FROM ConsumeDetail")).toInt(), 0);
    QCOMPARE(scalar(env.db(), u("SELECT count(*) FROM ConsumeMaster")).toInt(), 0);
    // Nothing can be added to a dropped sale.
    QVERIFY(!addLine(env.ctx, p, {sale, shop.shirt, 1, 0, 100}));
    QCOMPARE(shop.stock(shop.shirt), 10.0);
}

// Count lines (SM1 计次) are inserted directly, and the card's kzssp row starts at 5. Deleting one
// with the card id adds its 2 back to kzssp (5 to 7) and to coat stock (10 to 12). dropSale does
// the same for a second count line, giving 9 and 14.
void CheckoutTest::countLinesGoBackToTheCard()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    exec(env.db(), u("INSERT INTO kzssp(CardID,ConsumeItemID,SM1,Num) VALUES('80001',:i,'计次',5)"),
         {{u(":i"), shop.coat}});
    auto count = [&] { return scalar(env.db(), u("SELECT Num FROM kzssp")).toDouble(); };
    auto addCountLine = [&](qint64 sale) {
        exec(env.db(),
             u("INSERT INTO ConsumeDetail(ConsumeSN,ConsumeItemID,ConItemName,SM1,Num) VALUES(:s,:i,'外套','计次',2)"),
             {{u(":s"), sale}, {u(":i"), shop.coat}});
    };
    qint64 sale = openSale(env.ctx);
    addCountLine(sale);
    const qint64 id = lines(env.db(), sale)[0].id;
    // A count line's quantity takes no typing.
    QVERIFY(!editLine(env.ctx, p, {sale, id, LineColumn::Quantity, u("3")}));
    p.answers = {true};
    QVERIFY(deleteLine(env.ctx, p, {sale, id, u("80001")}));
    QCOMPARE(p.texts(), QStringList{u("是否删除消费商品<外套>?")});
    QCOMPARE(count(), 7.0);
    QCOMPARE(shop.stock(shop.coat), 12.0);
    addCountLine(sale);
    dropSale(env.ctx, sale, u("80001"));
    QCOMPARE(count(), 9.0);
    QCOMPARE(shop.stock(shop.coat), 14.0);
}

// openSale clears the detail lines left in an earlier sale and returns their stock. Four shirts
// take stock to 6, and the second openSale puts it back at 10. Only one master row remains,
// holding CardID 卡消费 and the context's user 9999.
void CheckoutTest::openingRecoversAbandonedSale()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    const qint64 first = openSale(env.ctx);
    QVERIFY(addLine(env.ctx, p, {first, shop.shirt, 4, 0, 100}));
    QCOMPARE(shop.stock(shop.shirt), 6.0);
    // The window ended without closing; the next one gives the stock back.
    const qint64 second = openSale(env.ctx);
    QVERIFY(second != first);
    QCOMPARE(shop.stock(shop.shirt), 10.0);
    QCOMPARE(scalar(env.db(), u("SELECT count(*) FROM ConsumeDetail")).toInt(), 0);
    QCOMPARE(scalar(env.db(), u("SELECT count(*) FROM ConsumeMaster")).toInt(), 1);
    QCOMPARE(scalar(env.db(), u("SELECT CardID || '|' || UserID FROM ConsumeMaster")).toString(), u("卡消费|9999"));
}

// walkIn has card type 0 at 100 %, so repricing to it drops both the special price and the card
// discount. 3 x 129 + 200 = 587 due and paid. Repricing back to the card type restores 3 x 99 +
// 170, and stock, 10 - 3 = 7, is not touched by either reprice.
void CheckoutTest::walkInRepricesWithoutCardRules()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    shop.addRule(shop.coat, 77, 99, u("金额优惠"));
    const qint64 sale = openSale(env.ctx);
    QVERIFY(addLine(env.ctx, p, {sale, shop.coat, 3, shop.cardType, 85}));
    QVERIFY(addLine(env.ctx, p, {sale, shop.shirt, 1, shop.cardType, 85}));
    const SaleCard w = walkIn();
    repriceLines(env.db(), sale, w.cardType, w.defaultDiscount);
    const Totals t = totals(env.db(), sale, {});
    QCOMPARE(t.due, 587.0);
    QCOMPARE(t.pay, 587.0);
    repriceLines(env.db(), sale, shop.cardType, 85);
    QCOMPARE(totals(env.db(), sale, {}).pay, 297.0 + 170.0);
    QCOMPARE(shop.stock(shop.coat), 7.0);
}

// Lines: trousers at 100.45, and a hat at 23 whose paid amount is edited to 4.48. Due is 100.45 +
// 23 = 123.45 and paid is 100.45 + 4.48 = 104.93. Truncation gives 123 and 104, and rounding up
// gives 124 and 105. With both set, truncation wins.
void CheckoutTest::totalsRounding_data()
{
    QTest::addColumn<bool>("truncate");
    QTest::addColumn<bool>("roundUp");
    QTest::addColumn<double>("due");
    QTest::addColumn<double>("pay");
    QTest::newRow("neither") << false << false << 123.45 << 104.93;
    QTest::newRow("truncated") << true << false << 123.0 << 104.0;
    QTest::newRow("rounded up") << false << true << 124.0 << 105.0;
    QTest::newRow("both") << true << true << 123.0 << 104.0;
}

void CheckoutTest::totalsRounding()
{
    QFETCH(bool, truncate);
    QFETCH(bool, roundUp);
    QFETCH(double, due);
    QFETCH(double, pay);
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    // The value "2" switches each setting on and "1" leaves it off. loadSettings reads them back
    // for totals.
    shop.setParam(u("fedttwqz"), truncate ? u("2") : u("1"));
    shop.setParam(u("fedtjwqz"), roundUp ? u("2") : u("1"));
    const int a = shop.addGoods(u("3001"), u("裤子"), 100.45, 1, 5);
    const int b = shop.addGoods(u("3002"), u("帽子"), 23, 1, 5);
    const qint64 sale = openSale(env.ctx);
    QVERIFY(addLine(env.ctx, p, {sale, a, 1, 0, 100}));
    QVERIFY(addLine(env.ctx, p, {sale, b, 1, 0, 100}));
    const qint64 id = lines(env.db(), sale)[1].id;
    QVERIFY(editLine(env.ctx, p, {sale, id, LineColumn::RealPay, u("4.48")}));
    const Totals t = totals(env.db(), sale, loadSettings(env.db()));
    QCOMPARE(t.due, due);
    QCOMPARE(t.pay, pay);
    QCOMPARE(t.lineCount, 2);
}

// For 200 at 85 % the proposal pays 170. The card covers as much as its balance allows and cash
// makes up the rest, so a balance of 100 gives 100 on the card and 70 in cash.
void CheckoutTest::directAmountProposal_data()
{
    QTest::addColumn<double>("balance");
    QTest::addColumn<double>("card");
    QTest::addColumn<double>("cash");
    QTest::newRow("short card") << 100.0 << 100.0 << 70.0;
    QTest::newRow("enough on the card") << 300.0 << 170.0 << 0.0;
    QTest::newRow("exactly the amount") << 170.0 << 170.0 << 0.0;
}

void CheckoutTest::directAmountProposal()
{
    QFETCH(double, balance);
    QFETCH(double, card);
    QFETCH(double, cash);
    const DirectProposal d = proposeDirect(200, 85, balance);
    QCOMPARE(d.pay, 170.0);
    QCOMPARE(d.card, card);
    QCOMPARE(d.cash, cash);
}

// Reads the seeded card and customer into a SaleCard. An expiry before the clock marks the card
// expired, but it still loads. The birthday flag is set five days before and on the day, not seven
// days before. The photo path is resolved through ctx.path. Lost, returned and expired cards and
// unknown ids make loadCard fail. walkIn has type 0, 100 % and empty card fields.
void CheckoutTest::cardSelection()
{
    test::TestEnv env(QDateTime(QDate(2026, 3, 3), QTime(10, 0)));
    test::SaleShop shop(env);
    exec(env.db(), u("UPDATE CardInfo SET Kyxq='2026-03-01 00:00:00',BZ='老顾客' WHERE CardID='80001'"));
    exec(env.db(), u("UPDATE CustomerInfo SET sm2='pic/1.bmp'"));
    const SaleCard c = shop.theCard();
    QCOMPARE(c.kind, SaleKind::Card);
    QCOMPARE(c.balance, 300.0);
    QCOMPARE(c.gift, 30.0);
    QCOMPARE(c.points, qint64(100));
    QCOMPARE(c.jfgz, 10.0);
    QCOMPARE(c.jzgz, 5.0);
    QCOMPARE(c.name, u("张晓梅"));
    QCOMPARE(c.mobile, u("13812345678"));
    QCOMPARE(c.remark, u("老顾客"));
    QCOMPARE(c.birthday, u("03-08"));
    QVERIFY(c.birthdaySoon);
    QCOMPARE(c.expiry, u("2026-03-01"));
    QVERIFY(c.expired); // still accepted
    QCOMPARE(c.photoPath, env.ctx.path(u("pic/1.bmp")));

    env.clock->set(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    QVERIFY(!shop.theCard().birthdaySoon); // 03-08 is a week away
    env.clock->set(QDateTime(QDate(2026, 3, 8), QTime(10, 0)));
    QVERIFY(shop.theCard().birthdaySoon);

    for (const char *state : {"已挂失", "已退卡", "已过期"}) {
        exec(env.db(), u("UPDATE CardInfo SET CardState=:s"), {{u(":s"), u(state)}});
        QVERIFY(!loadCard(env.ctx, u("80001")));
    }
    QVERIFY(!loadCard(env.ctx, u("nope")));
    const SaleCard w = walkIn();
    QCOMPARE(w.cardType, 0);
    QCOMPARE(w.defaultDiscount, 100.0);
    QVERIFY(w.cardId.isEmpty() && w.remark.isEmpty() && w.gift == 0 && w.jfgz == 0);
}

// Search treats the typed text as a literal substring, so % is not a wildcard and a quoted SQL
// fragment matches nothing. Goods marked 下架, here the socks, are left out. Results list the newest
// goods first.
void CheckoutTest::goodsSearchIsLiteral()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    shop.addGoods(u("10%5"), u("特价"), 1, 1, 1);
    exec(env.db(), u("UPDATE spinfo SET jy='下架' WHERE id=:id"), {{u(":id"), shop.socks}});
    auto codes = [&](const QString &text) {
        const GoodsQuery g = goodsQuery(env.db(), text);
        QSqlQuery q = exec(env.db(), g.sql, g.binds);
        QStringList out;
        while (q.next())
            out << q.value(2).toString();
        return out;
    };
    QCOMPARE(codes(QString()), (QStringList{u("10%5"), u("1002"), u("1001")}));
    QCOMPARE(codes(u("10")), (QStringList{u("10%5"), u("1002"), u("1001")}));
    QCOMPARE(codes(u("10%")), QStringList{u("10%5")});
    QCOMPARE(codes(u("' OR 1=1 --")), QStringList{});
}

// With 2100 goods matching "qz", the database-aware goodsQuery builds different SQL than the plain
// overload, but the same SQL for the rare "qz209". Both queries must still return QZ2099 and
// QZ2098 first. Matching is case-insensitive.
void CheckoutTest::manyMatchesReadNewestFirst()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    // The 2100 inserts run inside one transaction, committed before searching.
    Transaction tx(env.db());
    for (int i = 0; i < 2100; ++i)
        shop.addGoods(u("QZ%1").arg(i, 4, 10, QLatin1Char('0')), u("裙"), 10, 1, 1);
    tx.commit();
    const GoodsQuery common = goodsQuery(env.db(), u("qz"));
    const GoodsQuery rare = goodsQuery(env.db(), u("qz209"));
    QVERIFY(common.sql != goodsQuery(u("qz")).sql);
    QCOMPARE(rare.sql, goodsQuery(u("qz209")).sql);
    for (const GoodsQuery &g : {common, rare}) {
        QSqlQuery q = exec(env.db(), g.sql, g.binds);
        QVERIFY(q.next());
        QCOMPARE(q.value(2).toString(), u("QZ2099"));
        QVERIFY(q.next());
        QCOMPARE(q.value(2).toString(), u("QZ2098"));
    }
}

// An empty card id is refused with a Warning. A 251-character remark is refused with focus on the
// remark field, so 250 is the limit. A remark containing a quote is stored in BZ exactly as given.
void CheckoutTest::cardRemark()
{
    test::TestEnv env;
    test::SaleShop shop(env);
    test::ScriptedPrompter p;
    QVERIFY(!storeCardRemark(env.ctx, p, QString(), u("x")));
    QCOMPARE(p.entries.last().icon, Icon::Warning);
    QCOMPARE(p.lastText(), u("会员卡号不能为空."));
    const Outcome o = storeCardRemark(env.ctx, p, u("80001"), QString(251, u'a'));
    QVERIFY(!o);
    QCOMPARE(o.focus, fieldCardRemark());
    QCOMPARE(p.lastText(), u("备注信息不能超过250个字。"));
    QVERIFY(storeCardRemark(env.ctx, p, u("80001"), u("喜欢蓝色'")));
    QCOMPARE(shop.card(u("BZ")).toString(), u("喜欢蓝色'"));
}

// carryOverMoney divides points by the rule and rounds once to cents, halves away from zero: 9.5 /
// 5 = 1.9, 0.125 / 1 = 0.13, 10 / 3 = 3.33. A rule of 0 gives 0.
void CheckoutTest::carryOverMoney_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<double>("jzgz");
    QTest::addColumn<double>("money");
    QTest::newRow("9.5 points at 5") << 9.5 << 5.0 << 1.9;
    QTest::newRow("1234 at 100") << 1234.0 << 100.0 << 12.34;
    QTest::newRow("rounded once, half away") << 0.125 << 1.0 << 0.13;
    QTest::newRow("a third") << 10.0 << 3.0 << 3.33;
    QTest::newRow("rule 0") << 50.0 << 0.0 << 0.0;
}

void CheckoutTest::carryOverMoney()
{
    QFETCH(double, points);
    QFETCH(double, jzgz);
    QFETCH(double, money);
    QCOMPARE(hy::points::carryOverMoney(points, jzgz), money);
}

QTEST_GUILESS_MAIN(CheckoutTest)
#include "test_checkout.moc"
