/*
 * Tests the prospect list in yxb and the notepad text in bxt. addAt pins the test clock before
 * each add, so the entry time stamped on each row is controlled. names runs a Query the module
 * built, with its SQL and binds, and returns the xname column in row order, so results are
 * compared including their order.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "members/prospects.h"

#include <QSqlQuery>
#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Runs the built SQL with its bind values directly, without a model, keeping the row order for
// comparison.
QStringList names(const QSqlDatabase &db, const QueryTableModel::Query &q)
{
    QSqlQuery rows = exec(db, q.sql, q.binds);
    QStringList out;
    while (rows.next())
        out << rows.value(u"xname"_s).toString();
    return out;
}

// The clock is set first because add stamps the row with the clock's current time. A failed
// QVERIFY here returns only from this helper, so the calling test goes on running.
void addAt(test::TestEnv &env, const QString &name, const QString &tel, const QDateTime &at)
{
    env.clock->set(at);
    test::ScriptedPrompter p;
    QVERIFY(prospects::add(env.ctx, p, {name, tel, {}, {}, {}, {}}).ok);
}

} // namespace

class ProspectsTest : public QObject {
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void addNeedsAName();
    void notesGoToThePickedProspectOnly();
    void notePadKeepsTheText();
};

// Four prospects: one the day before at 09:00, and three today at 09:00, 10:00 and 12:00. The
// window runs from midnight to end, and matches come newest first.
void ProspectsTest::search_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<QStringList>("found");
    // 138 matches 李四 by phone and 138王 by name; yesterday's entry, which also starts with 138,
    // falls outside the window.
    QTest::newRow("phone prefix") << u"138"_s << QTime(23, 0) << QStringList{u"138王"_s, u"李四"_s};
    QTest::newRow("name prefix") << u"王"_s << QTime(23, 0) << QStringList{u"王五"_s};
    QTest::newRow("empty lists the period") << u""_s << QTime(23, 0) << QStringList{u"王五"_s, u"138王"_s, u"李四"_s};
    // Entered after the end of the period: not found.
    QTest::newRow("end before entry") << u""_s << QTime(11, 0) << QStringList{u"138王"_s, u"李四"_s};
    QTest::newRow("percent is literal") << u"%"_s << QTime(23, 0) << QStringList{};
}

void ProspectsTest::search()
{
    QFETCH(QString, condition);
    QFETCH(QTime, end);
    QFETCH(QStringList, found);
    test::TestEnv env;
    const QDate day(2026, 12, 13);
    addAt(env, u"旧客户"_s, u"13800000000"_s, QDateTime(day.addDays(-1), QTime(9, 0)));
    addAt(env, u"李四"_s, u"13812345678"_s, QDateTime(day, QTime(9, 0)));
    addAt(env, u"138王"_s, u"0571"_s, QDateTime(day, QTime(10, 0)));
    addAt(env, u"王五"_s, u"13900000000"_s, QDateTime(day, QTime(12, 0)));
    QCOMPARE(names(env.db(), prospects::searchQuery(condition, QDateTime(day, QTime(0, 0)), QDateTime(day, end))),
             found);
    // The opening list holds everything, newest first.
    QCOMPARE(names(env.db(), prospects::allQuery()).size(), 4);
    QCOMPARE(names(env.db(), prospects::allQuery()).first(), u"王五"_s);
}

void ProspectsTest::addNeedsAName()
{
    test::TestEnv env;
    test::ScriptedPrompter p;
    // An empty name is refused with a warning icon, and focus goes to nameField; no row is
    // written.
    const Outcome out = prospects::add(env.ctx, p, {{}, u"138"_s, {}, {}, {}, {}});
    QVERIFY(!out.ok);
    QCOMPARE(out.focus, prospects::nameField());
    QCOMPARE(p.texts(), QStringList{u"姓名不能为空"_s});
    QCOMPARE(p.entries.first().icon, Icon::Warning);
    QCOMPARE(scalar(env.db(), u"SELECT count(*) FROM yxb"_s).toInt(), 0);

    QVERIFY(prospects::add(env.ctx, p, {u"赵六"_s, u"138"_s, u"杭州"_s, u"男"_s, u"z@x.cn"_s, u"要大码"_s}).ok);
    QCOMPARE(p.lastText(), u"新增信息操作成功."_s);
    QSqlQuery row = exec(env.db(), u"SELECT xname, xtel, xadd, xb, yx, xbz, xdate FROM yxb"_s);
    QVERIFY(row.next());
    QCOMPARE(row.value(2).toString(), u"杭州"_s);
    QCOMPARE(row.value(5).toString(), u"要大码"_s);
    // xdate is stored as text. The 10:00:00 comes from TestEnv's default clock, which this slot
    // never sets.
    QCOMPARE(row.value(6).toString(), u"2026-12-13 10:00:00"_s);
}

void ProspectsTest::notesGoToThePickedProspectOnly()
{
    test::TestEnv env;
    addAt(env, u"甲"_s, u"1"_s, env.clock->now());
    addAt(env, u"乙"_s, u"2"_s, env.clock->now());
    const int second = scalar(env.db(), u"SELECT id FROM yxb WHERE xname='乙'"_s).toInt();
    test::ScriptedPrompter p;
    // With the name empty nothing is saved and nothing said.
    QVERIFY(!prospects::updateNotes(env.ctx, p, second, u""_s, u"x"_s).ok);
    QVERIFY(p.entries.isEmpty());
    // No row picked: nothing is updated, and the operator is told.
    QVERIFY(!prospects::updateNotes(env.ctx, p, 0, u"乙"_s, u"x"_s).ok);
    QCOMPARE(scalar(env.db(), u"SELECT count(*) FROM yxb WHERE xbz='x'"_s).toInt(), 0);
    QCOMPARE(p.entries.size(), 1);
    p.clear();
    QVERIFY(prospects::updateNotes(env.ctx, p, second, u"乙"_s, u"回访"_s).ok);
    QCOMPARE(p.texts(), QStringList{u"信息更新成功."_s});
    // Only the row with the given id gets the note; 甲 is left untouched.
    QCOMPARE(names(env.db(), {u"SELECT xname FROM yxb WHERE xbz='回访'"_s, {}}), QStringList{u"乙"_s});
}

void ProspectsTest::notePadKeepsTheText()
{
    test::TestEnv env;
    // bxt is emptied first, so load on no row returns an empty string.
    exec(env.db(), u"DELETE FROM bxt"_s);
    QCOMPARE(notepad::load(env.db()), QString());
    notepad::save(env.db(), u"周一进货"_s);
    notepad::save(env.db(), u"周一进货\n周三盘点"_s);
    QCOMPARE(notepad::load(env.db()), u"周一进货\n周三盘点"_s);
    // Saving again replaces the text in place rather than adding a row.
    QCOMPARE(scalar(env.db(), u"SELECT count(*) FROM bxt"_s).toInt(), 1);
}

QTEST_GUILESS_MAIN(ProspectsTest)
#include "test_prospects.moc"
