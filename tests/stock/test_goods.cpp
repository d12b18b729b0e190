/*
 * Tests the goods:: functions behind the goods dialog and list. The cases cover pick lists, the
 * order of the add and modify checks, the stored row and its OpLog entry, failures that must undo
 * their work, code look-ups, the filter statement and deletion. Each test builds a fresh TestEnv,
 * seeds rows through goods_fixture.h and passes a ScriptedPrompter that records messages and
 * answers questions. validGoods gives a record that passes every check, and blank breaks chosen
 * fields by name. A data row can therefore list several faults, and the expected message shows
 * which check runs first. failOn installs write failures through test::failWrites, optionally only
 * under a condition on the new row.
 */
#include "fixtures/failing_writes.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"
#include "goods_fixture.h"
#include "stock/goods_editor.h"
#include "stock/goods_list.h"
#include "stock/goods_values.h"

#include <QSqlQuery>

using namespace hy;
using namespace Qt::StringLiterals;
using test::ScriptedPrompter;
using test::TestEnv;

namespace {

// A goods record that passes every check of the dialog.
GoodsRecord validGoods()
{
    // Starts from goods::addDefaults and then sets every field the checks look at.
    GoodsRecord g = goods::addDefaults();
    g.name = QStringLiteral("衬衫");
    g.code = QStringLiteral("C001");
    g.category = QStringLiteral("上衣");
    g.unit = QStringLiteral("件");
    g.colour = QStringLiteral("白色");
    g.size = QStringLiteral("XL");
    g.brand = QStringLiteral("雅戈尔");
    g.buyPrice = 50.5;
    g.sellPrice = 99.9;
    g.quantity = 3;
    // The flag from goods::stockCounted is expected back in the jrkc column.
    g.stockFlag = goods::stockCounted();
    g.remark = QStringLiteral("春款");
    return g;
}

// Each name either empties a field (the name becomes two spaces, to test trimming) or sets a value
// that fails a later check: an unknown category or the taken code OLD1. An unknown name aborts the
// run, so a typo in a data row cannot pass silently.
void blank(GoodsRecord &g, const QStringList &fields)
{
    for (const QString &f : fields) {
        if (f == QLatin1String("name"))
            g.name = QStringLiteral("  ");
        else if (f == QLatin1String("code"))
            g.code.clear();
        else if (f == QLatin1String("category"))
            g.category.clear();
        else if (f == QLatin1String("brand"))
            g.brand.clear();
        else if (f == QLatin1String("unit"))
            g.unit.clear();
        else if (f == QLatin1String("newCategory"))
            g.category = QStringLiteral("新类别");
        else if (f == QLatin1String("takenCode"))
            g.code = QStringLiteral("OLD1");
        else
            qFatal("unknown field");
    }
}

struct OpLogRow {
    int purview;
    QString result;
    QString description;
};

QList<OpLogRow> opLog(const QSqlDatabase &db)
{
    QList<OpLogRow> out;
    QSqlQuery q = exec(db, QStringLiteral("SELECT PurviewID, Result, Description FROM OpLog ORDER BY ID"));
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

// Collects jm codes and sorts them, so filter tests compare sets without depending on the
// statement's row order.
QStringList codes(const QSqlDatabase &db, const QueryTableModel::Query &st)
{
    QStringList out;
    QSqlQuery q = exec(db, st.sql, st.binds);
    while (q.next())
        out << q.value(QStringLiteral("jm")).toString();
    out.sort();
    return out;
}

// Writes of `fault` ({table, operation, condition}) fail.
void failOn(const QSqlDatabase &db, const QStringList &fault)
{
    // The error text is fixed. A third element, when present, limits the failure to rows matching
    // that SQL condition; for example, NEW.Result='成功' fails only success log rows.
    test::failWrites(db, fault.value(0), fault.value(1), QStringLiteral("disk full"), fault.value(2));
}

} // namespace

class GoodsTest : public QObject {
    Q_OBJECT
private slots:
    void pickListsNewestFirstWithFixedEntries();
    void addChecks_data();
    void addChecks();
    void addWritesRowAndLog();
    void addCreatesTypedCategory();
    void addFailure_data();
    void addFailure();
    void modifyChecks_data();
    void modifyChecks();
    void modifyKeepsCodeOfOtherGoods();
    void modifyFailure_data();
    void modifyFailure();
    void orphanedGoodsStayReachable();
    void codeOnEnter();
    void filters_data();
    void filters();
    void filterChoiceFirstEntryMeansAll();
    void deleteAsksAndLogs();
    void emptyTables();
};

void GoodsTest::pickListsNewestFirstWithFixedEntries()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    test::addListEntries(db, QStringLiteral("dw"), QStringLiteral("dwmc"),
                         {QStringLiteral("件"), QStringLiteral("条")});
    test::addListEntries(db, QStringLiteral("ysset"), QStringLiteral("ysname"),
                         {QStringLiteral("红"), QStringLiteral("白")});
    test::addListEntries(db, QStringLiteral("cmset"), QStringLiteral("cmname"),
                         {QStringLiteral("M"), QStringLiteral("L")});
    test::addListEntries(db, QStringLiteral("ppset"), QStringLiteral("ppname"),
                         {QStringLiteral("甲"), QStringLiteral("乙")});
    test::addCategoryRow(db, QStringLiteral("上衣"));
    test::addCategoryRow(db, QStringLiteral("裤子"));

