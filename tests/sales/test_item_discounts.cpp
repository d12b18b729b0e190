/*
 * Tests the itemdiscounts logic that works on spzk, RebateInfo, spinfo and OpLog. A form is loaded
 * for one card type, and ensureRows adds an inactive spzk row for goods that lack one. activate,
 * deactivate and their bulk forms then move rows between the inactive and active lists, with
 * lookUp filling the form's first and second values for the chosen Kind. checkoutRule reads back
 * only rows with spzkxz=1 to see what a sale would apply, and logRows lists the OpLog entries
 * those calls leave.
 */
#include "fixtures/failing_writes.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "sales/item_discounts.h"

#include <QSqlQuery>

using namespace hy;
using namespace hy::itemdiscounts;
using namespace Qt::StringLiterals;

namespace {

// Returns max(CardType) as the new type's id, which is correct only while each insert gets the
// largest key.
int addType(const QSqlDatabase &db, const QString &name, double rebate)
{
    exec(db, QStringLiteral("INSERT INTO RebateInfo(TypeName,Rebate) VALUES(:n,:r)"),
         {{QStringLiteral(":n"), name}, {QStringLiteral(":r"), rebate}});
    return scalar(db, QStringLiteral("SELECT max(CardType) FROM RebateInfo")).toInt();
}

// The goods name is a fixed prefix plus the code, which is the name the log texts in
// changesAreLogged show. The id is read back the same way as in addType.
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
    // Only rows with spzkxz=1 count, so an inactive row and a missing row both give found false.
    QSqlQuery q =
        exec(db, QStringLiteral("SELECT spzkl,ssje,zk1 FROM spzk WHERE cardtype=:ct AND spid=:sp AND spzkxz=1"),
             {{QStringLiteral(":ct"), cardType}, {QStringLiteral(":sp"), spid}});
    if (!q.next())
        return {};
    return {true, q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toString()};
}

ItemRuleRow rowOf(const QList<ItemRuleRow> &rows, const QString &code)
{
    // A code not in the list yields a default ItemRuleRow instead of indexing with -1.
    const int i = indexOfCode(rows, code);
    return i < 0 ? ItemRuleRow{} : rows[i];
}

// The window's state once it is shown for `cardType`.
ItemDiscountForm opened(test::TestEnv &env, int cardType)
{
    // This prompter is discarded, so any message ensureRows shows while opening goes unchecked.
    test::ScriptedPrompter p;
    ItemDiscountForm form = load(env.db(), cardType);
    ensureRows(env.ctx, p, form);
    return form;
}

QStringList logRows(const QSqlDatabase &db)
{
    QStringList rows;
    QSqlQuery q = exec(db, u"SELECT PurviewID||'|'||Result||'|'||Description FROM OpLog ORDER BY ID"_s);
    while (q.next())
        rows << q.value(0).toString();
    return rows;
}

} // namespace

// Registers Kind with the meta-type system so QTest::addColumn<Kind> and QFETCH can carry it in
// activateAll's data table.
Q_DECLARE_METATYPE(hy::itemdiscounts::Kind)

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
    void changesAreLogged();
    void failedChangeIsRolledBackAndLogged();
};

