/*
 * Checks shop::supportLine and shop::supportPanelText, which build the support text from ShopInfo
 * fields. It also covers shop::readShopInfo reading sysSet row 1, shop::existingProgramFile
 * resolving stored paths inside the program folder, and shop::iconFile finding the 系统图标 file named
 * in the config. Each slot works on a fresh test::TestEnv. The file-based tests create their files
 * under env.ctx.path before calling the function under test.
 */
#include "fixtures/test_env.h"

#include "core/database.h"
#include "core/shop_info.h"

#include <QFile>

using namespace hy;
using namespace Qt::StringLiterals;

class ShopInfoTest : public QObject {
    Q_OBJECT
private slots:
    void supportLine_data();
    void supportLine();
    void readsSysSet();
    void programFiles_data();
    void programFiles();
    void iconFromConfig_data();
    void iconFromConfig();
};

void ShopInfoTest::supportLine_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("cpName");
    QTest::addColumn<QString>("tel");
    QTest::addColumn<QString>("cpWeb");
    QTest::addColumn<QString>("lxr");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("panel");

    const QString none;
    // An empty line shows as "." in the panel. In every other row the panel text equals the line.
    QTest::newRow("nothing set") << none << none << none << none << none << none << u"."_s;
    QTest::newRow("base text only") << u"华元服饰 欢迎光临"_s << none << none << none << none << u"华元服饰 欢迎光临"_s
                                    << u"华元服饰 欢迎光临"_s;
    QTest::newRow("company, telephone and web")
        << u"基础"_s << u"华元软件"_s << u"0571-88886666"_s << u"www.hy.cn"_s << u"张三"_s
        << u"技术支持:华元软件  联系电话:0571-88886666  公司网址:www.hy.cn"_s
        << u"技术支持:华元软件  联系电话:0571-88886666  公司网址:www.hy.cn"_s;
    // A company name alone replaces the base text with a labelled field and two trailing spaces.
    QTest::newRow("company only") << u"基础"_s << u"华元软件"_s << none << none << none << u"技术支持:华元软件  "_s
                                  << u"技术支持:华元软件  "_s;
    // A one-character company counts as absent. The base text is kept and the telephone field is
    // appended.
    QTest::newRow("one-character company keeps the base")
        << u"基础"_s << u"华"_s << u"13900000000"_s << none << none << u"基础联系电话:13900000000  "_s
        << u"基础联系电话:13900000000  "_s;
    // One-character telephone and web values are dropped, leaving only the company field.
    QTest::newRow("one-character telephone and web are left out")
        << none << u"华元软件"_s << u"1"_s << u"w"_s << none << u"技术支持:华元软件  "_s << u"技术支持:华元软件  "_s;
    // A contact person switches to a different layout with contact and telephone, and the web
    // address is left out. The labels must match these literals exactly.
    QTest::newRow("contact person and telephone")
        << u"基础"_s << none << u"13900000000"_s << u"www.hy.cn"_s << u"李四"_s
        << u"技术技持     联系人:李四  电话:13900000000"_s << u"技术技持     联系人:李四  电话:13900000000"_s;
    // A one-character contact counts as absent. The base text is kept and followed by a telephone
    // field.
    QTest::newRow("one-character contact keeps the base") << u"基础"_s << none << u"13900000000"_s << none << u"李"_s
                                                          << u"基础电话:13900000000"_s << u"基础电话:13900000000"_s;
    QTest::newRow("contact without telephone") << none << none << none << none << u"李四"_s
                                               << u"技术技持     联系人:李四  "_s << u"技术技持     联系人:李四  "_s;
}

void ShopInfoTest::supportLine()
{
    QFETCH(QString, base);
    ShopInfo info;
    QFETCH(QString, cpName);
    QFETCH(QString, tel);
    QFETCH(QString, cpWeb);
    QFETCH(QString, lxr);
    info.cpName = cpName;
    info.tel = tel;
    info.cpWeb = cpWeb;
    info.lxr = lxr;
    const QString line = shop::supportLine(base, info);
    // QTEST compares the value against the named column of the current data row.
    QTEST(line, "line");
    QTEST(shop::supportPanelText(line), "panel");
}