    const GoodsPickLists lists = goods::loadPickLists(db);
    // Units, categories and brands come newest first. Colours and sizes start with their fixed
    // "any" entry and then list newest first.
    QCOMPARE(lists.units, (QStringList{QStringLiteral("条"), QStringLiteral("件")}));
    QCOMPARE(lists.categories, (QStringList{QStringLiteral("裤子"), QStringLiteral("上衣")}));
    QCOMPARE(lists.colours, (QStringList{QStringLiteral("不关心颜色"), QStringLiteral("白"), QStringLiteral("红")}));
    QCOMPARE(lists.sizes, (QStringList{QStringLiteral("不关心尺码"), QStringLiteral("L"), QStringLiteral("M")}));
    QCOMPARE(lists.brands, (QStringList{QStringLiteral("乙"), QStringLiteral("甲")}));
}

void GoodsTest::addChecks_data()
{
    QTest::addColumn<QStringList>("broken");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("categoryCreated");

    // Every row breaks several fields, and the expected message and focus belong to the first
    // check that fails. Across the rows this gives the order: name, code, category, brand, unit,
    // then whether the code is taken.
    QTest::newRow("name first") << QStringList{u"name"_s, u"code"_s, u"category"_s, u"unit"_s} << u"请输入名称"_s
                                << u"name"_s << false;
    QTest::newRow("code") << QStringList{u"code"_s, u"category"_s} << u"请输入编号"_s << u"code"_s << false;
    QTest::newRow("category") << QStringList{u"category"_s, u"brand"_s} << u"请先添加分类."_s << u"category"_s << false;
    // An unknown category is inserted into cplb before the brand check fails, and the refusal does
    // not undo it, so cplb ends with two rows.
    QTest::newRow("brand after creating category")
        << QStringList{u"newCategory"_s, u"brand"_s, u"unit"_s} << u"请先添加品牌信息."_s << u"brand"_s << true;
    QTest::newRow("unit") << QStringList{u"unit"_s, u"takenCode"_s} << u"请先添加单位."_s << u"unit"_s << false;
    QTest::newRow("code taken") << QStringList{u"takenCode"_s} << u"商品编号不能重复."_s << u"code"_s << false;
}

