/*
 * Tests the category functions in categories:: against a fresh database. The cases cover refusals
 * of empty or duplicate names, a successful add or modify with its OpLog line, undoing work when a
 * write fails, the prefix search and deletion. Each call gets a ScriptedPrompter that records
 * every message and supplies yes/no answers, so tests check the text and caption shown as well as
 * the rows left in cplb and OpLog. The list and search SQL are checked by their results: names
 * runs the statement that categories:: builds.
 */
#include "fixtures/failing_writes.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"
#include "goods_fixture.h"
#include "stock/category_editor.h"

#include <QSqlQuery>

using namespace hy;
using namespace Qt::StringLiterals;
using test::ScriptedPrompter;
using test::TestEnv;

namespace {

// Runs a QueryTableModel::Query with its binds and collects cpname in the order the statement
// returns rows.
QStringList names(const QSqlDatabase &db, const QueryTableModel::Query &st)
{
    QStringList out;
    QSqlQuery q = exec(db, st.sql, st.binds);
    while (q.next())
        out << q.value(QStringLiteral("cpname")).toString();
    return out;
}

// Joins purview id, result and description with single spaces, so a whole log row compares as one
// string.
QStringList logLines(const QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q = exec(db, QStringLiteral("SELECT PurviewID, Result, Description FROM OpLog ORDER BY ID"));
    while (q.next())
        out << q.value(0).toString() + u' ' + q.value(1).toString() + u' ' + q.value(2).toString();
    return out;
}

} // namespace

class CategoriesTest : public QObject {
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void addStoresAndLogs();
    void modifyAllowsExistingName();
    void failures_data();
    void failures();
    void prefixSearch_data();
    void prefixSearch();
    void deleteKeepsGoods();
};

void CategoriesTest::refusals_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");

    // A single space counts as empty, so names are trimmed before the check. The duplicate case
    // uses a different caption from the empty case.
    QTest::newRow("add empty") << false << u" "_s << u"请输入分类名称。"_s << u"提示"_s;
    QTest::newRow("add existing") << false << u"上衣"_s << u"分类名称已经存在"_s << u"系统提示"_s;
    QTest::newRow("modify empty") << true << QString() << u"请输入分类名称。"_s << u"提示"_s;
}

void CategoriesTest::refusals()
{
    QFETCH(bool, modify);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, caption);

    TestEnv env;
    const QSqlDatabase db = env.db();
    const int id = test::addCategoryRow(db, QStringLiteral("上衣"));
    ScriptedPrompter p;
    // The record id is -1; modify takes the target id as a separate argument.
    const CategoryRecord c{-1, name, QStringLiteral("备注")};
    const Outcome out = modify ? categories::modify(env.ctx, p, id, c) : categories::add(env.ctx, p, c);
    QVERIFY(!out.ok);
    QCOMPARE(out.focus, u"name"_s);
    QCOMPARE(p.entries.size(), 1);
    QCOMPARE(p.entries[0].text, message);
    QCOMPARE(p.entries[0].caption, caption);
    // The list still holds only the seeded category and no log row exists, so a refusal changes
    // nothing.
    QCOMPARE(names(db, categories::listStatement()), QStringList{u"上衣"_s});
    QCOMPARE(test::countRows(db, QStringLiteral("OpLog")), 0);
}

void CategoriesTest::addStoresAndLogs()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    ScriptedPrompter p;
    // The quote and percent sign check that an unusual name is stored exactly as typed.
    QVERIFY(categories::add(env.ctx, p, {-1, u"童装'50%"_s, u"备注"_s}).ok);
    QCOMPARE(p.texts(), QStringList{u"增加分类完成。"_s});
    QSqlQuery q = exec(db, QStringLiteral("SELECT id, jm, cpname, lbbz FROM cplb"));
    QVERIFY(q.next());
    // The code column is set to a non-NULL value on add.
    QVERIFY(!q.value(1).isNull());
    QCOMPARE(q.value(2).toString(), u"童装'50%"_s);
    const std::optional<CategoryRecord> loaded = categories::load(db, q.value(0).toInt());
    QVERIFY(loaded);
    QCOMPARE(loaded->remark, u"备注"_s);
    // An unknown id yields an empty optional.
    QVERIFY(!categories::load(db, 999));
    QCOMPARE(logLines(db), QStringList{u"4000 成功 增加分类成功.项目分类名称[童装'50%]"_s});
}

void CategoriesTest::modifyAllowsExistingName()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    test::addCategoryRow(db, QStringLiteral("上衣"));
    const int id = test::addCategoryRow(db, QStringLiteral("裤子"));
    ScriptedPrompter p;
    // Renaming to an existing name is accepted on modify, which leaves two rows with the same
    // name.
    QVERIFY(categories::modify(env.ctx, p, id, {id, u"上衣"_s, u"改"_s}).ok);
    QCOMPARE(p.texts(), QStringList{u"修改分类完成。"_s});
    QCOMPARE(names(db, categories::listStatement()), (QStringList{u"上衣"_s, u"上衣"_s}));
    QCOMPARE(logLines(db), QStringList{u"4000 成功 修改分类成功.名称[上衣]"_s});
}

