/*
 * Checks the goods list window Tfrmxf_XFGL and the category list window Tfrmxf_ItemTypeGL: how
 * they behave on empty tables, which column titles sort, and how the filter boxes and Enter rerun
 * the query. Dialogs are replaced by an opener callback and prompts by a ScriptedPrompter, so the
 * tests count opened dialogs and read prompt texts. The helpers read codes from the window's
 * model, find a column by its field and click the middle of a header section.
 */
#include "../goods_fixture.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"
#include "stock/ui/category_list_window.h"
#include "stock/ui/goods_list_window.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

using namespace hy;
using namespace Qt::StringLiterals;
using test::TestEnv;

namespace {

// Reads the jm value of each row the model currently holds, in display order.
QStringList shownCodes(const TfrmkyBase &w)
{
    QStringList out;
    for (int r = 0; r < w.model()->rowCount(); ++r)
        out << w.model()->value(r, QStringLiteral("jm")).toString();
    return out;
}

int columnOf(const TfrmkyBase &w, const QString &field)
{
    const auto &cols = w.model()->columns();
    // Searches the model's column list, so the index is the column's position in the grid.
    for (size_t c = 0; c < cols.size(); ++c)
        if (cols[c].field == field)
            return static_cast<int>(c);
    return -1;
}

void clickTitle(TfrmkyBase &w, int column)
{
    QHeaderView *titles = w.grid()->horizontalHeader();
    // Clicks the horizontal centre of the section, in viewport coordinates, so a scrolled header
    // still gets the right section.
    const int x = titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2;
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(x, titles->height() / 2));
}

} // namespace

class GoodsListsTest : public QObject {
    Q_OBJECT
private slots:
    void emptyTables();
    void titlesSortExceptUnitAndRemark();
    void filterBoxesAndEnter();
};

void GoodsListsTest::emptyTables()
{
    TestEnv env;
    test::ScriptedPrompter p;
    int opened = 0;
    // Counts dialog openings and always cancels, so no edit goes through.
    auto opener = [&](EditMode, int) {
        ++opened;
        return int(QDialog::Rejected);
    };
    Tfrmxf_XFGL goods(env.ctx);
    goods.setPrompter(&p);
    goods.setDialogOpener(opener);
    goods.show();
    QVERIFY(QTest::qWaitForWindowExposed(&goods));
    QCOMPARE(goods.model()->rowCount(), 0);
    QVERIFY(!goods.actPrint()->isVisible());
    // With no rows, modify, delete, export and a title click must open no dialog; export shows one
    // prompt instead.
    goods.actModify()->trigger();
    goods.actDelete()->trigger();
    goods.actExport()->trigger();
    clickTitle(goods, 0);
    QCOMPARE(opened, 0);
    QCOMPARE(p.texts(), QStringList{u"没有可导出项。"_s});
    QCOMPARE(goods.categoryBox()->currentText(), u"所有分类"_s);
    // With no sizes seeded, the size box still holds two entries.
    QCOMPARE(goods.sizeBox()->count(), 2);

    Tfrmxf_ItemTypeGL categories(env.ctx);
    categories.setPrompter(&p);
    categories.setDialogOpener(opener);
    categories.show();
    QVERIFY(QTest::qWaitForWindowExposed(&categories));
    categories.actModify()->trigger();
    categories.actDelete()->trigger();
    categories.query();
    QCOMPARE(opened, 0);
    // Adding needs no current row, so it is the only action here that opens the dialog.
    categories.actAdd()->trigger();
    QCOMPARE(opened, 1);
    QCOMPARE(categories.model()->rowCount(), 0);
}

void GoodsListsTest::titlesSortExceptUnitAndRemark()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    const int lbid = test::addCategoryRow(db, u"上衣"_s);
    test::addGoodsRow(db, {u"B"_s, u"衬衫"_s, lbid});
    test::addGoodsRow(db, {u"A"_s, u"衬衫"_s, lbid});
    test::addGoodsRow(db, {u"C"_s, u"衬衫"_s, lbid});
    // dw and bz copy jm, so sorting on either would give A, B, C.
    exec(db, QStringLiteral("UPDATE spinfo SET dw=jm, bz=jm"));

    Tfrmxf_XFGL w(env.ctx);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The window's own order, C, A, B, is the reverse of insertion order.
    QCOMPARE(shownCodes(w), (QStringList{u"C"_s, u"A"_s, u"B"_s}));
    clickTitle(w, columnOf(w, u"dw"_s));
    clickTitle(w, columnOf(w, u"bz"_s));
    // Clicks on the dw and bz titles leave that order unchanged.
    QCOMPARE(shownCodes(w), (QStringList{u"C"_s, u"A"_s, u"B"_s}));
    clickTitle(w, columnOf(w, u"jm"_s));
    const QStringList once = shownCodes(w);
    // A second click on the same title switches to descending.
    clickTitle(w, columnOf(w, u"jm"_s));
    const QStringList twice = shownCodes(w);
    QCOMPARE(once, (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    QCOMPARE(twice, (QStringList{u"C"_s, u"B"_s, u"A"_s}));
}

void GoodsListsTest::filterBoxesAndEnter()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    const int lbid = test::addCategoryRow(db, u"上衣"_s);
    test::addListEntries(db, u"cmset"_s, u"cmname"_s, {u"XL"_s});
    // A has the size 不关心尺码 while B and C have XL; C's lbid 999 names no category.
    test::addGoodsRow(db, {u"A"_s, u"衬衫"_s, lbid, u"不关心颜色"_s, u"不关心尺码"_s});
    test::addGoodsRow(db, {u"B"_s, u"衬衫"_s, lbid, u"不关心颜色"_s, u"XL"_s});
    test::addGoodsRow(db, {u"C"_s, u"50%"_s, 999, u"不关心颜色"_s, u"XL"_s});

    Tfrmxf_XFGL w(env.ctx);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.model()->rowCount(), 3); // C has no category any more and is still listed

    // Choosing that size keeps only A after the query.
    w.sizeBox()->setCurrentIndex(w.sizeBox()->findText(u"不关心尺码"_s));
    w.query();
    QCOMPARE(shownCodes(w), QStringList{u"A"_s});

    // Index 0 of the size box drops the size filter, so the name alone decides the next result.
    w.sizeBox()->setCurrentIndex(0);
    w.nameEdit()->setText(u"50%"_s);
    w.nameEdit()->setFocus();
    // Enter in the name field runs the query without a separate call.
    QTest::keyClick(w.nameEdit(), Qt::Key_Return);
    QCOMPARE(shownCodes(w), QStringList{u"C"_s});

    w.nameEdit()->clear();
    w.categoryBox()->setCurrentIndex(w.categoryBox()->findText(u"上衣"_s));
    // Enter in the code field also queries; the 上衣 category drops C, whose category is gone,
    // leaving A and B.
    QTest::keyClick(w.codeEdit(), Qt::Key_Return);
    QCOMPARE(w.model()->rowCount(), 2);
}

QTEST_MAIN(GoodsListsTest)
#include "test_goods_lists.moc"