void GoodsTest::addChecks()
{
    QFETCH(QStringList, broken);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(bool, categoryCreated);

    TestEnv env;
    const QSqlDatabase db = env.db();
    const int lbid = test::addCategoryRow(db, QStringLiteral("上衣"));
    // OLD1 is seeded so that takenCode collides with it.
    test::addGoodsRow(db, {QStringLiteral("OLD1"), QStringLiteral("旧衬衫"), lbid});

    GoodsRecord g = validGoods();
    blank(g, broken);
    ScriptedPrompter p;
    const Outcome out = goods::add(env.ctx, p, g);

    QVERIFY(!out.ok);
    QCOMPARE(out.focus, focus);
    QCOMPARE(p.entries.size(), 1);
    QCOMPARE(p.entries[0].text, message);
    QCOMPARE(p.entries[0].caption, QStringLiteral("系统提示"));
    QCOMPARE(p.entries[0].icon, Icon::Information);
    // A refusal leaves spinfo with only the seeded row and writes no log.
    QCOMPARE(test::countRows(db, QStringLiteral("spinfo")), 1);
    QCOMPARE(test::countRows(db, QStringLiteral("OpLog")), 0);
    QCOMPARE(test::countRows(db, QStringLiteral("cplb")), categoryCreated ? 2 : 1);
}

void GoodsTest::addWritesRowAndLog()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    const int lbid = test::addCategoryRow(db, QStringLiteral("上衣"));

    GoodsRecord g = validGoods();
    // Quotes, percent signs and underscores in the name and code check that values are bound and
    // matched literally.
    g.name = QStringLiteral("O'Neil 50%_款");
    g.code = QStringLiteral("A'1%_");
    g.exchange = true;
    g.points = 120;
    ScriptedPrompter p;
    QVERIFY(goods::add(env.ctx, p, g).ok);
    QCOMPARE(p.texts(), QStringList{QStringLiteral("新增商品完成.")});

    QSqlQuery q =
        exec(db, QStringLiteral("SELECT lbid,spmc,jm,dw,jj,sj,bz,kc,jrkc,jy,dhsp,dhjf,spys,spcc,sppp FROM spinfo"));
    QVERIFY(q.next());
    // Values are compared as strings in SELECT order. Exchange true is expected as the allow text
    // in dhsp, with 120 points in dhjf.
    const QVariantList expected{lbid,          g.name,    g.code,    u"件"_s, 50.5,      99.9,    u"春款"_s,  3.0,
                                u"库存商品"_s, u"上架"_s, u"允许"_s, 120.0,   u"白色"_s, u"XL"_s, u"雅戈尔"_s};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(q.value(i).toString(), expected[i].toString());
    QVERIFY(!q.next());

    const QList<OpLogRow> log = opLog(db);
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].purview, 4001);
    QCOMPARE(log[0].result, QStringLiteral("成功"));
    QCOMPARE(log[0].description, QStringLiteral("新增成功.名称[O'Neil 50%_款]"));

    // The quoted code is found again as it was typed, and only that.
    QVERIFY(goods::codeTaken(db, QStringLiteral("A'1%_")));
    // A code that shares only the part before % and _ is not found, so those characters are not
    // wildcards.
    QVERIFY(!goods::codeTaken(db, QStringLiteral("A'1xy")));
}

void GoodsTest::addCreatesTypedCategory()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    test::addCategoryRow(db, QStringLiteral("上衣"));
    GoodsRecord g = validGoods();
    g.category = QStringLiteral("围巾");
    g.exchange = false;
    g.points = 7;
    ScriptedPrompter p;
    QVERIFY(goods::add(env.ctx, p, g).ok);

    QSqlQuery q = exec(db, QStringLiteral("SELECT cplb.jm, cplb.lbbz, spinfo.dhsp, spinfo.dhjf FROM spinfo"
                                          " JOIN cplb ON cplb.id=spinfo.lbid WHERE cplb.cpname='围巾'"));
    QVERIFY(q.next());
    // A category created on the fly gets an empty code, not NULL.
    QCOMPARE(q.value(0).toString(), QString());
    QVERIFY(!q.value(0).isNull());
    // Exchange false stores the refusal text in dhsp.
    QCOMPARE(q.value(2).toString(), QStringLiteral("不允许"));
    QCOMPARE(q.value(3).toDouble(), 7.0); // the points box keeps its value when unticked
}