void ItemDiscountsTest::openingCreatesRowsOnlyForNewGoods()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    // The padded name checks that typeName comes back trimmed. The silver type is never opened and
    // must get no spzk rows.
    const int gold = addType(db, QStringLiteral(" 金卡 "), 80);
    const int silver = addType(db, QStringLiteral("银卡"), 95);
    const int shirt = addGoods(db, QStringLiteral("A1"), 100);
    {
        ItemDiscountForm form = opened(env, gold);
        QCOMPARE(form.typeName, u"金卡"_s);
        QCOMPARE(form.first, 80.0);
        QCOMPARE(form.second, 80.0);
        form.second = 70;
        QVERIFY(activate(env.ctx, p, form, rowOf(inactiveRows(db, gold), QStringLiteral("A1"))));
    }
    // Goods added after the first opening get their row at the next opening, while the row
    // activated above keeps its values.
    const int coat = addGoods(db, QStringLiteral("B2"), 33.33);
    const ItemDiscountForm form = opened(env, gold);
    // A second ensureRows right after opening finds nothing new, succeeds and shows nothing.
    QVERIFY(ensureRows(env.ctx, p, form));
    QVERIFY(p.entries.isEmpty());

    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM spzk WHERE cardtype=:c"), {{u":c"_s, gold}}).toInt(), 2);
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM spzk WHERE cardtype=:c"), {{u":c"_s, silver}}).toInt(), 0);
    const Rule kept = checkoutRule(db, gold, shirt);
    QVERIFY(kept.found);
    QCOMPARE(kept.rate, 70.0);
    QCOMPARE(kept.special, 70.0);
    // The new row starts inactive at the card rate: 33.33 at 80 gives 26.664, stored as 26.66.
    QSqlQuery q = exec(db, QStringLiteral("SELECT spzkl,ysj,ssje,spzkxz,lstj FROM spzk WHERE cardtype=:c AND spid=:s"),
                       {{u":c"_s, gold}, {u":s"_s, coat}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 80.0);
    QCOMPARE(q.value(1).toDouble(), 33.33);
    QCOMPARE(q.value(2).toDouble(), 26.66);
    QCOMPARE(q.value(3).toInt(), 0);
    QCOMPARE(q.value(4).toInt(), 0);

    QCOMPARE(inactiveRows(db, gold).size(), 1);
    QCOMPARE(activeRows(db, gold).size(), 1);
    QCOMPARE(activeRows(db, gold).first().kind, u"折扣优惠"_s);
}

void ItemDiscountsTest::activatedRulesAsCheckoutSelectsThem()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    const int type = addType(db, QStringLiteral("金卡"), 85);
    const int suit = addGoods(db, QStringLiteral("S1"), 200);
    const int hat = addGoods(db, QStringLiteral("H1"), 50);
    ItemDiscountForm form = opened(env, type);

    form.kind = Kind::SpecialPrice;
    // Under SpecialPrice, lookUp fills first with the goods' price, 200, and the labels switch to
    // the price pair.
    lookUp(db, form, QStringLiteral("S1"));
    QCOMPARE(form.firstLabel(), u"原价"_s);
    QCOMPARE(form.secondLabel(), u"优惠价"_s);
    QCOMPARE(form.first, 200.0);
    form.second = 60;
    QVERIFY(activate(env.ctx, p, form, rowOf(inactiveRows(db, type), QStringLiteral("S1"))));

    form.kind = Kind::Rate;
    // Switching back to Rate with an empty code restores the rate labels. second is then set by
    // hand.
    lookUp(db, form, QString());
    QCOMPARE(form.firstLabel(), u"默认折扣"_s);
    QCOMPARE(form.secondLabel(), u"新折扣"_s);
    form.second = 90;
    QVERIFY(activate(env.ctx, p, form, rowOf(inactiveRows(db, type), QStringLiteral("H1"))));

    // A special-price rule keeps the card rate 85 in spzkl and the set price 60 in ssje. A rate
    // rule holds 90 and the derived price 50 × 90% = 45.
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
    QVERIFY(deactivate(env.ctx, p, form, rowOf(activeRows(db, type), QStringLiteral("H1"))));
    QVERIFY(!checkoutRule(db, type, hat).found);
    QVERIFY(checkoutRule(db, type, suit).found);
    // Only H1 returns to the inactive list, and S1 stays active.
    QCOMPARE(inactiveRows(db, type).size(), 1);
}

void ItemDiscountsTest::activateAll_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rateA");
    QTest::addColumn<double>("specialA");
    QTest::addColumn<double>("rateB");
    QTest::addColumn<double>("specialB");
    // Goods A sells at 100, B at 40; the card type's rate is 80.
    QTest::newRow("rate: each at its own price") << Kind::Rate << 75.0 << 75.0 << 75.0 << 75.0 << 30.0;
    QTest::newRow("special price: the shown price for all")
        << Kind::SpecialPrice << 25.0 << 80.0 << 25.0 << 80.0 << 25.0;
}

