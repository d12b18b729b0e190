// The operation log, the permission test and what the main menu shows.
#include "fixtures/test_env.h"

#include "core/oplog.h"
#include "core/purviews.h"

#include <QSqlQuery>

#include <ctime>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Both values are bound, so ids holding quotes such as 0'2 are stored exactly as written.
void grant(const QSqlDatabase &db, const QString &user, int purview)
{
    exec(db, u"INSERT INTO UserPurviews(UserID, PurviewID) VALUES(:u, :p)"_s, {{u":u"_s, user}, {u":p"_s, purview}});
}

// Lets expected lists be written in any order and still compare equal to the sets in
// MenuVisibility.
QSet<QString> toSet(const QStringList &l)
{
    return QSet<QString>(l.begin(), l.end());
}

} // namespace

class PurviewsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void writeOpLog_data();
    void writeOpLog();
    void hasPurview_data();
    void hasPurview();
    void superuserMenus();
    void operatorMenus_data();
    void operatorMenus();
};

void PurviewsTest::initTestCase()
{
    // Eight hours from UTC, so that a time stamp written in UTC shows.
    qputenv("TZ", "CST-8");
    // tzset makes the C runtime re-read TZ, so later local-time conversions in this process use
    // the new offset.
    tzset();
}

void PurviewsTest::writeOpLog_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("purview");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("description");
    // The rows cover a plain success, quotes of both kinds in the user and the description, and an
    // empty description that must read back empty.
    QTest::newRow("sign-in") << u"9999"_s << 9010 << resultSuccess() << u"登录成功,操作员登录成功."_s;
    QTest::newRow("failure with quotes") << u"0'1"_s << 2010 << resultFailure() << u"消费失败:卡号'A\"01'"_s;
    QTest::newRow("empty description") << u"0001"_s << 9090 << resultSuccess() << QString();
}

void PurviewsTest::writeOpLog()
{
    QFETCH(QString, user);
    QFETCH(int, purview);
    QFETCH(QString, result);
    QFETCH(QString, description);

    test::TestEnv env;
    // The two-second margins absorb the seconds-only precision of the stored stamp and a clock
    // tick during the write. A stamp written in UTC would fall eight hours outside this window.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    WriteOpLog(env.db(), user, purview, result, description);
    const QDateTime after = QDateTime::currentDateTime().addSecs(2);

    // The final !q.next() requires exactly one row, so each TestEnv must start with an empty
    // OpLog.
    QSqlQuery q = exec(env.db(), u"SELECT UserID, PurviewID, Result, Description, OpTime FROM OpLog"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), user);
    QCOMPARE(q.value(1).toInt(), purview);
    QCOMPARE(q.value(2).toString(), result);
    QCOMPARE(q.value(3).toString(), description);
    // The stored text is parsed as local time in this exact layout; any other layout leaves at
    // invalid, and the raw text is printed.
    const QDateTime at = QDateTime::fromString(q.value(4).toString(), u"yyyy-MM-dd HH:mm:ss"_s);
    QVERIFY2(at.isValid(), qPrintable(q.value(4).toString()));
    QVERIFY2(at >= before && at <= after, qPrintable(q.value(4).toString()));
    QVERIFY(!q.next());
}

void PurviewsTest::hasPurview_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("purview");
    QTest::addColumn<bool>("expected");
    // Rows held: 0001 has 1010 and 4070, 0'2 has 2010, 0003 has none.
    QTest::newRow("superuser without rows") << u"9999"_s << 4080 << true;
    QTest::newRow("superuser, log category") << u"9999"_s << 9010 << true;
    QTest::newRow("held") << u"0001"_s << 1010 << true;
    QTest::newRow("held, other group") << u"0001"_s << 4070 << true;
    QTest::newRow("not held") << u"0001"_s << 1020 << false;
    QTest::newRow("held by someone else") << u"0003"_s << 1010 << false;
    QTest::newRow("quote in the id") << u"0'2"_s << 2010 << true;
    // The whole string is looked up as one user id, so it matches no row and the answer is false.
    QTest::newRow("quote trick is plain text") << u"x' OR '1'='1"_s << 1010 << false;
    // An empty id holds no rows and is not the superuser, so it is refused.
    QTest::newRow("empty id") << QString() << 1010 << false;
}

void PurviewsTest::hasPurview()
{
    QFETCH(QString, user);
    QFETCH(int, purview);
    QFETCH(bool, expected);
    test::TestEnv env;
    grant(env.db(), u"0001"_s, 1010);
    grant(env.db(), u"0001"_s, 4070);
    grant(env.db(), u"0'2"_s, 2010);
    QCOMPARE(HasPurview(env.db(), user, purview), expected);
}