void GoodsTest::addFailure_data()
{
    QTest::addColumn<QStringList>("fault");
    QTest::newRow("insert fails") << QStringList{u"spinfo"_s, u"INSERT"_s};
    // The failure is limited to success rows, so the failure row can still be logged, which the
    // checks below require.
    QTest::newRow("log fails") << QStringList{u"OpLog"_s, u"INSERT"_s, u"NEW.Result='成功'"_s};
}

void GoodsTest::addFailure()
{
    QFETCH(QStringList, fault);
    TestEnv env;
    const QSqlDatabase db = env.db();
    test::addCategoryRow(db, QStringLiteral("上衣"));
    failOn(db, fault);

    ScriptedPrompter p;
    const Outcome out = goods::add(env.ctx, p, validGoods());
    QVERIFY(!out.ok);
    QCOMPARE(p.entries.size(), 1);
    QCOMPARE(p.entries[0].text, QStringLiteral("新增消费项目失败."));
    QCOMPARE(p.entries[0].caption, QStringLiteral("系统提示"));
    QCOMPARE(p.entries[0].icon, Icon::Error);
    // The goods insert is undone, yet exactly one failure row naming the goods is logged.
    QCOMPARE(test::countRows(db, QStringLiteral("spinfo")), 0);
    const QList<OpLogRow> log = opLog(db);
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].purview, 4001);
    QCOMPARE(log[0].result, QStringLiteral("失败"));
    QCOMPARE(log[0].description, QStringLiteral("新增商品失败.产品名称[衬衫]"));
    QSqlDatabase conn = db;
    // Starting a transaction on a copy of the handle succeeds only if no transaction is open.
    QVERIFY(conn.transaction()); // no transaction was left open
    conn.rollback();
}

void GoodsTest::modifyChecks_data()
{
    QTest::addColumn<QStringList>("broken");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // On modify, the category is checked before the name. The focus is empty, and an unknown
    // category is refused rather than created, so cplb keeps one row.
    QTest::newRow("unknown category first") << QStringList{u"newCategory"_s, u"name"_s} << u"请先添分类"_s << QString();
    QTest::newRow("no category") << QStringList{u"category"_s, u"name"_s} << u"请先添分类"_s << QString();
    QTest::newRow("name") << QStringList{u"name"_s, u"code"_s} << u"请输入名称"_s << u"name"_s;
    QTest::newRow("code") << QStringList{u"code"_s, u"unit"_s} << u"请输入编号"_s << u"code"_s;
    QTest::newRow("unit") << QStringList{u"unit"_s} << u"请先添加单位."_s << u"unit"_s;
}

void GoodsTest::modifyChecks()
{
    QFETCH(QStringList, broken);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    TestEnv env;
    const QSqlDatabase db = env.db();
    const int lbid = test::addCategoryRow(db, QStringLiteral("上衣"));
    const int id = test::addGoodsRow(db, {QStringLiteral("C001"), QStringLiteral("衬衫"), lbid});

    GoodsRecord g = *goods::load(db, id);
    blank(g, broken);
    ScriptedPrompter p;
    const Outcome out = goods::modify(env.ctx, p, id, g);
    QVERIFY(!out.ok);
    QCOMPARE(out.focus, focus);
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(p.entries[0].icon, Icon::Information);
    // No category was created and no log written by a refused modify.
    QCOMPARE(test::countRows(db, QStringLiteral("cplb")), 1);
    QCOMPARE(test::countRows(db, QStringLiteral("OpLog")), 0);
}

