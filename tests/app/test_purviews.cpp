// The operation log, the permission test and what the main menu shows.
#include "fixtures/test_env.h"

#include "app/oplog.h"
#include "app/purviews.h"

#include <QSqlQuery>

#include <ctime>

using namespace hy;
using namespace Qt::StringLiterals;

namespace
{

// Adds one UserPurviews row giving user the purview.
void grant(const QSqlDatabase &db, const QString &user, int purview)
{
    exec(db, u"INSERT INTO UserPurviews(UserID, PurviewID) VALUES(:u, :p)"_s, {{u":u"_s, user}, {u":p"_s, purview}});
}

// A set makes the comparisons ignore order and duplicates.
QSet<QString> toSet(const QStringList &l)
{
    return QSet<QString>(l.begin(), l.end());
}

// Every menu item that some purview unlocks.
QSet<QString> purviewItems()
{
    // Tool buttons are dropped, leaving only menu items, because buttons are compared separately.
    QSet<QString> out;
    for (const Purview &p : purviews::all())
        for (const QString &m : p.menuItems)
            if (!mainToolButtons().contains(m))
                out.insert(m);
    return out;
}

// Tool buttons every operator sees, whatever it holds.
const QStringList kAlwaysButtons{u"锁屏(&F8)"_s, u"退出(&F9)"_s, u"便签(&F2)"_s, u"意向(&F3)"_s};
// Items hidden from everyone, the superuser included. For an operator only 兑换规则 comes back, and
// only with purview 4030.
const QStringList kAlwaysHidden{u"卡号段"_s,   u"兑换规则"_s, u"锁定屏幕"_s,  u"便签条"_s,
                                u"意向客户"_s, u"卡密码"_s,   u"公司信息#2"_s};

} // namespace

class PurviewsTest : public QObject
{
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
    // In POSIX form "CST-8" means eight hours east of UTC; tzset makes the C library read the
    // changed TZ in this process.
    tzset();
}

void PurviewsTest::writeOpLog_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("purview");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("description");
    QTest::newRow("sign-in") << u"9999"_s << 9010 << resultSuccess() << u"登录成功,操作员登录成功."_s;
    // Quotes in the id and in the description must be stored exactly as given.
    QTest::newRow("failure with quotes") << u"0'1"_s << 2010 << resultFailure() << u"消费失败:卡号'A\"01'"_s;
    // An empty description reads back as an empty string.
    QTest::newRow("empty description") << u"0001"_s << 9090 << resultSuccess() << QString();
}

void PurviewsTest::writeOpLog()
{
    QFETCH(QString, user);
    QFETCH(int, purview);
    QFETCH(QString, result);
    QFETCH(QString, description);

    test::TestEnv env;
    // Allows two seconds on either side of the call. A time written in UTC would miss this window
    // by eight hours.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    WriteOpLog(env.db(), user, purview, result, description);
    const QDateTime after = QDateTime::currentDateTime().addSecs(2);

    QSqlQuery q = exec(env.db(), u"SELECT UserID, PurviewID, Result, Description, OpTime FROM OpLog"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), user);
    QCOMPARE(q.value(1).toInt(), purview);
    QCOMPARE(q.value(2).toString(), result);
    QCOMPARE(q.value(3).toString(), description);
    // OpTime is stored as local-time text with seconds.
    const QDateTime at = QDateTime::fromString(q.value(4).toString(), u"yyyy-MM-dd HH:mm:ss"_s);
    QVERIFY2(at.isValid(), qPrintable(q.value(4).toString()));
    QVERIFY2(at >= before && at <= after, qPrintable(q.value(4).toString()));
    // One call writes exactly one row.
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
    // The id with a quote is bound as text and matches its own row.
    QTest::newRow("quote in the id") << u"0'2"_s << 2010 << true;
    // Taken as a plain id, this text matches no row.
    QTest::newRow("quote trick is plain text") << u"x' OR '1'='1"_s << 1010 << false;
    // An empty id holds nothing.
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
    // The superuser sees all five menus and every tool button.
    const MenuVisibility v = ApplyMenuPurviews(env.db(), u"9999"_s);
    const QSet<QString> menus{u"会员卡管理"_s, u"消费结算"_s, u"查询统计"_s, u"系统设置"_s, u"帮助"_s};
    QCOMPARE(v.menus, menus);
    QCOMPARE(v.buttons, toSet(mainToolButtons()));
    for (const MenuLayout &m : mainMenuLayout())
        for (const QString &item : m.items)
            QVERIFY2(v.itemVisible(item) == !kAlwaysHidden.contains(item), qPrintable(item));
    // Items tied to no purview are the superuser's alone.
    for (const QString &item : {u"库存盘点"_s, u"盘点信息表"_s, u"风格1"_s, u"风格8"_s, u"系统还原"_s})
        QVERIFY2(v.itemVisible(item), qPrintable(item));
    QVERIFY(v.helpManualEnabled);
}

