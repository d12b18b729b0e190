// The reminder lists: birthdays across the turn of the year, balances and
// points with their cents, expiry by date, stock, and the send gate.
#include "fixtures/member_cards.h"
#include "fixtures/test_env.h"

#include "core/settings.h"
#include "notify/reminders.h"

#include <QSqlQuery>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

QStringList column(const QSqlDatabase &db, const QueryTableModel::Query &q, const QString &field)
{
    QStringList out;
    QSqlQuery r = exec(db, q.sql, q.binds);
    while (r.next())
        out << r.value(field).toString();
    out.sort();
    return out;
}

void addMember(const QSqlDatabase &db, const QString &id, const QString &birthday)
{
    exec(db, u"INSERT INTO CustomerInfo(CustomerID,CustomerName,BirthDay) VALUES(:id,:id,:b)"_s,
         {{u":id"_s, id}, {u":b"_s, birthday}});
}

} // namespace

class RemindersTest : public QObject {
    Q_OBJECT
private slots:
    void birthdays_data();
    void birthdays();
    void thresholdsOfMissingRows();
    void cardListsKeepCentsAndCompareDates();
    void lowStock();
    void sendGate_data();
    void sendGate();
    void autoOpenSetting();
};

void RemindersTest::birthdays_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("7 days from 28 December")
        << QDate(2026, 12, 28) << 7 << QStringList{u"dec28"_s, u"dec30"_s, u"dec31"_s, u"jan02"_s, u"jan04"_s};
    QTest::newRow("3 days back from 2 January")
        << QDate(2027, 1, 2) << -3 << QStringList{u"dec30"_s, u"dec31"_s, u"jan02"_s};
    QTest::newRow("within one month") << QDate(2026, 3, 1) << 5 << QStringList{u"mar03"_s};
    QTest::newRow("only today") << QDate(2026, 12, 31) << 0 << QStringList{u"dec31"_s};
    QTest::newRow("a whole year") << QDate(2026, 6, 1) << 400
                                  << QStringList{u"dec27"_s, u"dec28"_s, u"dec30"_s, u"dec31"_s,
                                                 u"jan02"_s, u"jan04"_s, u"jan05"_s, u"mar03"_s};
}

void RemindersTest::birthdays()
{
    QFETCH(QDate, today);
    QFETCH(int, days);
    QFETCH(QStringList, listed);
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    addMember(db, u"dec27"_s, u"1980-12-27"_s);
    addMember(db, u"dec28"_s, u"1990-12-28"_s);
    addMember(db, u"dec30"_s, u"1985-12-30"_s);
    addMember(db, u"dec31"_s, u"2001-12-31"_s);
    addMember(db, u"jan02"_s, u"1990-01-02"_s);
    addMember(db, u"jan04"_s, u"1975-01-04"_s);
    addMember(db, u"jan05"_s, u"1975-01-05"_s);
    addMember(db, u"mar03"_s, u"1999-03-03"_s);
    addMember(db, u"none"_s, QString());
    QCOMPARE(column(db, reminders::birthdays(today, days), u"CustomerID"_s), listed);
}

void RemindersTest::thresholdsOfMissingRows()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    exec(db, u"DELETE FROM SysParameters WHERE PName IN ('fedtsrtx','fedtkye','fedtkdq','fedtkctx')"_s);
    const ReminderThresholds t = reminders::thresholds(db);
    QCOMPARE(t.birthdayDays, 7);
    QCOMPARE(t.lowBalanceYuan, 100);
    QCOMPARE(t.expiryDays, 0);
    QCOMPARE(t.lowStock, 0.0);
    settings::setSysParam(db, u"fedtkye"_s, u"50"_s);
    settings::setSysParam(db, u"fedtsrtx"_s, u"3"_s);
    QCOMPARE(reminders::thresholds(db).lowBalanceYuan, 50);
    QCOMPARE(reminders::thresholds(db).birthdayDays, 3);
}

void RemindersTest::cardListsKeepCentsAndCompareDates()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    test::MemberCard a;
    a.cardId = u"A"_s;
    a.balance = 9999; // 99.99 yuan
    a.currentScore = 12345;
    a.kyxq = u"2026-12-20 23:59:59"_s;
    test::addMemberCard(db, a);
    test::MemberCard b;
    b.cardId = u"B"_s;
    b.balance = 10000;
    b.kyxq = u"2026-12-21"_s;
    test::addMemberCard(db, b);
    test::MemberCard c;
    c.cardId = u"C"_s;
    c.balance = 0;
    c.kyxq = u"2026-12-21T08:00:00.000"_s;
    test::addMemberCard(db, c);
    test::MemberCard d;
    d.cardId = u"D"_s;
    d.kyxq = u"2026-12-22 00:00:00"_s;
    test::addMemberCard(db, d);

    QCOMPARE(column(db, reminders::lowBalance(100), u"CardID"_s), (QStringList{u"A"_s, u"C"_s}));
    QCOMPARE(column(db, reminders::lowBalance(99.99), u"CardID"_s), QStringList{u"C"_s});
    QSqlQuery r = exec(db, reminders::lowBalance(100).sql + u" AND CardID='A'"_s, reminders::lowBalance(100).binds);
    QVERIFY(r.next());
    QCOMPARE(r.value(u"Balance1"_s).toDouble(), 99.99);
    QCOMPARE(r.value(u"currentscore1"_s).toDouble(), 123.45);
    // On or before 21 December, whatever the time of day on that date.
    QCOMPARE(column(db, reminders::expiring(QDate(2026, 12, 21)), u"CardID"_s), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
}

void RemindersTest::lowStock()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    exec(db, u"INSERT INTO cplb(id,cpname) VALUES(1,'上衣')"_s);
    exec(db, u"INSERT INTO spinfo(lbid,spmc,kc,jrkc,jy) VALUES(1,'a',-1,'库存商品','上架'),(1,'b',3,'库存商品','上架'),"
             u"(1,'c',0,'库存商品','下架'),(1,'d',-2,'非库存商品','上架')"_s);
    QCOMPARE(column(db, reminders::lowStock(0), u"spmc"_s), QStringList{u"a"_s});
    QCOMPARE(column(db, reminders::lowStock(5), u"spmc"_s), (QStringList{u"a"_s, u"b"_s}));
}

void RemindersTest::sendGate_data()
{
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sent");
    QTest::newRow("69 bytes") << u"13800000000"_s << QString(34, QChar(0x751F)) + u"a"_s << true;
    QTest::newRow("70 bytes") << u"13800000000"_s << QString(35, QChar(0x751F)) << false;
    QTest::newRow("no mobile") << u" "_s << u"生日快乐"_s << false;
}

void RemindersTest::sendGate()
{
    QFETCH(QString, mobile);
    QFETCH(QString, text);
    QFETCH(bool, sent);
    QCOMPARE(reminders::maySend(mobile, text), sent);
}

void RemindersTest::autoOpenSetting()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    QVERIFY(!reminders::opensAtStart(db));
    reminders::setOpensAtStart(db, true);
    QCOMPARE(settings::sysParam(db, u"fedttcck"_s), u"2"_s);
    QVERIFY(reminders::opensAtStart(db));
    reminders::setOpensAtStart(db, false);
    QCOMPARE(settings::sysParam(db, u"fedttcck"_s), u"1"_s);
}

QTEST_GUILESS_MAIN(RemindersTest)
#include "test_reminders.moc"