void GoodsTest::modifyKeepsCodeOfOtherGoods()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    const int lbid = test::addCategoryRow(db, QStringLiteral("上衣"));
    const int other = test::addCategoryRow(db, QStringLiteral("裤子"));
    test::addGoodsRow(db, {QStringLiteral("C001"), QStringLiteral("衬衫"), lbid});
    // The empty braces set colour, size, brand and status to empty strings, not to GoodsRow's
    // defaults, so the row can reach quantity. The value -2.5 checks that a negative stock loads
    // and is kept.
    const int id = test::addGoodsRow(db, {QStringLiteral("K001"), QStringLiteral("西裤"), lbid, {}, {}, {}, {}, -2.5});

    GoodsRecord g = *goods::load(db, id);
    QCOMPARE(g.quantity, -2.5);
    g.code = QStringLiteral("C001"); // another goods row has it: accepted
    g.brand.clear();                 // not checked when modifying
    g.category = QStringLiteral("裤子");
    // goods::offSale is expected to be stored in jy as the off-sale text.
    g.status = goods::offSale();
    ScriptedPrompter p;
    QVERIFY(goods::modify(env.ctx, p, id, g).ok);
    QCOMPARE(p.texts(), QStringList{QStringLiteral("修改商品完成.")});

    QSqlQuery q = exec(db, QStringLiteral("SELECT jm, lbid, jy, kc, sppp FROM spinfo WHERE id=:id"), {{u":id"_s, id}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("C001"));
    QCOMPARE(q.value(1).toInt(), other);
    QCOMPARE(q.value(2).toString(), QStringLiteral("下架"));
    // The stock quantity is left untouched by modify.
    QCOMPARE(q.value(3).toDouble(), -2.5);
    QCOMPARE(q.value(4).toString(), QString());
    const QList<OpLogRow> log = opLog(db);
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].purview, 4001);
    QCOMPARE(log[0].description, QStringLiteral("修改成功.名称[西裤]"));
}

void GoodsTest::modifyFailure_data()
{
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<bool>("deleteFirst");
    QTest::newRow("update fails") << QStringList{u"spinfo"_s, u"UPDATE"_s} << false;
    QTest::newRow("log fails") << QStringList{u"OpLog"_s, u"INSERT"_s, u"NEW.Result='成功'"_s} << false;
    // The empty fault installs no failure; the row is deleted instead, so the update matches
    // nothing.
    QTest::newRow("goods gone meanwhile") << QStringList() << true;
}

void GoodsTest::modifyFailure()
{
    QFETCH(QStringList, fault);
    QFETCH(bool, deleteFirst);
    TestEnv env;
    const QSqlDatabase db = env.db();
    const int lbid = test::addCategoryRow(db, QStringLiteral("上衣"));
    const int id = test::addGoodsRow(db, {QStringLiteral("C001"), QStringLiteral("衬衫"), lbid});
    GoodsRecord g = *goods::load(db, id);
    g.name = QStringLiteral("新衬衫");
    if (!fault.isEmpty())
        failOn(db, fault);
    if (deleteFirst)
        exec(db, QStringLiteral("DELETE FROM spinfo"));

    ScriptedPrompter p;
    QVERIFY(!goods::modify(env.ctx, p, id, g).ok);
    QCOMPARE(p.texts(), QStringList{QStringLiteral("修改商品失败.")});
    QCOMPARE(p.entries[0].icon, Icon::Error);
    // The new name was not stored in any row.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM spinfo WHERE spmc='新衬衫'")).toInt(), 0);
    const QList<OpLogRow> log = opLog(db);
    // Every failure case writes exactly one failure row, naming the new name.
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].result, QStringLiteral("失败"));
    QCOMPARE(log[0].description, QStringLiteral("修改商品失败.名称[新衬衫]"));
}

