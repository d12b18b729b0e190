#include "fixtures/test_env.h"

#include "app/database.h"
#include "sales/item_discount_editor.h"

#include <QSqlQuery>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

int addType(const QSqlDatabase &db, const QString &name, double rebate)
{
    exec(db, QStringLiteral("INSERT INTO RebateInfo(TypeName,Rebate) VALUES(:n,:r)"),
         {{QStringLiteral(":n"), name}, {QStringLiteral(":r"), rebate}});
    return scalar(db, QStringLiteral("SELECT max(CardType) FROM RebateInfo")).toInt();
}

int addGoods(const QSqlDatabase &db, const QString &code, double price)
{
    exec(db, QStringLiteral("INSERT INTO spinfo(spmc,jm,dw,sj) VALUES(:n,:c,'件',:p)"),
         {{QStringLiteral(":n"), QStringLiteral("商品") + code},
          {QStringLiteral(":c"), code},
          {QStringLiteral(":p"), price}});
    return scalar(db, QStringLiteral("SELECT max(id) FROM spinfo")).toInt();
}

struct Rule {
    bool found = false;
    double rate = 0;
    double special = 0;
    QString kind;
};

// The row checkout applies to goods `spid` sold on a card of `cardType`.
Rule checkoutRule(const QSqlDatabase &db, int cardType, int spid)
{
    QSqlQuery q =
        exec(db, QStringLiteral("SELECT spzkl,ssje,zk1 FROM spzk WHERE cardtype=:ct AND spid=:sp AND spzkxz=1"),
             {{QStringLiteral(":ct"), cardType}, {QStringLiteral(":sp"), spid}});
    if (!q.next())
        return {};
    return {true, q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toString()};
}

ItemRuleRow rowOf(const QList<ItemRuleRow> &rows, const QString &code)
{
    const int i = ItemDiscountEditor::indexOfCode(rows, code);
    return i < 0 ? ItemRuleRow{} : rows[i];
}

ItemDiscountEditor opened(const QSqlDatabase &db, int cardType)
{
    ItemDiscountEditor e(db, cardType);
    e.load();
    e.ensureRows();
    return e;
}

} // namespace

Q_DECLARE_METATYPE(ItemDiscountEditor::Kind)

class ItemDiscountsTest : public QObject {
    Q_OBJECT
private slots:
    void openingCreatesRowsOnlyForNewGoods();
    void activatedRulesAsCheckoutSelectsThem();
    void activateAll_data();
    void activateAll();
    void specialPriceKindWithUnknownCode();
    void kindSwitchReadsTheCardTypeAgain();
    void deactivateAllReturnsGoodsToDefault();
};

void ItemDiscountsTest::openingCreatesRowsOnlyForNewGoods()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    const int gold = addType(db, QStringLiteral(" 金卡 "), 80);
    const int silver = addType(db, QStringLiteral("银卡"), 95);
    const int shirt = addGoods(db, QStringLiteral("A1"), 100);
    {
        ItemDiscountEditor e = opened(db, gold);
        QCOMPARE(e.typeName(), u"金卡"_s);
        QCOMPARE(e.firstValue(), 80.0);
        QCOMPARE(e.secondValue(), 80.0);
        e.setSecondValue(70);
        e.activate(rowOf(e.inactiveRows(), QStringLiteral("A1")));
    }
    const int coat = addGoods(db, QStringLiteral("B2"), 33.33);
    ItemDiscountEditor e = opened(db, gold);
    e.ensureRows();

    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM spzk WHERE cardtype=:c"), {{u":c"_s, gold}}).toInt(), 2);
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM spzk WHERE cardtype=:c"), {{u":c"_s, silver}}).toInt(), 0);
    const Rule kept = checkoutRule(db, gold, shirt);
    QVERIFY(kept.found);
    QCOMPARE(kept.rate, 70.0);
    QCOMPARE(kept.special, 70.0);
    QSqlQuery q = exec(db, QStringLiteral("SELECT spzkl,ysj,ssje,spzkxz,lstj FROM spzk WHERE cardtype=:c AND spid=:s"),
                       {{u":c"_s, gold}, {u":s"_s, coat}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 80.0);
    QCOMPARE(q.value(1).toDouble(), 33.33);
    QCOMPARE(q.value(2).toDouble(), 26.66);
    QCOMPARE(q.value(3).toInt(), 0);
    QCOMPARE(q.value(4).toInt(), 0);

    QCOMPARE(e.inactiveRows().size(), 1);
    QCOMPARE(e.activeRows().size(), 1);
    QCOMPARE(e.activeRows().first().kind, u"折扣优惠"_s);
}

void ItemDiscountsTest::activatedRulesAsCheckoutSelectsThem()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    const int type = addType(db, QStringLiteral("金卡"), 85);
    const int suit = addGoods(db, QStringLiteral("S1"), 200);
    const int hat = addGoods(db, QStringLiteral("H1"), 50);
    ItemDiscountEditor e = opened(db, type);

    e.setKind(ItemDiscountEditor::Kind::SpecialPrice, QStringLiteral("S1"));
    QCOMPARE(e.firstLabel(), u"原价"_s);
    QCOMPARE(e.secondLabel(), u"优惠价"_s);
    QCOMPARE(e.firstValue(), 200.0);
    e.setSecondValue(60);
    e.activate(rowOf(e.inactiveRows(), QStringLiteral("S1")));

    e.setKind(ItemDiscountEditor::Kind::Rate, QString());
    QCOMPARE(e.firstLabel(), u"默认折扣"_s);
    QCOMPARE(e.secondLabel(), u"新折扣"_s);
    e.setSecondValue(90);
    e.activate(rowOf(e.inactiveRows(), QStringLiteral("H1")));

    const Rule special = checkoutRule(db, type, suit);
    QVERIFY(special.found);
    QCOMPARE(special.kind, u"金额优惠"_s);
    QCOMPARE(special.special, 60.0);
    QCOMPARE(special.rate, 85.0);
    const Rule rate = checkoutRule(db, type, hat);
    QVERIFY(rate.found);
    QCOMPARE(rate.kind, u"折扣优惠"_s);
    QCOMPARE(rate.rate, 90.0);
    QCOMPARE(rate.special, 45.0);

    // Deactivated, the goods is back at the card type's default discount.
    e.deactivate(rowOf(e.activeRows(), QStringLiteral("H1")));
    QVERIFY(!checkoutRule(db, type, hat).found);
    QVERIFY(checkoutRule(db, type, suit).found);
    QCOMPARE(e.inactiveRows().size(), 1);
}

