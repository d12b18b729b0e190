/*
 * Checks that a new test database comes with its starting rows: user 9999, the sysSet row with id
 * 1 and its SoftMainName, three PrintSetPos rows, three setsms rows and the single bxt row.
 */
#include "fixtures/test_env.h"

#include "core/data_module.h"
#include "core/database.h"

#include <QSqlQuery>

using namespace hy;

class SchemaTest : public QObject {
    Q_OBJECT
private slots:
    void newDatabaseHoldsStartingRows();
};

void SchemaTest::newDatabaseHoldsStartingRows()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    // Each count is exact, so a duplicated starting row also fails.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM Users WHERE UserID='9999'")).toInt(), 1);
    QCOMPARE(scalar(db, QStringLiteral("SELECT SoftMainName FROM sysSet WHERE id=1 AND CPID='2008'")).toString(),
             QStringLiteral("服装专卖店会员积分管理系统"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM PrintSetPos")).toInt(), 3);
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM setsms")).toInt(), 3);
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM bxt WHERE bname='bname'")).toInt(), 1);
}

QTEST_GUILESS_MAIN(SchemaTest)
#include "test_schema.moc"