void GoodsTest::orphanedGoodsStayReachable()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    const int gone = test::addCategoryRow(db, QStringLiteral("旧类"));
    const int kept = test::addCategoryRow(db, QStringLiteral("上衣"));
    const int orphan = test::addGoodsRow(db, {QStringLiteral("O1"), QStringLiteral("孤儿"), gone});
    test::addGoodsRow(db, {QStringLiteral("K1"), QStringLiteral("衬衫"), kept});
    // Deleting the category leaves O1 pointing at an id that no longer exists.
    exec(db, QStringLiteral("DELETE FROM cplb WHERE id=:id"), {{u":id"_s, gone}});

    // The plain list still shows the orphan, but a category filter leaves it out.
    QCOMPARE(codes(db, goods::listStatement()), (QStringList{u"K1"_s, u"O1"_s}));
    GoodsFilter byCategory;
    byCategory.category = QStringLiteral("上衣");
    QCOMPARE(codes(db, goods::filteredStatement(byCategory)), QStringList{u"K1"_s});

    std::optional<GoodsRecord> g = goods::load(db, orphan);
    QVERIFY(g);
    QCOMPARE(g->name, QStringLiteral("孤儿"));
    // An orphan loads with an empty category, so a modify is refused until a category is chosen.
    QCOMPARE(g->category, QString());
    QCOMPARE(g->code, QStringLiteral("O1"));

    ScriptedPrompter p;
    QVERIFY(!goods::modify(env.ctx, p, orphan, *g).ok);
    QCOMPARE(p.texts(), QStringList{QStringLiteral("请先添分类")});
    g->category = QStringLiteral("上衣");
    QVERIFY(goods::modify(env.ctx, p, orphan, *g).ok);
    QCOMPARE(scalar(db, QStringLiteral("SELECT lbid FROM spinfo WHERE id=:id"), {{u":id"_s, orphan}}).toInt(), kept);

    p.answers = {true};
    // With every category deleted, the orphan can still be removed, so remove does not depend on
    // the category.
    exec(db, QStringLiteral("DELETE FROM cplb"));
    QVERIFY(goods::remove(env.ctx, p, orphan, g->name));
    QCOMPARE(codes(db, goods::listStatement()), QStringList{u"K1"_s});
}

void GoodsTest::codeOnEnter()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    // Category id 1 is used even though no category row exists; only the code matters here.
    test::addGoodsRow(db, {QStringLiteral("X'1"), QStringLiteral("衬衫"), 1});
    ScriptedPrompter p;
    QVERIFY(goods::warnIfCodeTaken(db, p, QStringLiteral("X'1")));
    QCOMPARE(p.texts(), QStringList{QStringLiteral("编号重复")});
    QCOMPARE(p.entries[0].icon, Icon::Error);
    p.clear();
    // The look-up is exact and case-sensitive: _ is not a wildcard, and x'1 differs by case.
    // p.clear() was called, so no new message was recorded.
    QVERIFY(!goods::warnIfCodeTaken(db, p, QStringLiteral("X_1")));
    QVERIFY(!goods::warnIfCodeTaken(db, p, QStringLiteral("x'1")));
    QVERIFY(p.entries.isEmpty());
}