void ItemDiscountsTest::activateAll_data()
{
    QTest::addColumn<ItemDiscountEditor::Kind>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rateA");
    QTest::addColumn<double>("specialA");
    QTest::addColumn<double>("rateB");
    QTest::addColumn<double>("specialB");
    // Goods A sells at 100, B at 40; the card type's rate is 80.
    QTest::newRow("rate: each at its own price")
        << ItemDiscountEditor::Kind::Rate << 75.0 << 75.0 << 75.0 << 75.0 << 30.0;
    QTest::newRow("special price: the shown price for all")
        << ItemDiscountEditor::Kind::SpecialPrice << 25.0 << 80.0 << 25.0 << 80.0 << 25.0;
}

void ItemDiscountsTest::activateAll()
{
    QFETCH(ItemDiscountEditor::Kind, kind);
    QFETCH(double, value);
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    const int type = addType(db, QStringLiteral("金卡"), 80);
    const int a = addGoods(db, QStringLiteral("A"), 100);
    const int b = addGoods(db, QStringLiteral("B"), 40);
    const int c = addGoods(db, QStringLiteral("C"), 10);
    ItemDiscountEditor e = opened(db, type);
    // C already has its own rule, which ">>" leaves alone.
    e.setSecondValue(50);
    e.activate(rowOf(e.inactiveRows(), QStringLiteral("C")));

    e.setKind(kind, QStringLiteral("A"));
    e.setSecondValue(value);
    e.activateAll();

    QVERIFY(e.inactiveRows().isEmpty());
    const QString kindText = ItemDiscountEditor::kindText(kind);
    const Rule ra = checkoutRule(db, type, a);
    const Rule rb = checkoutRule(db, type, b);
    const Rule rc = checkoutRule(db, type, c);
    QCOMPARE(ra.kind, kindText);
    QCOMPARE(rb.kind, kindText);
    QFETCH(double, rateA);
    QFETCH(double, specialA);
    QFETCH(double, rateB);
    QFETCH(double, specialB);
    QCOMPARE(ra.rate, rateA);
    QCOMPARE(ra.special, specialA);
    QCOMPARE(rb.rate, rateB);
    QCOMPARE(rb.special, specialB);
    QCOMPARE(rc.kind, u"折扣优惠"_s);
    QCOMPARE(rc.rate, 50.0);
    QCOMPARE(rc.special, 5.0);
}

void ItemDiscountsTest::specialPriceKindWithUnknownCode()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    const int type = addType(db, QStringLiteral("金卡"), 80);
    const int a = addGoods(db, QStringLiteral("A"), 100);
    ItemDiscountEditor e = opened(db, type);
    e.setKind(ItemDiscountEditor::Kind::SpecialPrice, QStringLiteral("NOPE"));
    QCOMPARE(e.firstValue(), 0.0);
    QCOMPARE(e.secondValue(), 0.0);
    e.activate(e.inactiveRows().first());
    const Rule r = checkoutRule(db, type, a);
    QVERIFY(r.found);
    QCOMPARE(r.special, 0.0);
    QCOMPARE(r.rate, 80.0);
}

void ItemDiscountsTest::kindSwitchReadsTheCardTypeAgain()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    const int type = addType(db, QStringLiteral("金卡"), 80);
    // A second type of the same name must not lend its rate.
    addType(db, QStringLiteral("金卡"), 50);
    ItemDiscountEditor e = opened(db, type);
    e.setKind(ItemDiscountEditor::Kind::SpecialPrice, QString());
    exec(db, QStringLiteral("UPDATE RebateInfo SET Rebate=88 WHERE CardType=:c"), {{u":c"_s, type}});
    e.lookUp(QString()); // Enter in "编号" keeps the special-price kind
    QCOMPARE(e.rememberedRate(), 80.0);
    e.setKind(ItemDiscountEditor::Kind::Rate, QString());
    QCOMPARE(e.firstValue(), 88.0);
    QCOMPARE(e.secondValue(), 88.0);
    QCOMPARE(e.rememberedRate(), 88.0);
}

void ItemDiscountsTest::deactivateAllReturnsGoodsToDefault()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    const int type = addType(db, QStringLiteral("金卡"), 80);
    const int other = addType(db, QStringLiteral("银卡"), 90);
    const int a = addGoods(db, QStringLiteral("A"), 100);
    addGoods(db, QStringLiteral("B"), 40);
    ItemDiscountEditor o = opened(db, other);
    o.activateAll();
    ItemDiscountEditor e = opened(db, type);
    e.activateAll();
    QCOMPARE(e.activeRows().size(), 2);
    e.deactivateAll(e.activeRows().first().special);
    QVERIFY(e.activeRows().isEmpty());
    QVERIFY(!checkoutRule(db, type, a).found);
    QCOMPARE(o.activeRows().size(), 2);
}

QTEST_GUILESS_MAIN(ItemDiscountsTest)
#include "test_item_discounts.moc"
