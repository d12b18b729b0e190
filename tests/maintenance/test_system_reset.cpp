// The system reset: only the superuser with its password, two questions,
// then every business table emptied in one transaction; settings,
// templates, pick lists, the branch and the superuser stay.
#include "fixtures/failing_writes.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "admin/sign_in.h"
#include "core/database.h"
#include "core/password_hash.h"
#include "maintenance/system_reset.h"

#include <QSqlQuery>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Counts rows with a single scalar query and converts it with toInt().
int rows(const QSqlDatabase &db, const QString &table)
{
    // Table names come from the schema's own lists.
    return scalar(db, u"SELECT count(*) FROM "_s + table).toInt();
}

// A row in every table the reset empties, and in the ones it keeps.
void fillShop(const QSqlDatabase &db)
{
    // Adds operator 0001 beside the user TestEnv already holds, so Users has 2 rows before a reset
    // and should keep 1 after it; 0001 is also the not-superuser case in refusals_data.
    exec(db, u"INSERT INTO Users(UserID,UserName,UserPwd) VALUES('0001','王芳','x')"_s);
    // The branch row is inserted here because the reset must keep BM, and the kept check below
    // needs a non-zero count.
    exec(db, u"INSERT INTO BM(bmbh,bmmc) VALUES('01','总店')"_s);
    // Users is skipped because it was filled above with its required columns. CardInfo and
    // CustomerInfo get an explicit key value. Every other listed table takes DEFAULT VALUES, so
    // each table has at least one row to lose.
    for (const QString &t : maintenance::resetTables()) {
        if (t == u"Users"_s)
            continue;
        if (t == u"CardInfo"_s)
            exec(db, u"INSERT INTO CardInfo(CardID) VALUES('A1')"_s);
        else if (t == u"CustomerInfo"_s)
            exec(db, u"INSERT INTO CustomerInfo(CustomerID) VALUES('A1')"_s);
        else
            exec(db, u"INSERT INTO "_s + t + u" DEFAULT VALUES"_s);
    }
    // The unit and colour pick lists get a row each, so comparing their counts before and after
    // the reset compares real rows rather than zeros.
    exec(db, u"INSERT INTO dw(dwmc) VALUES('件')"_s);
    exec(db, u"INSERT INTO ysset(ysname) VALUES('红')"_s);
}

} // namespace

class SystemResetTest : public QObject {
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void emptiesTheBusinessDataAndKeepsTheRest();
    void aFailedDeletionLeavesEverything();
};

// Each row gives the signed-in operator, the typed password, the scripted Yes/No answers and the
// exact prompts expected in order. A non-superuser is refused before any password check or
// question. A wrong password for 9999 is refused before either question. Each No ends the run at
// that question.
void SystemResetTest::refusals_data()
{
    QTest::addColumn<QString>("operatorId");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("not the superuser") << u"0001"_s << u""_s << QList<bool>{}
                                       << QStringList{u"只有超级用户才能使用此功能项,请用超级用户登录系统。"_s};
    QTest::newRow("wrong password") << u"9999"_s << u"x"_s << QList<bool>{} << QStringList{u"密码不正确。"_s};
    QTest::newRow("No to the first question")
        << u"9999"_s << u""_s << QList<bool>{false} << QStringList{u"系统还原,所有数据将被删除,确定要继续此操作吗?"_s};
    QTest::newRow("No to the second question")
        << u"9999"_s << u""_s << QList<bool>{true, false}
        << QStringList{u"系统还原,所有数据将被删除,确定要继续此操作吗?"_s,
                       u"系统还原后,所有数据将被删除,确定要进行系统还原处理吗?"_s};
}