void ItemDiscountsTest::activateAll()
{
    QFETCH(Kind, kind);
    QFETCH(double, value);
    test::TestEnv env;
    test::ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    const int type = addType(db, QStringLiteral("金卡"), 80);
    const int a = addGoods(db, QStringLiteral("A"), 100);
    const int b = addGoods(db, QStringLiteral("B"), 40);
    const int c = addGoods(db, QStringLiteral("C"), 10);
    ItemDiscountForm form = opened(env, type);
    // C already has its own rule, which ">>" leaves alone.
    form.second = 50;
    // C is activated first at rate 50, giving 10 × 50% = 5, so the bulk call below must pass over
    // rows already active.
    QVERIFY(activate(env.ctx, p, form, rowOf(inactiveRows(db, type), QStringLiteral("C"))));

    form.kind = kind;
    // lookUp on A prepares the form for the tested kind before value overrides second.
    lookUp(db, form, QStringLiteral("A"));
    form.second = value;
    QVERIFY(itemdiscounts::activateAll(env.ctx, p, form));

    // Both inactive rows, A and B, are now active.
    QVERIFY(inactiveRows(db, type).isEmpty());
    const QString text = kindText(kind);
    const Rule ra = checkoutRule(db, type, a);
    const Rule rb = checkoutRule(db, type, b);
    const Rule rc = checkoutRule(db, type, c);
    QCOMPARE(ra.kind, text);
    QCOMPARE(rb.kind, text);
    QFETCH(double, rateA);
    QFETCH(double, specialA);
    QFETCH(double, rateB);
    QFETCH(double, specialB);
    QCOMPARE(ra.rate, rateA);
    QCOMPARE(ra.special, specialA);
    QCOMPARE(rb.rate, rateB);
    QCOMPARE(rb.special, specialB);
    // C still holds its earlier rate rule, whatever kind the bulk call used.
    QCOMPARE(rc.kind, u"折扣优惠"_s);
    QCOMPARE(rc.rate, 50.0);
    QCOMPARE(rc.special, 5.0);
}

void ItemDiscountsTest::specialPriceKindWithUnknownCode()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    const int type = addType(db, QStringLiteral("金卡"), 80);
    const int a = addGoods(db, QStringLiteral("A"), 100);
    ItemDiscountForm form = opened(env, type);
    form.kind = Kind::SpecialPrice;
    // An unknown code under SpecialPrice zeroes both values. Activating then stores a special of 0
    // and leaves the card rate unchanged.
    lookUp(db, form, QStringLiteral("NOPE"));
    QCOMPARE(form.first, 0.0);
    QCOMPARE(form.second, 0.0);
    QVERIFY(activate(env.ctx, p, form, inactiveRows(db, type).first()));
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
    ItemDiscountForm form = opened(env, type);
    form.kind = Kind::SpecialPrice;
    lookUp(db, form, QString());
    // Changes the stored rate after the form was read, to show which lookUp calls read it again.
    exec(db, QStringLiteral("UPDATE RebateInfo SET Rebate=88 WHERE CardType=:c"), {{u":c"_s, type}});
    lookUp(db, form, QString()); // Enter in "编号" keeps the special-price kind
    // Under SpecialPrice, lookUp keeps the rate read earlier.
    QCOMPARE(form.rate, 80.0);
    form.kind = Kind::Rate;
    lookUp(db, form, QString());
    // Under Rate it reads this type again by id and gets 88, not the 50 of the other type with the
    // same name, for first, second and rate.
    QCOMPARE(form.first, 88.0);
    QCOMPARE(form.second, 88.0);
    QCOMPARE(form.rate, 88.0);
}

void ItemDiscountsTest::deactivateAllReturnsGoodsToDefault()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    const int type = addType(db, QStringLiteral("金卡"), 80);
    const int other = addType(db, QStringLiteral("银卡"), 90);
    const int a = addGoods(db, QStringLiteral("A"), 100);
    addGoods(db, QStringLiteral("B"), 40);
    // The silver type is fully activated first, so the gold deactivation can be shown to leave it
    // alone.
    QVERIFY(itemdiscounts::activateAll(env.ctx, p, opened(env, other)));
    const ItemDiscountForm form = opened(env, type);
    QVERIFY(itemdiscounts::activateAll(env.ctx, p, form));
    QCOMPARE(activeRows(db, type).size(), 2);
    // Only this card type's rows are cleared. Gold has none active afterwards, while both silver
    // rows stay active.
    QVERIFY(deactivateAll(env.ctx, p, form, activeRows(db, type).first().special));
    QVERIFY(activeRows(db, type).isEmpty());
    QVERIFY(!checkoutRule(db, type, a).found);
    QCOMPARE(activeRows(db, other).size(), 2);
}

