/*
 * Checks the stock-take window Tfrmxf_sppd through its grid model, and the receipt and return
 * windows Tfrmxf_jh and Tfrmxf_th built on the movement functions. Edits go through
 * StockTakeGridModel::setData, which writes straight to spinfo, and the tests read the database
 * back to see what was stored. Receipt and return lines are created with movement::saveLine before
 * the windows open, so each window's pending list starts from those rows. goodsValue reads one
 * spinfo column, and columnOf maps a field to its grid column.
 */
#include "../goods_fixture.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"
#include "stock/stock_movements.h"
#include "stock/ui/stock_movement_window.h"
#include "stock/ui/stock_take_grid_model.h"
#include "stock/ui/stock_take_window.h"
#include "widgets/grid_footer.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace hy;
using test::ScriptedPrompter;
using test::TestEnv;

namespace {

// column is pasted into the SQL text, so only fixed column names are passed.
double goodsValue(const QSqlDatabase &db, int id, const char *column)
{
    return scalar(db, QStringLiteral("SELECT %1 FROM spinfo WHERE id=:id").arg(QString::fromLatin1(column)),
                  {{QStringLiteral(":id"), id}})
        .toDouble();
}

// Walks the model's column list; -1 means the field is not shown.
int columnOf(const QueryTableModel *m, const QString &field)
{
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->columns()[static_cast<size_t>(c)].field == field)
            return c;
    return -1;
}

} // namespace

class TestStockWindows : public QObject {
    Q_OBJECT
private slots:
    void countsAreWrittenBackAsTyped();
    void aCountBeingTypedIsSavedBeforeConfirming();
    void receiptsCancelKeepsReturnLines();
    void returnsAddTakesTheFirstGoodsFound();
};

void TestStockWindows::countsAreWrittenBackAsTyped()
{
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    const int a = test::addGoodsRow(db, {.code = QStringLiteral("A"), .quantity = 5});
    test::addGoodsRow(db, {.code = QStringLiteral("B"), .quantity = 7});
    Tfrmxf_sppd w(env.ctx);
    w.setPrompter(&p);
    w.show();
    // Before counting starts, the grid has no rows.
    QVERIFY(!w.model()->hasRows());
    w.startCounting();
    QCOMPARE(w.model()->rowCount(), 2);
    StockTakeGridModel *grid = w.gridModel();
    const int count = columnOf(w.model(), QStringLiteral("pds"));
    const int stock = columnOf(w.model(), QStringLiteral("kc"));
    const int remark = columnOf(w.model(), QStringLiteral("bz"));
    // Only the count and the remark take typing.
    QVERIFY(grid->flags(grid->index(0, count)) & Qt::ItemIsEditable);
    QVERIFY(grid->flags(grid->index(0, remark)) & Qt::ItemIsEditable);
    QVERIFY(!(grid->flags(grid->index(0, stock)) & Qt::ItemIsEditable));
    // setData on the stock column is refused and returns false.
    QVERIFY(!grid->setData(grid->index(0, stock), 1.0));

    // Row order is not fixed, so the row holding A is found by its id.
    const int row = w.model()->value(0, QStringLiteral("id")).toInt() == a ? 0 : 1;
    // Typing 3 against a stock of 5 stores pds 3 and yks -2 in spinfo and in the model row at
    // once.
    QVERIFY(grid->setData(grid->index(row, count), 3.0));
    QCOMPARE(goodsValue(db, a, "pds"), 3.0);
    QCOMPARE(goodsValue(db, a, "yks"), -2.0);
    QCOMPARE(w.model()->value(row, QStringLiteral("yks")).toDouble(), -2.0);
    // The footer sum arrives later than the edit, so QTRY waits for -2.00 to appear.
    QTRY_COMPARE(w.footer()->text(columnOf(w.model(), QStringLiteral("yks"))), QStringLiteral("-2.00"));
    // A counted row gets a background colour in its cells.
    QVERIFY(grid->data(grid->index(row, 0), Qt::BackgroundRole).isValid());
    // Writing the remark leaves the saved count alone.
    QVERIFY(grid->setData(grid->index(row, remark), QStringLiteral("破损")));
    QCOMPARE(goodsValue(db, a, "pds"), 3.0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT bz FROM spinfo WHERE id=:id"), {{QStringLiteral(":id"), a}}).toString(),
             QStringLiteral("破损"));
    // Valid counts raise no prompt.
    QVERIFY(p.texts().isEmpty());
}

