/*
 * Checks hy::upgraderules against a fresh TestEnv database in each test. add validates an
 * UpgradeRuleForm, shows a message through a ScriptedPrompter, and then either inserts a row into
 * zdsj or returns a refused Outcome that names the field to focus. rules and cardTypeNames read
 * back what is stored. Rules point at card types through klxid, so each test first inserts the
 * RebateInfo rows it needs.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "sales/upgrade_rules.h"

#include <QSqlQuery>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Inserts a RebateInfo row holding only TypeName and returns the key reported by lastInsertId,
// which storesTheChosenWayOnly compares with the stored klxid.
int addCardType(const QSqlDatabase &db, const QString &name)
{
    return exec(db, QStringLiteral("INSERT INTO RebateInfo(TypeName) VALUES(:n)"), {{QStringLiteral(":n"), name}})
        .lastInsertId()
        .toInt();
}

// Counts all rows of zdsj with no filter, so a refused add shows as the count staying at 0.
int ruleCount(const QSqlDatabase &db)
{
    return scalar(db, QStringLiteral("SELECT count(*) FROM zdsj")).toInt();
}

// Sets the bounds without checking them, so the refusal rows can pass equal or reversed bounds to
// add.
UpgradeRuleForm spendingForm(double from, double to)
{
    UpgradeRuleForm f;
    f.typeName = QStringLiteral("金卡");
    f.setBySpending(true);
    f.je1 = from;
    f.je2 = to;
    return f;
}

UpgradeRuleForm pointsForm(double from, double to)
{
    UpgradeRuleForm f;
    f.typeName = QStringLiteral("金卡");
    f.setByPoints(true);
    f.jf1 = from;
    f.jf2 = to;
    return f;
}

} // namespace

Q_DECLARE_METATYPE(hy::UpgradeRuleForm)

class UpgradeRulesTest : public QObject {
    Q_OBJECT
private slots:
    void tickingOneWayClearsTheOther();
    void refusals_data();
    void refusals();
    void storesTheChosenWayOnly_data();
    void storesTheChosenWayOnly();
    void missingCardTypeIsRefusedWithReason_data();
    void missingCardTypeIsRefusedWithReason();
    void listShowsFlagsAndBounds();
    void removeDeletesTheRule();
};

// Ticking one way drops the other way's bounds to 0 and sets automatic, but keeps its own bounds:
// je1 stays 100 while jf1 and jf2 become 0. The switch back then clears je1 and je2.
void UpgradeRulesTest::tickingOneWayClearsTheOther()
{
    UpgradeRuleForm f;
    f.byPoints = true;
    f.jf1 = 10;
    f.jf2 = 20;
    f.je1 = 100;
    f.setBySpending(true);
    QVERIFY(f.bySpending && !f.byPoints && f.automatic);
    QCOMPARE(f.jf1, 0.0);
    QCOMPARE(f.jf2, 0.0);
    QCOMPARE(f.je1, 100.0);

    f.je2 = 200;
    f.setByPoints(true);
    QVERIFY(f.byPoints && !f.bySpending && f.automatic);
    QCOMPARE(f.je1, 0.0);
    QCOMPARE(f.je2, 0.0);

    // Unticking changes nothing else.
    f.jf2 = 5;
    f.automatic = false;
    // setByPoints(false) unticks points only, leaving automatic as the test set it and jf2 at 5.
    f.setByPoints(false);
    QVERIFY(!f.byPoints && !f.bySpending && !f.automatic);
    QCOMPARE(f.jf2, 5.0);
}

// Each row holds the form given to add, the one expected message, the focus name (empty when no
// single field is at fault) and the form as add must leave it.
void UpgradeRulesTest::refusals_data()
{
    QTest::addColumn<UpgradeRuleForm>("form");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<UpgradeRuleForm>("after");

    UpgradeRuleForm neither;
    neither.typeName = QStringLiteral("金卡");
    neither.jf1 = 3;
    neither.jf2 = 9;
    neither.je2 = 50;
    UpgradeRuleForm neitherAfter = neither;
    // With neither way ticked, add is expected to tick spending as setBySpending(true) would:
    // automatic on, jf1 3 and jf2 9 cleared, je2 50 kept.
    neitherAfter.setBySpending(true);
    QTest::newRow("no way chosen") << neither << "请选择一种升级方式" << QString() << neitherAfter;

    UpgradeRuleForm both = neither;
    both.bySpending = true;
    both.byPoints = true;
    both.je1 = 10;
    // With both ways ticked, the points way is kept: bySpending goes false and je1 10 and je2 50
    // drop to 0, while byPoints, jf1, jf2 and automatic stay.
    UpgradeRuleForm bothAfter = both;
    bothAfter.bySpending = false;
    bothAfter.je1 = 0;
    bothAfter.je2 = 0;
    QTest::newRow("both ways") << both << "只能选择一种升级方式" << QString() << bothAfter;

    // Equal or reversed bounds are refused with je2 or jf2 as the focus, and the expected form
    // equals the input, so these refusals leave the form untouched.
    QTest::newRow("spending bounds equal") << spendingForm(1000, 1000) << "结束金额数应大于开始金额数"
                                           << "je2" << spendingForm(1000, 1000);
    QTest::newRow("spending bounds reversed") << spendingForm(1000, 500) << "结束金额数应大于开始金额数"
                                              << "je2" << spendingForm(1000, 500);
    QTest::newRow("points bounds equal") << pointsForm(200, 200) << "结束积分数应大于开始积分数"
                                         << "jf2" << pointsForm(200, 200);
    QTest::newRow("points bounds reversed") << pointsForm(200, 100) << "结束积分数应大于开始积分数"
                                            << "jf2" << pointsForm(200, 100);
}

void UpgradeRulesTest::refusals()
{
    QFETCH(UpgradeRuleForm, form);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(UpgradeRuleForm, after);
    test::TestEnv env;
    addCardType(env.db(), QStringLiteral("金卡"));
    test::ScriptedPrompter p;
    // A refusal must show a single informational message under the system caption and leave zdsj
    // empty.
    const Outcome out = upgraderules::add(env.ctx, p, form);
    QVERIFY(!out);
    QCOMPARE(out.focus, focus);
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(p.entries.first().caption, QStringLiteral("系统提示"));
    QCOMPARE(p.entries.first().icon, Icon::Information);
    QCOMPARE(ruleCount(env.db()), 0);
    QCOMPARE(form.bySpending, after.bySpending);
    QCOMPARE(form.byPoints, after.byPoints);
    QCOMPARE(form.automatic, after.automatic);
    QCOMPARE(QList<double>({form.je1, form.je2, form.jf1, form.jf2}),
             QList<double>({after.je1, after.je2, after.jf1, after.jf2}));
}

void UpgradeRulesTest::storesTheChosenWayOnly_data()
{
    QTest::addColumn<UpgradeRuleForm>("form");
    QTest::addColumn<QList<double>>("stored"); // jesj, jfsj, je1, je2, jf1, jf2, sfsj

    // The values follow the SELECT column order in storesTheChosenWayOnly. The chosen way's flag
    // is stored as 2 and the other as 1, and sfsj is 2 in each row.
    QTest::newRow("by spending") << spendingForm(1000, 5000) << QList<double>{2, 1, 1000, 5000, 0, 0, 2};
    QTest::newRow("by points") << pointsForm(100, 999.5) << QList<double>{1, 2, 0, 0, 100, 999.5, 2};
    // Bounds of the way not chosen are never stored, even when the form still holds them.
    UpgradeRuleForm stale = pointsForm(10, 20);
    stale.je1 = 300;
    stale.je2 = 400;
    stale.automatic = false;
    // automatic is false on this form, yet sfsj is still expected as 2, and je1 and je2 as 0.
    QTest::newRow("points with stale amounts") << stale << QList<double>{1, 2, 0, 0, 10, 20, 2};
}

void UpgradeRulesTest::storesTheChosenWayOnly()
{
    QFETCH(UpgradeRuleForm, form);
    QFETCH(QList<double>, stored);
    test::TestEnv env;
    addCardType(env.db(), QStringLiteral("普通卡"));
    // A second type is inserted first, so a klxid matching gold shows that the row takes the type
    // named in the form rather than the first type.
    const int gold = addCardType(env.db(), QStringLiteral("金卡"));
    test::ScriptedPrompter p;
    QVERIFY(upgraderules::add(env.ctx, p, form));
    QCOMPARE(p.texts(), QStringList{QStringLiteral("升级规则设置成功")});
    QSqlQuery q = exec(env.db(), QStringLiteral("SELECT jesj, jfsj, je1, je2, jf1, jf2, sfsj, klxid FROM zdsj"));
    QVERIFY(q.next());
    QList<double> got;
    for (int i = 0; i < 7; ++i)
        got << q.value(i).toDouble();
    QCOMPARE(got, stored);
    QCOMPARE(q.value(7).toInt(), gold);
    QVERIFY(!q.next());

    // Several rules may exist side by side, also for one card type.
    QVERIFY(upgraderules::add(env.ctx, p, form));
    QCOMPARE(ruleCount(env.db()), 2);
}

void UpgradeRulesTest::missingCardTypeIsRefusedWithReason_data()
{
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<QString>("message");
    // No card type is inserted in this test, so both an empty name and 银卡 miss RebateInfo, each
    // with its own message.
    QTest::newRow("none chosen") << QString() << QStringLiteral("请先添加卡类型.");
    QTest::newRow("gone meanwhile") << QStringLiteral("银卡") << QStringLiteral("卡类型不存在,请重新选择.");
}

void UpgradeRulesTest::missingCardTypeIsRefusedWithReason()
{
    QFETCH(QString, typeName);
    QFETCH(QString, message);
    test::TestEnv env;
    test::ScriptedPrompter p;
    UpgradeRuleForm f = spendingForm(0, 100);
    f.typeName = typeName;
    const Outcome out = upgraderules::add(env.ctx, p, f);
    QVERIFY(!out);
    QCOMPARE(out.focus, UpgradeRuleForm::fieldType());
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(p.entries.first().icon, Icon::Information);
    QCOMPARE(ruleCount(env.db()), 0);
}

// Rows are inserted straight into zdsj to check how rules formats them. A stored 2 shows as 是 and
// 1 as 否 for jesj, jfsj and sfsj; bounds get two decimals, so 5000.5 reads 5000.50; and the type
// name comes from klxid.
void UpgradeRulesTest::listShowsFlagsAndBounds()
{
    test::TestEnv env;
    const int gold = addCardType(env.db(), QStringLiteral("金卡"));
    exec(env.db(),
         QStringLiteral("INSERT INTO zdsj(jesj,jfsj,je1,je2,jf1,jf2,klxid,sfsj) "
                        "VALUES(2,1,1000,5000.5,0,0,:k,2)"),
         {{QStringLiteral(":k"), gold}});
    exec(env.db(),
         QStringLiteral("INSERT INTO zdsj(jesj,jfsj,je1,je2,jf1,jf2,klxid,sfsj) "
                        "VALUES(1,2,0,0,100,200,:k,1)"),
         {{QStringLiteral(":k"), gold}});
    // A rule whose card type is gone is not listed.
    exec(env.db(), QStringLiteral("INSERT INTO zdsj(jesj,jfsj,je1,je2,jf1,jf2,klxid,sfsj) VALUES(2,1,1,2,0,0,999,2)"));

    // Two rows come back in insertion order, which the indexes below rely on.
    const QList<UpgradeRuleRow> rows = upgraderules::rules(env.db());
    QCOMPARE(rows.size(), 2);
    auto shown = [](const UpgradeRuleRow &r) {
        return QStringList{r.automatic, r.bySpending, r.byPoints, r.je1, r.je2, r.jf1, r.jf2, r.typeName};
    };
    QCOMPARE(shown(rows.at(0)),
             (QStringList{u"是"_s, u"是"_s, u"否"_s, u"1000.00"_s, u"5000.50"_s, u"0.00"_s, u"0.00"_s, u"金卡"_s}));
    QCOMPARE(shown(rows.at(1)),
             (QStringList{u"否"_s, u"否"_s, u"是"_s, u"0.00"_s, u"0.00"_s, u"100.00"_s, u"200.00"_s, u"金卡"_s}));
    QCOMPARE(upgraderules::cardTypeNames(env.db()), QStringList{QStringLiteral("金卡")});
}

void UpgradeRulesTest::removeDeletesTheRule()
{
    test::TestEnv env;
    addCardType(env.db(), QStringLiteral("金卡"));
    test::ScriptedPrompter p;
    UpgradeRuleForm a = spendingForm(0, 100);
    UpgradeRuleForm b = pointsForm(0, 100);
    QVERIFY(upgraderules::add(env.ctx, p, a));
    QVERIFY(upgraderules::add(env.ctx, p, b));
    p.clear();
    const QList<UpgradeRuleRow> before = upgraderules::rules(env.db());
    // After clear() drops add's two success messages, removing the first listed rule's id must
    // leave only the last rule and show no message.
    QVERIFY(upgraderules::remove(env.ctx, p, before.first().id));
    QVERIFY(p.entries.isEmpty());
    const QList<UpgradeRuleRow> after = upgraderules::rules(env.db());
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first().id, before.last().id);
}

QTEST_GUILESS_MAIN(UpgradeRulesTest)
#include "test_upgrade_rules.moc"