void GoodsTest::filters_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");

    // With no condition, all five rows are returned.
    QTest::newRow("no condition") << QString() << QString()
                                  << QStringList{u"A1"_s, u"A10"_s, u"B2"_s, u"C3"_s, u"D4"_s};
    QTest::newRow("code exact") << u"code"_s << u"A1"_s << QStringList{u"A1"_s};
    // D4' is not found, because the quote is part of the value being searched for.
    QTest::newRow("code with quote") << u"code"_s << u"D4'"_s << QStringList{};
    // Names match exactly: 50% finds B2 but not A10, whose name only starts with 50%.
    QTest::newRow("name 50% exact") << u"name"_s << u"50%"_s << QStringList{u"B2"_s};
    QTest::newRow("name with underscore") << u"name"_s << u"T_恤"_s << QStringList{u"C3"_s};
    QTest::newRow("name wildcard is text") << u"name"_s << u"%"_s << QStringList{};
    QTest::newRow("category") << u"category"_s << u"裤子"_s << QStringList{u"C3"_s, u"D4"_s};
    QTest::newRow("status") << u"status"_s << u"下架"_s << QStringList{u"D4"_s};
    // The "any" colour matches only rows that store that text. A1 gets it from GoodsRow's default,
    // and B2, which is red, is left out.
    QTest::newRow("colour any") << u"colour"_s << u"不关心颜色"_s << QStringList{u"A1"_s, u"A10"_s, u"C3"_s, u"D4"_s};
    QTest::newRow("colour") << u"colour"_s << u"红"_s << QStringList{u"B2"_s};
    // A1 has the default size text and D4 sets it explicitly; the others are XL.
    QTest::newRow("size any exact") << u"size"_s << u"不关心尺码"_s << QStringList{u"A1"_s, u"D4"_s};
    QTest::newRow("size") << u"size"_s << u"XL"_s << QStringList{u"A10"_s, u"B2"_s, u"C3"_s};
    QTest::newRow("brand") << u"brand"_s << u"乙"_s << QStringList{u"C3"_s};
}

void GoodsTest::filters()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);

    TestEnv env;
    const QSqlDatabase db = env.db();
    const int tops = test::addCategoryRow(db, QStringLiteral("上衣"));
    const int trousers = test::addCategoryRow(db, QStringLiteral("裤子"));
    const QString any = QStringLiteral("不关心颜色");
    test::GoodsRow a1{u"A1"_s, u"衬衫"_s, tops};
    test::GoodsRow a10{u"A10"_s, u"50%以上"_s, tops, any, u"XL"_s};
    test::GoodsRow b2{u"B2"_s, u"50%"_s, tops, u"红"_s, u"XL"_s};
    test::GoodsRow c3{u"C3"_s, u"T_恤"_s, trousers, any, u"XL"_s, u"乙"_s};
    test::GoodsRow d4{u"D4"_s, u"TA恤"_s, trousers, any, u"不关心尺码"_s, u"雅戈尔"_s, u"下架"_s};
    for (const auto &row : {a1, a10, b2, c3, d4})
        test::addGoodsRow(db, row);

    GoodsFilter f;
    // Maps the field name to a member of GoodsFilter. An empty or unknown name leaves the filter
    // with no condition.
    QString *slot = field == QLatin1String("code")       ? &f.code
                    : field == QLatin1String("name")     ? &f.name
                    : field == QLatin1String("category") ? &f.category
                    : field == QLatin1String("status")   ? &f.status
                    : field == QLatin1String("colour")   ? &f.colour
                    : field == QLatin1String("size")     ? &f.size
                    : field == QLatin1String("brand")    ? &f.brand
                                                         : nullptr;
    if (slot)
        *slot = value;
    QCOMPARE(codes(db, goods::filteredStatement(f)), expected);
}

