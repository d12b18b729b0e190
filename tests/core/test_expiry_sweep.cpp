// The expiry sweep at start: which cards become "已过期".
#include "fixtures/test_env.h"

#include "core/data_module.h"
#include "core/database.h"

#include <QSqlQuery>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// These are the CardState values the sweep reads. kExpired is the one it writes.
const QString kInUse = QStringLiteral("正使用");
const QString kLost = QStringLiteral("已挂失");
const QString kReturned = QStringLiteral("已退卡");
const QString kExpired = QStringLiteral("已过期");

// Adds a RebateInfo row for the card type. The sweep only acts on cards whose type has such a row,
// as the row without one shows.
void addCardType(const QSqlDatabase &db, int type)
{
    exec(db, QStringLiteral("INSERT INTO RebateInfo(CardType, TypeName, Rebate) VALUES(:t, :n, 95)"),
         {{QStringLiteral(":t"), type}, {QStringLiteral(":n"), QStringLiteral("普通卡")}});
}

// Inserts a card that uses its own id as its customer id. kyxq is bound as given, so a null
// QVariant stores NULL.
void addCard(const QSqlDatabase &db, const QString &id, int type, const QString &state, const QVariant &kyxq)
{
    exec(db,
         QStringLiteral("INSERT INTO CardInfo(CardID, CardType, CustomerID, CardState, Kyxq) "
                        "VALUES(:id, :t, :id, :s, :k)"),
         {{QStringLiteral(":id"), id},
          {QStringLiteral(":t"), type},
          {QStringLiteral(":s"), state},
          {QStringLiteral(":k"), kyxq}});
}

QString stateOf(const QSqlDatabase &db, const QString &id)
{
    return scalar(db, QStringLiteral("SELECT CardState FROM CardInfo WHERE CardID=:id"), {{QStringLiteral(":id"), id}})
        .toString();
}

} // namespace

class ExpirySweepTest : public QObject {
    Q_OBJECT
private slots:
    void sweep_data();
    void sweep();
    void startUpSweepsBeforeLogin();
};

// The clock of every case stands at 2026-12-13 10:00:00.
void ExpirySweepTest::sweep_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QVariant>("kyxq");
    QTest::addColumn<bool>("typeExists");
    QTest::addColumn<QString>("expected");

    const bool typed = true;
    QTest::newRow("in use, expired yesterday") << kInUse << QVariant(u"2026-12-12 10:00:00"_s) << typed << kExpired;
    QTest::newRow("in use, expires later today") << kInUse << QVariant(u"2026-12-13 18:00:00"_s) << typed << kInUse;
    QTest::newRow("in use, expires one second ago")
        << kInUse << QVariant(u"2026-12-13 09:59:59"_s) << typed << kExpired;
    // At the exact second the card still counts as in use: only an expiry strictly before now
    // expires it.
    QTest::newRow("in use, expires this very second")
        << kInUse << QVariant(u"2026-12-13 10:00:00"_s) << typed << kInUse;
    QTest::newRow("in use, midnight today") << kInUse << QVariant(u"2026-12-13 00:00:00"_s) << typed << kExpired;
    // A bare date of today counts as past at 10:00, while tomorrow's bare date does not.
    QTest::newRow("in use, bare date today") << kInUse << QVariant(u"2026-12-13"_s) << typed << kExpired;
    QTest::newRow("in use, bare date tomorrow") << kInUse << QVariant(u"2026-12-14"_s) << typed << kInUse;
    // The ISO form with T and milliseconds, one hour before now, is still recognised as past.
    QTest::newRow("in use, stored with T and milliseconds")
        << kInUse << QVariant(u"2026-12-13T09:00:00.000"_s) << typed << kExpired;
    QTest::newRow("in use, next year") << kInUse << QVariant(u"2027-12-13 00:00:00"_s) << typed << kInUse;
    // Lost and returned cards expire too, not only cards in use.
    QTest::newRow("lost card past its date") << kLost << QVariant(u"2026-01-01 00:00:00"_s) << typed << kExpired;
    QTest::newRow("returned card past its date")
        << kReturned << QVariant(u"2026-01-01 00:00:00"_s) << typed << kExpired;
    // Type 7 has no RebateInfo row, so even a date years past leaves the card alone.
    QTest::newRow("card type without a row") << kInUse << QVariant(u"2020-01-01 00:00:00"_s) << !typed << kInUse;
    // An empty string and a NULL expiry both leave the card in use.
    QTest::newRow("empty expiry") << kInUse << QVariant(QString()) << typed << kInUse;
    QTest::newRow("no expiry at all") << kInUse << QVariant() << typed << kInUse;
}

void ExpirySweepTest::sweep()
{
    QFETCH(QString, state);
    QFETCH(QVariant, kyxq);
    QFETCH(bool, typeExists);
    QFETCH(QString, expected);

    test::TestEnv env;
    const QSqlDatabase db = env.db();
    addCardType(db, 1);
    addCard(db, QStringLiteral("T001"), typeExists ? 1 : 7, state, kyxq);
    // A neighbour far in the future must never be touched.
    addCard(db, QStringLiteral("T002"), 1, kInUse, QStringLiteral("2099-01-01 00:00:00"));

    // The return value counts the cards changed: 1 when T001 expires, and 0 otherwise.
    const int changed = SweepExpiredCards(env.ctx);
    QCOMPARE(stateOf(db, QStringLiteral("T001")), expected);
    QCOMPARE(stateOf(db, QStringLiteral("T002")), kInUse);
    QCOMPARE(changed, expected == kExpired ? 1 : 0);
    // The sweep leaves no transaction open behind it.
    exec(db, u"BEGIN"_s);
    exec(db, u"ROLLBACK"_s);
}

void ExpirySweepTest::startUpSweepsBeforeLogin()
{
    test::TestEnv env;
    addCardType(env.db(), 1);
    addCard(env.db(), QStringLiteral("T001"), 1, kInUse, QStringLiteral("2026-12-12 23:59:59"));
    // The test's connection is closed so that DataModule::create opens the database itself, and
    // the sweep runs as part of create.
    Database::close();

    DataModule dm(env.ctx);
    QVERIFY(dm.create());
    // A card whose date passed the day before is already marked expired when create returns.
    QCOMPARE(stateOf(env.db(), QStringLiteral("T001")), kExpired);
}

QTEST_GUILESS_MAIN(ExpirySweepTest)
#include "test_expiry_sweep.moc"