// Every refusal must return false, show only the listed prompts, never call the progress function,
// and leave the seeded rows untouched (2 users, 1 card).
void SystemResetTest::refusals()
{
    QFETCH(QString, operatorId);
    QFETCH(QString, password);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, texts);
    test::TestEnv env;
    fillShop(env.db());
    env.ctx.operatorId = operatorId;
    test::ScriptedPrompter p;
    p.answers = answers;
    QList<int> progress;
    // The options pair is the password and a progress function. Collecting its values shows that
    // no deletion step started before the refusal.
    QVERIFY(!maintenance::resetSystem(env.ctx, p, {password, [&](int v) { progress << v; }}));
    QCOMPARE(p.texts(), texts);
    QVERIFY(progress.isEmpty());
    QCOMPARE(rows(env.db(), u"Users"_s), 2);
    QCOMPARE(rows(env.db(), u"CardInfo"_s), 1);
}

// Snapshots the kept tables, runs a full reset with two Yes answers and an empty password, then
// checks which tables are empty and which are unchanged.
void SystemResetTest::emptiesTheBusinessDataAndKeepsTheRest()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    fillShop(db);
    QStringList kept = {u"SysParameters"_s, u"sysSet"_s, u"PrintSetPos"_s, u"setsms"_s,
                        u"bxt"_s,           u"dw"_s,     u"ysset"_s,       u"BM"_s};
    QMap<QString, int> before;
    for (const QString &t : kept)
        before[t] = rows(db, t);

    test::ScriptedPrompter p;
    p.answers = {true, true};
    QList<int> progress;
    QVERIFY(maintenance::resetSystem(env.ctx, p, {QString(), [&](int v) { progress << v; }}));
    QCOMPARE(p.texts(), (QStringList{u"系统还原,所有数据将被删除,确定要继续此操作吗?"_s,
                                     u"系统还原后,所有数据将被删除,确定要进行系统还原处理吗?"_s, u"系统还原成功。"_s}));
    // Progress runs from 0 to 150 in steps of 10, which is 16 calls. The reset window's bar
    // maximum of 150 matches this.
    QCOMPARE(progress, (QList<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150}));
    for (const QString &t : maintenance::resetTables())
        QCOMPARE(rows(db, t), t == u"Users"_s ? 1 : t == u"OpLog"_s ? 1 : 0);
    for (const QString &t : kept)
        QCOMPARE(rows(db, t), before[t]);
    // bxt is not filled by fillShop, so its row comes from TestEnv. This guard makes sure the
    // unchanged counts of BM and bxt are not 0 equal to 0.
    QVERIFY(before[u"BM"_s] > 0 && before[u"bxt"_s] > 0);
    // The log starts again with the reset; the superuser signs in as before.
    QCOMPARE(scalar(db, u"SELECT Description FROM OpLog"_s).toString(), u"系统还原完成。"_s);
    // The superuser 9999 still signs in with an empty password and is the only operator name left.
    QVERIFY(checkOperatorPassword(db, u"9999"_s, QString()));
    QCOMPARE(operatorNames(db).size(), 1);
}

// failWrites makes DELETE on spinfo fail with the message "kept". The reset must then undo every
// deletion it had already made.
void SystemResetTest::aFailedDeletionLeavesEverything()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    fillShop(db);
    // A table that refuses to be emptied half-way through.
    test::failWrites(db, u"spinfo"_s, u"DELETE"_s, u"kept"_s);
    const int logRows = rows(db, u"OpLog"_s);
    test::ScriptedPrompter p;
    p.answers = {true, true};
    // An empty progress function is passed, since this case only checks the outcome.
    QVERIFY(!maintenance::resetSystem(env.ctx, p, {QString(), {}}));
    QCOMPARE(p.lastText(), u"系统还原操作失败。"_s);
    QCOMPARE(rows(db, u"Users"_s), 2);
    QCOMPARE(rows(db, u"CardInfo"_s), 1);
    QCOMPARE(rows(db, u"ConsumeDetail"_s), 1);
    // The deletions are undone but the failure entry remains, so OpLog grows by exactly one row.
    QCOMPARE(rows(db, u"OpLog"_s), logRows + 1);
    QCOMPARE(scalar(db, u"SELECT Description FROM OpLog ORDER BY ID DESC LIMIT 1"_s).toString(), u"系统还原失败。"_s);
}

QTEST_GUILESS_MAIN(SystemResetTest)
#include "test_system_reset.moc"
