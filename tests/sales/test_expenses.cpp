/*
 * Exercises recordExpense against a test database. Each case builds a fresh TestEnv and a
 * ScriptedPrompter that captures the messages recordExpense shows. It then checks the returned
 * Outcome, the captured texts and the rows left in zcqd and OpLog.
 */
#include "fixtures/failing_writes.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "sales/expenses.h"

using namespace hy;
using namespace hy::expenses;

class ExpensesTest : public QObject {
    Q_OBJECT
private slots:
    void namesAreRequired_data();
    void namesAreRequired();
    void recordsPaymentWithLog();
    void databaseErrorIsTold();
};

void ExpensesTest::namesAreRequired_data()
{
    QTest::addColumn<QString>("payee");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // A null payee and one of spaces only are both refused, so whitespace alone counts as missing.
    // The handler case uses a valid payee.
    QTest::newRow("no payee") << QString() << QStringLiteral("李") << QStringLiteral("请输入领款人姓名.")
                              << fieldPayee();
    QTest::newRow("blank payee") << QStringLiteral("   ") << QStringLiteral("李") << QStringLiteral("请输入领款人姓名.")
                                 << fieldPayee();
    QTest::newRow("no handler") << QStringLiteral("王") << QStringLiteral(" ") << QStringLiteral("请输入经办人人姓名.")
                                << fieldHandler();
}

void ExpensesTest::namesAreRequired()
{
    QFETCH(QString, payee);
    QFETCH(QString, handler);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    test::TestEnv env;
    test::ScriptedPrompter p;
    // The braced value lists amount, description, payee and handler, in the order
    // recordsPaymentWithLog finds them in zcqd.
    const Outcome o = recordExpense(env.ctx, p, {10, QString(), payee, handler});
    QVERIFY(!o);
    QCOMPARE(o.focus, focus);
    QCOMPARE(p.texts(), QStringList{message});
    // A refused entry must write no zcqd row.
    QCOMPARE(scalar(env.db(), QStringLiteral("SELECT count(*) FROM zcqd")).toInt(), 0);
}

void ExpensesTest::recordsPaymentWithLog()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    // Zero and negative amounts are accepted too. Each pass clears the prompter so only that
    // call's message is compared.
    for (const double amount : {123.456, 0.0, -5.0}) {
        p.clear();
        QVERIFY(
            recordExpense(env.ctx, p, {amount, QStringLiteral("房租'"), QStringLiteral(" 王 "), QStringLiteral("李")}));
        QCOMPARE(p.texts(), QStringList{QStringLiteral("操作成功。")});
    }
    // Only the first row is checked. 123.456 is stored as 123.46, the quote in the description is
    // kept, and the payee keeps its surrounding spaces in lkr.
    QCOMPARE(
        scalar(env.db(), QStringLiteral("SELECT OpUser||'|'||Amount||'|'||Description||'|'||optype||'|'||lkr||'|'||"
                                        "jbr||'|'||OpTime FROM zcqd ORDER BY ID LIMIT 1"))
            .toString(),
        QStringLiteral("9999|123.46|房租'|支出费用| 王 |李|2026-12-13 10:00:00"));
    QCOMPARE(scalar(env.db(), QStringLiteral("SELECT count(*) FROM zcqd")).toInt(), 3);
    QCOMPARE(scalar(env.db(), QStringLiteral("SELECT PurviewID||'|'||Result||'|'||Description FROM OpLog ORDER BY ID"
                                             " LIMIT 1"))
                 .toString(),
             QStringLiteral("2040|成功|操作金额:123.46"));
}

void ExpensesTest::databaseErrorIsTold()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    // Makes each INSERT into zcqd fail, so recordExpense returns false, shows one error and still
    // writes a failure row to OpLog.
    test::failWrites(env.db(), QStringLiteral("zcqd"), QStringLiteral("INSERT"));
    QVERIFY(!recordExpense(env.ctx, p, {8.5, QString(), QStringLiteral("王"), QStringLiteral("李")}));
    QCOMPARE(p.entries.size(), 1);
    QCOMPARE(p.entries[0].icon, Icon::Error);
    QCOMPARE(scalar(env.db(), QStringLiteral("SELECT PurviewID||'|'||Result||'|'||Description FROM OpLog")).toString(),
             QStringLiteral("2040|失败|支出金额:8.5"));
}

QTEST_GUILESS_MAIN(ExpensesTest)
#include "test_expenses.moc"