void TestStockWindows::aCountBeingTypedIsSavedBeforeConfirming()
{
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    const int a = test::addGoodsRow(db, {.code = QStringLiteral("A"), .quantity = 5});
    Tfrmxf_sppd w(env.ctx);
    w.setPrompter(&p);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.startCounting();
    const QModelIndex cell = w.gridModel()->index(0, columnOf(w.model(), QStringLiteral("pds")));
    w.grid()->setCurrentIndex(cell);
    // Opens the spin box editor and types 4 without committing it, as a user in mid-edit would.
    w.grid()->edit(cell);
    auto *editor = w.grid()->viewport()->findChild<QDoubleSpinBox *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("4"));
    p.answers = {true};
    // confirmCounting commits the open editor before asking, so the take uses 4: stock becomes 4
    // and the snapshot difference is 4 - 5 = -1.
    w.confirmCounting();
    QCOMPARE(p.entries.first().text, QStringLiteral("确认要进行盘库吗?"));
    QCOMPARE(goodsValue(db, a, "kc"), 4.0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT yks FROM pdmx")).toDouble(), -1.0);
}

void TestStockWindows::receiptsCancelKeepsReturnLines()
{
    TestEnv env;
    ScriptedPrompter p;
    const QSqlDatabase db = env.db();
    const int a = test::addGoodsRow(db, {.code = QStringLiteral("A"), .quantity = 5});
    for (auto kind : {movement::Kind::Receipt, movement::Kind::Return}) {
        // A receipt of 2 and a return of -1 on the same goods, each saved as a new pending line.
        movement::LineInput in{kind, movement::LineMode::NewLine, *movement::loadNewLine(db, a), false};
        in.line.quantity = kind == movement::Kind::Receipt ? 2 : -1;
        QVERIFY(movement::saveLine(env.ctx, p, in));
    }
    {
        Tfrmxf_jh w(env.ctx);
        w.setPrompter(&p);
        // The receipts window lists only the receipt line, and footer column 3 sums its quantity.
        QCOMPARE(w.pendingModel()->rowCount(), 1);
        QCOMPARE(w.pendingModel()->value(0, QStringLiteral("sl")).toDouble(), 2.0);
        QCOMPARE(w.pendingFooter()->text(3), QStringLiteral("2.00"));
        // Cancelling receipts inside this scope must not touch the return line, which the returns
        // window still shows below.
        w.cancelLines();
    }
    Tfrmxf_th returns(env.ctx);
    QCOMPARE(returns.pendingModel()->rowCount(), 1);
    QCOMPARE(returns.pendingModel()->value(0, QStringLiteral("sl")).toDouble(), -1.0);
}

void TestStockWindows::returnsAddTakesTheFirstGoodsFound()
{
    TestEnv env;
    const QSqlDatabase db = env.db();
    test::addGoodsRow(db, {.code = QStringLiteral("A1"), .quantity = 5});
    const int b = test::addGoodsRow(db, {.code = QStringLiteral("B1"), .quantity = 5});
    Tfrmxf_th w(env.ctx);
    QList<int> opened;
    // Records goods ids for new lines only and always cancels, so nothing is saved.
    w.setDialogOpener([&](movement::LineMode mode, int id) {
        if (mode == movement::LineMode::NewLine)
            opened << id;
        return int(QDialog::Rejected);
    });
    QTest::keyClicks(w.searchEdit(), QStringLiteral("B"));
    // With B typed, adding takes the first goods the search finds, B1, and keeps the search text.
    w.addLine();
    QCOMPARE(opened, QList<int>{b});
    QCOMPARE(w.searchEdit()->text(), QStringLiteral("B"));
    // A double click takes the goods clicked and clears the search.
    emit w.goodsGrid()->doubleClicked(w.goodsModel()->index(0, 0));
    // Row 0 of the filtered goods grid is B1, so the same id is recorded again, and the search is
    // then emptied.
    QCOMPARE(opened, (QList<int>{b, b}));
    QVERIFY(w.searchEdit()->text().isEmpty());
}

QTEST_MAIN(TestStockWindows)
#include "test_stock_windows.moc"
