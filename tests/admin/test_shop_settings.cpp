// The contact information row and the card number ranges.
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "admin/card_ranges.h"
#include "admin/contact_info.h"
#include "core/shop_info.h"

#include <QSqlQuery>

using namespace hy;
using namespace Qt::StringLiterals;

class ShopSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void contactInfoRoundTrip();
    void cardRanges_data();
    void cardRanges();
};

void ShopSettingsTest::contactInfoRoundTrip()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    // Fills the picture columns and both title fields of row 1, so the round trip can show which
    // columns save rewrites and which it leaves as they were.
    exec(db, u"UPDATE sysSet SET dltp='login.jpg', pjtp='main.jpg', SoftTitleName='t', SoftBZ='b' WHERE id=1"_s);
    ContactInfo info = contactinfo::load(db);
    QCOMPARE(info.dltp, u"login.jpg"_s);
    // The apostrophe checks that the name reaches the database and comes back without being
    // altered by quoting.
    info.cpName = u"杭州某服饰'有限公司"_s;
    info.softMainName = QString();
    info.tel = u"0571-88001122"_s;
    info.lxr = u"王"_s;
    info.addr = u"文三路"_s;
    info.cpWeb = u"shop@example.com"_s;
    test::ScriptedPrompter p;
    // A successful save returns true and shows exactly one message through the prompter.
    QVERIFY(contactinfo::save(env.ctx, p, info));
    QCOMPARE(p.texts(), QStringList{u"信息操作成功。"_s});
    const ContactInfo back = contactinfo::load(db);
    QCOMPARE(back.cpName, info.cpName);
    QCOMPARE(back.softMainName, QString());
    // pjtp was loaded and never touched, so save writes it back unchanged.
    QCOMPARE(back.pjtp, u"main.jpg"_s);
    // What the main window reads.
    QCOMPARE(shop::readShopInfo(db).softMainName, QString());
    // In SQLite || yields NULL when either side is NULL, so an empty result means save cleared or
    // nulled the two title fields rather than keeping 't' and 'b'.
    QCOMPARE(scalar(db, u"SELECT SoftTitleName || SoftBZ FROM sysSet WHERE id=1"_s).toString(), QString());
    // Saving contact information writes no operation log row.
    QCOMPARE(scalar(db, u"SELECT count(*) FROM OpLog"_s).toInt(), 0);
}

void ShopSettingsTest::cardRanges_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // An empty focus marks the accepted row; in every other row focus names the field that gets
    // the cursor after the refusal.
    QTest::newRow("stored") << u"8000"_s << u"8999"_s << u"设置成功"_s << QString();
    // A start of a single space is refused as empty, so the input is trimmed before the check.
    QTest::newRow("no start") << u" "_s << u"8999"_s << u"开始号段不能为空."_s << CardRangeInput::startField();
    QTest::newRow("no end") << u"8000"_s << u""_s << u"结束号段不能为空."_s << CardRangeInput::endField();
    // "8000" has four characters and "89999" five, so the pair is refused and the end field gets
    // the focus.
    QTest::newRow("lengths differ") << u"8000"_s << u"89999"_s << u"开始号段和结束号段数据长度应一致."_s
                                    << CardRangeInput::endField();
}

void ShopSettingsTest::cardRanges()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    test::TestEnv env;
    test::ScriptedPrompter p;
    const Outcome out = cardranges::add(env.ctx, p, {start, end});
    // The outcome is ok exactly when no field is named for focus.
    QCOMPARE(out.ok, focus.isEmpty());
    QCOMPARE(out.focus, focus);
    QCOMPARE(p.texts(), QStringList{message});
    const QueryTableModel::Query q = cardranges::listQuery();
    // Columns 1 and 2 of the list query hold the start and end of each range.
    QSqlQuery r = exec(env.db(), q.sql, q.binds);
    QStringList listed;
    while (r.next())
        listed << r.value(1).toString() + u'-' + r.value(2).toString();
    // A fresh environment holds no ranges, so an accepted add lists exactly the new pair and a
    // refusal lists nothing.
    QCOMPARE(listed, focus.isEmpty() ? QStringList{start + u'-' + end} : QStringList{});
}

QTEST_GUILESS_MAIN(ShopSettingsTest)
#include "test_shop_settings.moc"