void PurviewsTest::operatorMenus_data()
{
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<QStringList>("menus");   // group menus shown (帮助 is always shown)
    QTest::addColumn<QStringList>("items");   // purview items shown, nothing else of them
    QTest::addColumn<QStringList>("buttons"); // purview tool buttons shown

    // With nothing held, only 帮助 and the always-shown parts appear.
    QTest::newRow("no purviews") << QList<int>{} << QStringList{} << QStringList{} << QStringList{};
    // As these rows expect, a group menu shows for every group from the lowest held one through
    // the highest, taken from the thousands digit: 1010 with 4070 opens groups one to four.
    QTest::newRow("card issue and backup")
        << QList<int>{1010, 4070} << QStringList{u"会员卡管理"_s, u"消费结算"_s, u"查询统计"_s, u"系统设置"_s}
        << QStringList{u"发卡管理"_s, u"数据备份"_s} << QStringList{u"发卡(&F4)"_s};
    // Both purviews are in group two, so only that menu opens.
    QTest::newRow("checkout and exchange") << QList<int>{2030, 2010} << QStringList{u"消费结算"_s}
                                           << QStringList{u"消费管理"_s, u"积分兑换"_s} << QStringList{u"消费(&F5)"_s};
    QTest::newRow("groups one to three") << QList<int>{1010, 3060}
                                         << QStringList{u"会员卡管理"_s, u"消费结算"_s, u"查询统计"_s}
                                         << QStringList{u"发卡管理"_s, u"明细查询"_s}
                                         << QStringList{u"发卡(&F4)"_s, u"明细(&F6)"_s};
    QTest::newRow("queries only") << QList<int>{3085} << QStringList{u"查询统计"_s}
                                  << QStringList{u"销量汇总表"_s, u"销量排行榜"_s} << QStringList{};
    QTest::newRow("exchange rules shown by 4030")
        << QList<int>{4030} << QStringList{u"系统设置"_s} << QStringList{u"兑换规则"_s} << QStringList{};
    QTest::newRow("card password button") << QList<int>{1030} << QStringList{u"会员卡管理"_s}
                                          << QStringList{u"修改密码"_s} << QStringList{u"密码(&F7)"_s};
    // Purviews that unlock no menu item still open their group menus.
    QTest::newRow("rights without menu items")
        << QList<int>{4082, 4083, 2050} << QStringList{u"消费结算"_s, u"查询统计"_s, u"系统设置"_s} << QStringList{}
        << QStringList{};

    // Only the first 60 rows in ascending order count: 60 numbers of group 1
    // push 4070 out; with 59 of them it still counts.
    QList<int> sixty;
    // Builds the sixty numbers 1000 to 1059, all below 4070.
    for (int n = 1000; n < 1060; ++n)
        sixty << n;
    const QStringList groupOneItems{u"发卡管理"_s, u"充值管理"_s, u"修改密码"_s, u"挂失处理"_s, u"取消挂失"_s};
    // In ascending order the sixty group-one numbers come first, so 4070 would be the 61st row and
    // is ignored. Only group one shows, and 数据备份 is gone.
    QTest::newRow("61st purview ignored") << (QList<int>{4070} + sixty) << QStringList{u"会员卡管理"_s} << groupOneItems
                                          << QStringList{u"发卡(&F4)"_s, u"密码(&F7)"_s};
    // With 59 of them, 4070 is the 60th row, so it counts: groups one to four open and 数据备份 shows.
    QTest::newRow("60th purview counts") << (QList<int>{4070} + sixty.mid(0, 59))
                                         << QStringList{u"会员卡管理"_s, u"消费结算"_s, u"查询统计"_s, u"系统设置"_s}
                                         << (groupOneItems + QStringList{u"数据备份"_s})
                                         << QStringList{u"发卡(&F4)"_s, u"密码(&F7)"_s};
}

void PurviewsTest::operatorMenus()
{
    QFETCH(QList<int>, held);
    QFETCH(QStringList, menus);
    QFETCH(QStringList, items);
    QFETCH(QStringList, buttons);

    test::TestEnv env;
    for (int p : held)
        grant(env.db(), u"0001"_s, p);
    // 0002's 4050 must not show up for 0001.
    grant(env.db(), u"0002"_s, 4050); // another operator's rights never leak
    const MenuVisibility v = ApplyMenuPurviews(env.db(), u"0001"_s);

    // 帮助 is added to every expected menu set.
    QCOMPARE(v.menus, toSet(menus + QStringList{u"帮助"_s}));
    // Only purview-tied items are compared, so items visible for other reasons do not affect the
    // check.
    QCOMPARE(v.items & purviewItems(), toSet(items));
    // The expected buttons are the row's own plus the always-shown ones.
    QCOMPARE(v.buttons, toSet(buttons + kAlwaysButtons));
    // Items no purview controls stay visible to every operator.
    for (const QString &item : {u"说明书"_s, u"计算器"_s, u"计事本"_s, u"公司信息"_s, u"访问主页"_s})
        QVERIFY2(v.itemVisible(item), qPrintable(item));
    QVERIFY(v.helpManualEnabled);
    for (const QString &item : kAlwaysHidden)
        QVERIFY2(v.itemVisible(item) == (item == u"兑换规则"_s && held.contains(4030)), qPrintable(item));
    // Items reserved for the superuser stay hidden from an operator.
    for (const QString &item : {u"库存盘点"_s, u"盘点信息表"_s, u"风格1"_s})
        QVERIFY2(!v.itemVisible(item), qPrintable(item));
    // The 退出 menu is never shown to an operator.
    QVERIFY(!v.menuVisible(u"退出"_s));
}

QTEST_GUILESS_MAIN(PurviewsTest)
#include "test_purviews.moc"