void CategoriesTest::failures_data()
{
    QTest::addColumn<bool>("modify");
    // The table whose writes fail and how ("gone": its row deleted meanwhile).
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<QString>("message");

    // A failing log insert must also undo the category write, since the checks below find no new
    // row.
    const QStringList logFails{u"OpLog"_s, u"INSERT"_s};
    QTest::newRow("add insert") << false << QStringList{u"cplb"_s, u"INSERT"_s} << u"增加分类操作失败。"_s;
    QTest::newRow("add log") << false << logFails << u"增加分类操作失败。"_s;
    QTest::newRow("modify update") << true << QStringList{u"cplb"_s, u"UPDATE"_s} << u"修改分类操作失败。"_s;
    QTest::newRow("modify log") << true << logFails << u"修改分类操作失败。"_s;
    // For "gone", the row is deleted first, so modify updates nothing and must report a failure.
    QTest::newRow("modify gone") << true << QStringList{u"cplb"_s, u"gone"_s} << u"修改分类操作失败。"_s;
}

void CategoriesTest::failures()
{
    QFETCH(bool, modify);
    QFETCH(QStringList, fault);
    QFETCH(QString, message);

    TestEnv env;
    const QSqlDatabase db = env.db();
    const int id = test::addCategoryRow(db, QStringLiteral("上衣"));
    // value() yields an empty string for an index past the end, so a row with fewer elements still
    // reaches one of the two branches.
    if (fault.value(1) == u"gone"_s)
        exec(db, u"DELETE FROM cplb"_s);
    else
        test::failWrites(db, fault.value(0), fault.value(1));
    ScriptedPrompter p;
    const CategoryRecord c{id, u"新名"_s, QString()};
    QVERIFY(!(modify ? categories::modify(env.ctx, p, id, c) : categories::add(env.ctx, p, c)).ok);
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(p.entries[0].icon, Icon::Error);
    // A search for the new name's prefix finds nothing, so neither add nor modify left the new
    // name behind.
    QCOMPARE(names(db, categories::searchStatement(u"新"_s)), QStringList());
    // Unlike goods, a failed category write leaves no log row at all.
    QCOMPARE(test::countRows(db, QStringLiteral("OpLog")), 0);
}

void CategoriesTest::prefixSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");

    // An empty prefix returns all seven rows, in insertion order.
    QTest::newRow("empty finds all") << QString() << QStringList{u"男装"_s,  u"男装_新"_s, u"男装X新"_s, u"50%折"_s,
                                                                 u"500件"_s, u"女'装"_s,   u"旧类"_s};
    QTest::newRow("prefix") << u"男"_s << QStringList{u"男装"_s, u"男装_新"_s, u"男装X新"_s};
    // _ and % are matched literally, so 男装X新 and 500件 must not match.
    QTest::newRow("underscore is text") << u"男装_"_s << QStringList{u"男装_新"_s};
    QTest::newRow("percent is text") << u"50%"_s << QStringList{u"50%折"_s};
    QTest::newRow("quote") << u"女'"_s << QStringList{u"女'装"_s};
    // Only prefixes match; text in the middle of a name does not.
    QTest::newRow("not a prefix") << u"装"_s << QStringList();
    // 旧类 has a NULL code and remark, yet the search still finds it.
    QTest::newRow("code never set") << u"旧"_s << QStringList{u"旧类"_s};
}

void CategoriesTest::prefixSearch()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);

    TestEnv env;
    const QSqlDatabase db = env.db();
    for (const QString &n : {u"男装"_s, u"男装_新"_s, u"男装X新"_s, u"50%折"_s, u"500件"_s, u"女'装"_s})
        test::addCategoryRow(db, n);
    exec(db, QStringLiteral("INSERT INTO cplb(cpname) VALUES('旧类')")); // code and remark NULL
    QCOMPARE(names(db, categories::searchStatement(typed)), expected);
}

void CategoriesTest::deleteKeepsGoods()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    const int id = test::addCategoryRow(db, QStringLiteral("上衣"));
    test::addGoodsRow(db, {u"C1"_s, u"衬衫"_s, id});
    ScriptedPrompter p;
    // The first answer refuses, so the row stays. The second answer confirms the delete.
    p.answers = {false, true};
    QVERIFY(!categories::remove(env.ctx, p, id, u"上衣"_s));
    QCOMPARE(test::countRows(db, QStringLiteral("cplb")), 1);
    QVERIFY(categories::remove(env.ctx, p, id, u"上衣"_s));
    QCOMPARE(p.entries[0].text, u"是否要删除分类<上衣>?"_s);
    QCOMPARE(p.entries[0].caption, u"提示"_s);
    QCOMPARE(test::countRows(db, QStringLiteral("cplb")), 0);
    // The goods row that points at the category survives, and the delete writes no log row.
    QCOMPARE(test::countRows(db, QStringLiteral("spinfo")), 1);
    QCOMPARE(test::countRows(db, QStringLiteral("OpLog")), 0);
}

QTEST_GUILESS_MAIN(CategoriesTest)
#include "test_categories.moc"
