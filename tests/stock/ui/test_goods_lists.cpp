#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"
#include "stock/ui/category_list_window.h"
#include "stock/ui/goods_list_window.h"
#include "../goods_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

using namespace hy;
using test::TestEnv;

namespace {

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
    for (size_t c = 0; c < cols.size(); ++c)
        if (cols[c].field == field)
            return static_cast<int>(c);
    return -1;
}

void clickTitle(TfrmkyBase &w, int column)
{
    QHeaderView *titles = w.grid()->horizontalHeader();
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
    auto opener = [&](const QString &, int) {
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
    goods.actModify()->trigger();
    goods.actDelete()->trigger();
    goods.actExport()->trigger();
    clickTitle(goods, 0);
    QCOMPARE(opened, 0);
    QCOMPARE(p.texts(), QStringList{u"没有可导出项。"_qs});
    QCOMPARE(goods.categoryBox()->currentText(), u"所有分类"_qs);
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
    categories.actAdd()->trigger();
    QCOMPARE(opened, 1);
    QCOMPARE(categories.model()->rowCount(), 0);
}

void GoodsListsTest::titlesSortExceptUnitAndRemark()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    const int lbid = test::addCategoryRow(db, u"上衣"_qs);
    test::addGoodsRow(db, {u"B"_qs, u"衬衫"_qs, lbid});
    test::addGoodsRow(db, {u"A"_qs, u"衬衫"_qs, lbid});
    test::addGoodsRow(db, {u"C"_qs, u"衬衫"_qs, lbid});
    exec(db, QStringLiteral("UPDATE spinfo SET dw=jm, bz=jm"));

    Tfrmxf_XFGL w(env.ctx);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(shownCodes(w), (QStringList{u"C"_qs, u"A"_qs, u"B"_qs}));
    clickTitle(w, columnOf(w, u"dw"_qs));
    clickTitle(w, columnOf(w, u"bz"_qs));
    QCOMPARE(shownCodes(w), (QStringList{u"C"_qs, u"A"_qs, u"B"_qs}));
    clickTitle(w, columnOf(w, u"jm"_qs));
    const QStringList once = shownCodes(w);
    clickTitle(w, columnOf(w, u"jm"_qs));
    const QStringList twice = shownCodes(w);
    QCOMPARE(once, (QStringList{u"A"_qs, u"B"_qs, u"C"_qs}));
    QCOMPARE(twice, (QStringList{u"C"_qs, u"B"_qs, u"A"_qs}));
}

void GoodsListsTest::filterBoxesAndEnter()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    const int lbid = test::addCategoryRow(db, u"上衣"_qs);
    test::addListEntries(db, u"cmset"_qs, u"cmname"_qs, {u"XL"_qs});
    test::addGoodsRow(db, {u"A"_qs, u"衬衫"_qs, lbid, u"不关心颜色"_qs, u"不关心尺码"_qs});
    test::addGoodsRow(db, {u"B"_qs, u"衬衫"_qs, lbid, u"不关心颜色"_qs, u"XL"_qs});
    test::addGoodsRow(db, {u"C"_qs, u"50%"_qs, 999, u"不关心颜色"_qs, u"XL"_qs});

    Tfrmxf_XFGL w(env.ctx);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.model()->rowCount(), 3); // C has no category any more and is still listed

    w.sizeBox()->setCurrentIndex(w.sizeBox()->findText(u"不关心尺码"_qs));
    w.query();
    QCOMPARE(shownCodes(w), QStringList{u"A"_qs});

    w.sizeBox()->setCurrentIndex(0);
    w.nameEdit()->setText(u"50%"_qs);
    w.nameEdit()->setFocus();
    QTest::keyClick(w.nameEdit(), Qt::Key_Return);
    QCOMPARE(shownCodes(w), QStringList{u"C"_qs});

    w.nameEdit()->clear();
    w.categoryBox()->setCurrentIndex(w.categoryBox()->findText(u"上衣"_qs));
    QTest::keyClick(w.codeEdit(), Qt::Key_Return);
    QCOMPARE(w.model()->rowCount(), 2);
}

QTEST_MAIN(GoodsListsTest)
#include "test_goods_lists.moc"