void ShopInfoTest::readsSysSet()
{
    test::TestEnv env;
    exec(env.db(), u"UPDATE sysSet SET CPName=:n, Tel=:t, CPWeb=:w, lxr=:l, Addr=:a, pjtp=:p, dltp=:d WHERE id=1"_s,
         {{u":n"_s, u"华元软件"_s},
          {u":t"_s, u"0571-1"_s},
          {u":w"_s, u"www.hy.cn"_s},
          {u":l"_s, u"张三"_s},
          {u":a"_s, u"杭州"_s},
          {u":p"_s, u"pic/main.jpg"_s},
          {u":d"_s, u"pic/login.jpg"_s}});
    const ShopInfo info = shop::readShopInfo(env.db());
    // softMainName is not set by the UPDATE, so this value comes from the seeded sysSet row.
    QCOMPARE(info.softMainName, u"服装专卖店会员积分管理系统"_s);
    QCOMPARE(info.cpName, u"华元软件"_s);
    QCOMPARE(info.tel, u"0571-1"_s);
    QCOMPARE(info.cpWeb, u"www.hy.cn"_s);
    QCOMPARE(info.lxr, u"张三"_s);
    QCOMPARE(info.addr, u"杭州"_s);
    QCOMPARE(info.pjtp, u"pic/main.jpg"_s);
    QCOMPARE(info.dltp, u"pic/login.jpg"_s);

    // A database without the row shows empty texts rather than failing.
    exec(env.db(), u"DELETE FROM sysSet"_s);
    // Once the row is deleted, the texts read back empty.
    QCOMPARE(shop::readShopInfo(env.db()).softMainName, QString());
}

void ShopInfoTest::programFiles_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("found");
    QTest::newRow("relative path") << u"pic/main.jpg"_s << true;
    // Backslash separators must resolve to the same file as forward slashes.
    QTest::newRow("backslashes of older tills") << u"pic\\main.jpg"_s << true;
    QTest::newRow("missing file") << u"pic/other.jpg"_s << false;
    QTest::newRow("empty names the folder, not a file") << QString() << false;
    // Only regular files count: the existing pic folder gives no result.
    QTest::newRow("a folder is no picture") << u"pic"_s << false;
}

void ShopInfoTest::programFiles()
{
    QFETCH(QString, stored);
    QFETCH(bool, found);
    test::TestEnv env;
    // pic/main.jpg is created inside the program folder, so only stored names resolving to it are
    // found.
    QDir().mkpath(env.ctx.path(u"pic"_s));
    QFile f(env.ctx.path(u"pic/main.jpg"_s));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    const QString file = shop::existingProgramFile(env.ctx, stored);
    // An empty result means not found. A found file comes back as the full path under the program
    // folder.
    QCOMPARE(!file.isEmpty(), found);
    if (found)
        QCOMPARE(file, env.ctx.path(u"pic/main.jpg"_s));
}

void ShopInfoTest::iconFromConfig_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("expected"); // relative to the program folder, "" for none
    QTest::newRow("relative icon") << QByteArray("[配置]\n系统图标=shop.ico\n单位信息=华元\n") << u"shop.ico"_s;
    // CRLF line ends and a backslash path must still resolve to img/shop.ico.
    QTest::newRow("backslashes") << QByteArray("[配置]\r\n系统图标=img\\shop.ico\r\n") << u"img/shop.ico"_s;
    // A named icon whose file does not exist gives no icon.
    QTest::newRow("missing icon file") << QByteArray("[配置]\n系统图标=none.ico\n") << QString();
    QTest::newRow("no icon named") << QByteArray("[配置]\n单位信息=华元\n") << QString();
}

void ShopInfoTest::iconFromConfig()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, expected);
    test::TestEnv env;
    QDir().mkpath(env.ctx.path(u"img"_s));
    for (const QString &name : {u"shop.ico"_s, u"img/shop.ico"_s}) {
        QFile f(env.ctx.path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("icon");
    }
    // The config is parsed straight from the bytes, with no file written.
    env.ctx.setConfig(Config::parse(ini));
    QCOMPARE(shop::iconFile(env.ctx), expected.isEmpty() ? QString() : env.ctx.path(expected));
}

QTEST_GUILESS_MAIN(ShopInfoTest)
#include "test_shop_info.moc"