void PurviewsTest::superuserMenus()
{
    test::TestEnv env;
    const MenuVisibility v = ApplyMenuPurviews(env.db(), u"9999"_s);
    const QSet<QString> menus{u"会员卡管理"_s, u"消费结算"_s, u"查询统计"_s, u"系统设置"_s, u"帮助"_s};
    QCOMPARE(v.menus, menus);
    QVERIFY(v.superuser);
    // Everything shown by purview, also what no purview lists; never what
    // only a purview shows.
    for (const QString &c : {u"card-issue"_s, u"stocktaking"_s, u"skin-1"_s, u"reset"_s})
        QVERIFY2(v.shows(c, Shown::ByPurview), qPrintable(c));
    QVERIFY(!v.shows(u"gifts"_s, Shown::PurviewOnly));
    QVERIFY(v.shows(u"exit"_s, Shown::Always));
    QVERIFY(!v.shows(u"card-ranges"_s, Shown::Never));
    QVERIFY(v.helpManualEnabled);
}

void PurviewsTest::operatorMenus_data()
{
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<QStringList>("menus");    // group menus shown (帮助 is always shown)
    QTest::addColumn<QStringList>("commands"); // commands the purviews show, nothing else

    // In every row, the expected menus run from the lowest to the highest group held. For example,
    // 1010 and 4070 show all four group menus, 1010 and 3060 the first three, and 2050 with 4082
    // and 4083 the second to fourth.
    QTest::newRow("no purviews") << QList<int>{} << QStringList{} << QStringList{};
    QTest::newRow("card issue and backup")
        << QList<int>{1010, 4070} << QStringList{u"会员卡管理"_s, u"消费结算"_s, u"查询统计"_s, u"系统设置"_s}
        << QStringList{u"card-issue"_s, u"backup"_s};
    QTest::newRow("checkout and exchange")
        << QList<int>{2030, 2010} << QStringList{u"消费结算"_s} << QStringList{u"checkout"_s, u"points-exchange"_s};
    QTest::newRow("groups one to three") << QList<int>{1010, 3060}
                                         << QStringList{u"会员卡管理"_s, u"消费结算"_s, u"查询统计"_s}
                                         << QStringList{u"card-issue"_s, u"detail-query"_s};
    QTest::newRow("queries only") << QList<int>{3085} << QStringList{u"查询统计"_s}
                                  << QStringList{u"sales-volume"_s, u"sales-ranking"_s};
    QTest::newRow("exchange rules shown by 4030")
        << QList<int>{4030} << QStringList{u"系统设置"_s} << QStringList{u"gifts"_s};
    QTest::newRow("card password") << QList<int>{1030} << QStringList{u"会员卡管理"_s}
                                   << QStringList{u"card-password"_s};
    // These numbers add no command to granted, yet they still widen the range of group menus
    // shown.
    QTest::newRow("rights without menu items")
        << QList<int>{4082, 4083, 2050} << QStringList{u"消费结算"_s, u"查询统计"_s, u"系统设置"_s} << QStringList{};

    // Only the first 60 rows in ascending order count: 60 numbers of group 1
    // push 4070 out; with 59 of them it still counts.
    QList<int> sixty;
    // 1000 to 1059 all sort before 4070, so with all sixty present 4070 is the 61st row and drops
    // out, leaving group one alone. With 1000 to 1058 it is the 60th, which adds backup and menus
    // two to four.
    for (int n = 1000; n < 1060; ++n)
        sixty << n;
    const QStringList groupOne{u"card-issue"_s, u"recharge"_s, u"card-password"_s, u"loss-report"_s, u"loss-cancel"_s};
    QTest::newRow("61st purview ignored") << (QList<int>{4070} + sixty) << QStringList{u"会员卡管理"_s} << groupOne;
    QTest::newRow("60th purview counts") << (QList<int>{4070} + sixty.mid(0, 59))
                                         << QStringList{u"会员卡管理"_s, u"消费结算"_s, u"查询统计"_s, u"系统设置"_s}
                                         << (groupOne + QStringList{u"backup"_s});
}

void PurviewsTest::operatorMenus()
{
    QFETCH(QList<int>, held);
    QFETCH(QStringList, menus);
    QFETCH(QStringList, commands);

    test::TestEnv env;
    for (int p : held)
        grant(env.db(), u"0001"_s, p);
    grant(env.db(), u"0002"_s, 4050); // another operator's rights never leak
    const MenuVisibility v = ApplyMenuPurviews(env.db(), u"0001"_s);

    QVERIFY(!v.superuser);
    QCOMPARE(v.menus, toSet(menus + QStringList{u"帮助"_s}));
    // granted must equal the listed commands exactly, so a purview that shows an extra command
    // fails here.
    QCOMPARE(v.granted, toSet(commands));
    for (const QString &c : commands) {
        QVERIFY2(v.shows(c, Shown::ByPurview), qPrintable(c));
        QVERIFY2(v.shows(c, Shown::PurviewOnly), qPrintable(c));
    }
    // No data row holds the purviews behind these commands, so they stay hidden even under
    // ByPurview, unlike for the superuser.
    for (const QString &c : {u"stocktaking"_s, u"stocktaking-report"_s, u"skin-1"_s, u"permissions"_s})
        QVERIFY2(!v.shows(c, Shown::ByPurview), qPrintable(c));
    QVERIFY(v.helpManualEnabled);
    QVERIFY(!v.menuVisible(u"退出"_s));
}

QTEST_GUILESS_MAIN(PurviewsTest)
#include "test_purviews.moc"