void GoodsTest::filterChoiceFirstEntryMeansAll()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    test::addCategoryRow(db, QStringLiteral("上衣"));
    test::addListEntries(db, QStringLiteral("ysset"), QStringLiteral("ysname"), {QStringLiteral("红")});
    test::addListEntries(db, QStringLiteral("cmset"), QStringLiteral("cmname"), {QStringLiteral("XL")});
    test::addListEntries(db, QStringLiteral("ppset"), QStringLiteral("ppname"), {QStringLiteral("甲")});
    const GoodsFilterLists lists = goods::loadFilterLists(db);
    // Index 0 of each list is an "all" entry placed before the stored values.
    QCOMPARE(lists.categories, (QStringList{u"所有分类"_s, u"上衣"_s}));
    QCOMPARE(lists.statuses, (QStringList{u"全部"_s, u"上架"_s, u"下架"_s}));
    QCOMPARE(lists.colours, (QStringList{u"所有颜色"_s, u"不关心颜色"_s, u"红"_s}));
    QCOMPARE(lists.brands, (QStringList{u"所有品牌"_s, u"甲"_s}));
    QCOMPARE(lists.sizes, (QStringList{u"所有尺码"_s, u"不关心尺码"_s, u"XL"_s}));

    const GoodsFilter all = goods::filterFromChoice(lists, {});
    // A default choice maps to an empty filter, and its statement has no binds.
    QCOMPARE(goods::filteredStatement(all).binds.size(), 0);

    // The choices index into the lists: category 1, status 2, and 1 for colour, brand and size,
    // where 0 would mean all. An empty name string sets no name condition.
    const GoodsFilter some = goods::filterFromChoice(lists, {u"A1"_s, QString(), 1, 2, 1, 1, 1});
    QCOMPARE(some.code, u"A1"_s);
    QCOMPARE(some.category, u"上衣"_s);
    QCOMPARE(some.status, u"下架"_s);
    QCOMPARE(some.colour, u"不关心颜色"_s);
    QCOMPARE(some.brand, u"甲"_s);
    QCOMPARE(some.size, u"不关心尺码"_s);
}

void GoodsTest::deleteAsksAndLogs()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    const int id = test::addGoodsRow(db, {QStringLiteral("C001"), QStringLiteral("衬衫"), 1});

    ScriptedPrompter p;
    // A false answer refuses the delete. The question must be asked with No as its default answer.
    p.answers = {false};
    QVERIFY(!goods::remove(env.ctx, p, id, QStringLiteral("衬衫")));
    QCOMPARE(p.entries.size(), 1);
    QCOMPARE(p.entries[0].text, QStringLiteral("是否删除<衬衫>?"));
    QCOMPARE(p.entries[0].caption, QStringLiteral("系统提示"));
    QVERIFY(p.entries[0].question);
    QVERIFY(p.entries[0].defaultNo);
    QCOMPARE(test::countRows(db, QStringLiteral("spinfo")), 1);
    QCOMPARE(test::countRows(db, QStringLiteral("OpLog")), 0);

    p.answers = {true};
    // On a true answer the row is deleted and one success row is logged under purview 4001.
    QVERIFY(goods::remove(env.ctx, p, id, QStringLiteral("衬衫")));
    QCOMPARE(test::countRows(db, QStringLiteral("spinfo")), 0);
    const QList<OpLogRow> log = opLog(db);
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].purview, 4001);
    QCOMPARE(log[0].result, QStringLiteral("成功"));
    QCOMPARE(log[0].description, QStringLiteral("删除成功.名称[衬衫]"));
}

void GoodsTest::emptyTables()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    const GoodsPickLists lists = goods::loadPickLists(db);
    // With empty tables, only colours and sizes keep their fixed entry.
    QVERIFY(lists.units.isEmpty() && lists.categories.isEmpty() && lists.brands.isEmpty());
    QCOMPARE(lists.colours, QStringList{u"不关心颜色"_s});
    QCOMPARE(lists.sizes, QStringList{u"不关心尺码"_s});
    // A missing id yields an empty optional, and the list is empty.
    QVERIFY(!goods::load(db, 1));
    QCOMPARE(codes(db, goods::listStatement()), QStringList());

    // Empty unit and brand lists: the dialog saves with empty texts.
    GoodsRecord g = validGoods();
    g.unit.clear();
    ScriptedPrompter p;
    QCOMPARE(goods::add(env.ctx, p, g).focus, u"unit"_s);
    g.brand.clear();
    // With both unit and brand empty, the brand is refused first, because the brand check comes
    // before the unit check.
    QCOMPARE(goods::add(env.ctx, p, g).focus, u"brand"_s);
    QCOMPARE(p.texts(), (QStringList{u"请先添加单位."_s, u"请先添加品牌信息."_s}));
}

QTEST_GUILESS_MAIN(GoodsTest)
#include "test_goods.moc"