void ItemDiscountsTest::changesAreLogged()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    const int type = addType(db, QStringLiteral("金卡"), 80);
    addGoods(db, QStringLiteral("A"), 100);
    addGoods(db, QStringLiteral("B"), 40);
    // opened already inserted both rows and logged that insert with a count of 2, which is the
    // first expected log row.
    ItemDiscountForm form = opened(env, type);
    QVERIFY(ensureRows(env.ctx, p, form)); // nothing new: no row
    form.second = 70;
    QVERIFY(activate(env.ctx, p, form, rowOf(inactiveRows(db, type), u"A"_s)));
    QVERIFY(deactivate(env.ctx, p, form, rowOf(activeRows(db, type), u"A"_s)));
    form.kind = Kind::SpecialPrice;
    form.second = 25;
    QVERIFY(itemdiscounts::activateAll(env.ctx, p, form));
    QVERIFY(deactivateAll(env.ctx, p, form, 25));
    QVERIFY(deactivateAll(env.ctx, p, form, 0)); // nothing left to change: no row

    QCOMPARE(logRows(db), (QStringList{u"4020|成功|新增会员单品折扣记录成功.卡类型名[金卡],商品数[2]"_s,
                                       u"4020|成功|设置会员单品折扣成功.卡类型名[金卡],商品名称[商品A],新折扣[70]"_s,
                                       u"4020|成功|取消会员单品折扣成功.卡类型名[金卡],商品名称[商品A]"_s,
                                       u"4020|成功|设置全部会员单品折扣成功.卡类型名[金卡],优惠价[25]"_s,
                                       u"4020|成功|取消全部会员单品折扣成功.卡类型名[金卡]"_s}));
    // Successful changes write log rows but show no prompts.
    QVERIFY(p.entries.isEmpty());
}

void ItemDiscountsTest::failedChangeIsRolledBackAndLogged()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    const int type = addType(db, QStringLiteral("金卡"), 80);
    const int a = addGoods(db, QStringLiteral("A"), 100);
    const int b = addGoods(db, QStringLiteral("B"), 40);
    const ItemDiscountForm form = opened(env, type);
    // Clears the opening's log entry so only the failed change's row remains to compare.
    exec(db, u"DELETE FROM OpLog"_s);
    // ">>" updates A, then fails on B: A must not stay activated.
    test::failWrites(db, u"spzk"_s, u"UPDATE"_s, u"disk full"_s, u"NEW.spid=%1"_s.arg(b));
    QVERIFY(!itemdiscounts::activateAll(env.ctx, p, form));
    // A's update, made before B's failed, was undone: neither goods is active, and one error
    // prompt was shown.
    QVERIFY(!checkoutRule(db, type, a).found);
    QCOMPARE(inactiveRows(db, type).size(), 2);
    QCOMPARE(p.entries.size(), 1);
    QCOMPARE(p.entries[0].icon, Icon::Error);
    // The form still has its opening kind and values, so the entry reports the rate 80.
    QCOMPARE(logRows(db), QStringList{u"4020|失败|设置全部会员单品折扣失败.卡类型名[金卡],新折扣[80]"_s});

    // Opening fails silently: nothing shown, no row made, the failure logged.
    exec(db, u"DELETE FROM OpLog"_s);
    // Now each spzk insert fails, and adding C gives ensureRows a row it must try to insert.
    test::failWrites(db, u"spzk"_s, u"INSERT"_s);
    addGoods(db, QStringLiteral("C"), 10);
    p.clear();
    QVERIFY(!ensureRows(env.ctx, p, form));
    QVERIFY(p.entries.isEmpty());
    // Only A's and B's rows exist.
    QCOMPARE(scalar(db, u"SELECT count(*) FROM spzk"_s).toInt(), 2);
    QCOMPARE(logRows(db), QStringList{u"4020|失败|新增会员单品折扣记录失败.卡类型名[金卡]"_s});
}

QTEST_GUILESS_MAIN(ItemDiscountsTest)
#include "test_item_discounts.moc"
