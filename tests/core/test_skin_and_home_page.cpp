/*
 * Checks how the chosen look is kept and how a home-page address is vetted. skin::storedSkin reads
 * the ysb parameter as a look number from 0 to 7, falling back to 0. skin::storeSkin writes it
 * back as text in a single SysParameters row. desktop::homePageUrl turns an address into a web URL
 * only for http and https, giving an empty URL otherwise.
 */
#include "fixtures/test_env.h"

#include "core/database.h"
#include "core/desktop_programs.h"
#include "core/settings.h"
#include "core/skin_setting.h"

using namespace hy;
using namespace Qt::StringLiterals;

class SkinAndHomePageTest : public QObject {
    Q_OBJECT
private slots:
    void storedSkin_data();
    void storedSkin();
    void chosenSkinIsKept();
    void homePage_data();
    void homePage();
};

void SkinAndHomePageTest::storedSkin_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("rowPresent");
    QTest::addColumn<int>("look");
    QTest::newRow("seeded") << u"0"_s << true << 0;
    QTest::newRow("last look") << u"7"_s << true << 7;
    // Only 0 to 7 are kept. Out-of-range, negative, non-numeric and missing values all read as 0.
    QTest::newRow("beyond the eight looks") << u"8"_s << true << 0;
    QTest::newRow("negative") << u"-1"_s << true << 0;
    QTest::newRow("not a number") << u"蓝色"_s << true << 0;
    QTest::newRow("row missing") << QString() << false << 0;
}

void SkinAndHomePageTest::storedSkin()
{
    QFETCH(QString, stored);
    QFETCH(bool, rowPresent);
    QFETCH(int, look);
    test::TestEnv env;
    // Either overwrites the seeded ysb row or removes it.
    if (rowPresent)
        exec(env.db(), u"UPDATE SysParameters SET PValue=:v WHERE PName='ysb'"_s, {{u":v"_s, stored}});
    else
        exec(env.db(), u"DELETE FROM SysParameters WHERE PName='ysb'"_s);
    QCOMPARE(skin::storedSkin(env.db()), look);
}

void SkinAndHomePageTest::chosenSkinIsKept()
{
    test::TestEnv env;
    skin::storeSkin(env.db(), 5);
    // The look is stored as its decimal text, and storing again leaves one row.
    QCOMPARE(settings::sysParam(env.db(), u"ysb"_s), u"5"_s);
    QCOMPARE(skin::storedSkin(env.db()), 5);
    QCOMPARE(scalar(env.db(), u"SELECT count(*) FROM SysParameters WHERE PName='ysb'"_s).toInt(), 1);
}

void SkinAndHomePageTest::homePage_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("url");
    QTest::newRow("host only") << u" www.huayuan.cn "_s << u"http://www.huayuan.cn"_s;
    QTest::newRow("https with a path") << u"https://shop.example.com/vip?a=1"_s
                                       << u"https://shop.example.com/vip?a=1"_s;
    // Scheme and host both come out in lower case.
    QTest::newRow("upper-case scheme") << u"HTTP://Example.com"_s << u"http://example.com"_s;
    QTest::newRow("empty") << QString() << QString();
    // File, script and ftp addresses and bare program paths are refused, so only http and https
    // pass.
    QTest::newRow("local file") << u"file:///etc/passwd"_s << QString();
    QTest::newRow("script") << u"javascript:alert(1)"_s << QString();
    QTest::newRow("other scheme") << u"ftp://files.example.com"_s << QString();
    QTest::newRow("program path") << u"/usr/bin/xterm"_s << QString();
}

void SkinAndHomePageTest::homePage()
{
    QFETCH(QString, address);
    QFETCH(QString, url);
    // A refused or empty address gives a QUrl whose text is empty.
    QCOMPARE(desktop::homePageUrl(address).toString(), url);
}

QTEST_GUILESS_MAIN(SkinAndHomePageTest)
#include "test_skin_and_home_page.moc"
