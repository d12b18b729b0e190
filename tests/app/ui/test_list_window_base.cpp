/*
 * Exercises TfrmkyBase, the shared list window, through a small subclass that lists an items table
 * with a label column and a summed money column. Each test builds a fresh database through
 * TestEnv, fills it with createItems and checks one behaviour of the window. These are the toolbar
 * actions a list key shows, fixed row heights, header clicks that toggle sorting and a footer
 * totalled over the whole result. The last two cover maximising into the context's work area and
 * exporting to a file that is handed to the desktop opener.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "app/database.h"
#include "app/ui/desktop_files.h"
#include "app/ui/grid_footer.h"
#include "app/ui/list_window_base.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>

using namespace hy;

namespace
{

// Ids run from 1 to rows, and row 2 gets a three-line name for the row height test. Amounts cycle
// as (id % 3) * 10 + 0.25, so ids 1, 2 and 3 give 10.25, 20.25 and 0.25.
void createItems(const QSqlDatabase &db, int rows)
{
    exec(db, QStringLiteral("CREATE TABLE items (id INTEGER, name TEXT, amount REAL)"));
    for (int i = 1; i <= rows; ++i)
        exec(db, QStringLiteral("INSERT INTO items VALUES(:id,:n,:a)"),
             {{QStringLiteral(":id"), i},
              {QStringLiteral(":n"), i == 2 ? QStringLiteral("两行\n第二行\n第三行") : QStringLiteral("物品%1").arg(i)},
              {QStringLiteral(":a"), (i % 3) * 10 + 0.25}});
}

class ItemList : public TfrmkyBase
{
public:
    ItemList(AppContext &ctx, const QString &key) : TfrmkyBase(ctx)
    {
        setListKey(key);
        // With a batch of four, a result of six or nine rows is not read in full at once;
        // footerShowsWholeResult relies on that.
        model()->setFetchBatch(4);
        model()->setColumns({
            {.field = QStringLiteral("name"),
             .title = QStringLiteral("名称"),
             .footer = FooterKind::Label,
             .footerText = QStringLiteral("合计")},
            {.field = QStringLiteral("amount"),
             .title = QStringLiteral("金额"),
             .format = CellFormat::Money,
             .footer = FooterKind::Sum},
        });
        // The statement orders by id, which is the order reload() returns to after a header sort.
        model()->setQuery(ctx.db(), QStringLiteral("SELECT * FROM items ORDER BY id"));
    }
};

// Reads the id of each model row in display order, so sort results can be compared as plain lists.
QList<int> ids(const TfrmkyBase &w)
{
    QList<int> out;
    for (int r = 0; r < w.model()->rowCount(); ++r)
        out << w.model()->value(r, QStringLiteral("id")).toInt();
    return out;
}

void clickTitle(QTableView *grid, int column)
{
    QHeaderView *h = grid->horizontalHeader();
    // Aims at the middle of the section in the header viewport's coordinates, which is what
    // sectionViewportPosition returns.
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class ListWindowBaseTest : public QObject
{
    Q_OBJECT
private slots:
    void buttonRule_data();
    void buttonRule();
    void rowHeightsStayFixed();
    void titleClicksAlternateSort();
    void footerShowsWholeResult();
    void maximisedFillsWorkArea();
    void exportButtonWritesList();
};

void ListWindowBaseTest::buttonRule_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("addText");
    // visible: add, modify, delete, export, print; then delete enabled (a
    // hidden action counts as disabled)
    QTest::addColumn<QList<bool>>("state");
    // Add, modify, delete and print are visible, export is hidden, and delete is enabled.
    const QList<bool> plain{true, true, true, false, true, true};
    QTest::newRow("member list") << QStringLiteral("KYZLGL") << QStringLiteral("会员资料信息表")
                                 << QStringLiteral("开户") << plain;
    QTest::newRow("card summary") << QStringLiteral("CXVIPFXX") << QStringLiteral("VIP卡信息表")
                                  << QStringLiteral("新增") << QList<bool>{false, false, false, true, true, false};
    QTest::newRow("goods") << QStringLiteral("XFXMGL") << QStringLiteral("消费项目信息") << QStringLiteral("新增")
                           << plain;
    QTest::newRow("card types") << QStringLiteral("XFKLXGL") << QStringLiteral("卡类型信息") << QStringLiteral("新增")
                                << plain;
    QTest::newRow("operators") << QStringLiteral("XTCZYGL") << QStringLiteral("操作员信息表") << QStringLiteral("新增")
                               << plain;
    QTest::newRow("operation log") << QStringLiteral("CXCZLOGGL") << QStringLiteral("操作员日志-览表")
                                   << QStringLiteral("新增") << QList<bool>{false, false, true, false, true, false};
    QTest::newRow("no key") << QString() << QString() << QStringLiteral("新增") << plain;
}

void ListWindowBaseTest::buttonRule()
{
    QFETCH(QString, key);
    QFETCH(QString, title);
    QFETCH(QString, addText);
    QFETCH(QList<bool>, state);
    test::TestEnv env;
    createItems(env.db(), 1);
    ItemList w(env.ctx, key);
    w.show();
    // printTitle is static and depends only on the list key; an empty key gives an empty title.
    QCOMPARE(TfrmkyBase::printTitle(key), title);
    QCOMPARE(w.actAdd()->text(), addText);
    const QList<bool> got{w.actAdd()->isVisible(),    w.actModify()->isVisible(), w.actDelete()->isVisible(),
                          w.actExport()->isVisible(), w.actPrint()->isVisible(),  w.actDelete()->isEnabled()};
    QCOMPARE(got, state);
    QCOMPARE(w.actReturn()->text(), QStringLiteral("返回"));
    // The window offers a maximise button but no minimise button.
    QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowMaximizeButtonHint);
}

void ListWindowBaseTest::rowHeightsStayFixed()
{
    test::TestEnv env;
    createItems(env.db(), 6);
    ItemList w(env.ctx, QString());
    w.show();
    QTableView *grid = w.grid();
    QCOMPARE(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    const int height = grid->rowHeight(0);
    // Row 1 holds item 2, whose name has three lines, yet it keeps the height of a one-line row.
    QCOMPARE(grid->rowHeight(1), height); // the row with three lines of text
    // The bound shows that the fixed height stays well below what three lines of text would need.
    QVERIFY(height < 3 * grid->fontMetrics().height());
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
}

void ListWindowBaseTest::titleClicksAlternateSort()
{
    test::TestEnv env;
    createItems(env.db(), 6);
    ItemList w(env.ctx, QString());
    w.setSortable(true);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QHeaderView *h = w.grid()->horizontalHeader();
    // amounts: 1 -> 10.25, 2 -> 20.25, 3 -> 0.25, 4 -> 10.25, 5 -> 20.25, 6 -> 0.25
    clickTitle(w.grid(), 1);
    QCOMPARE(h->sortIndicatorSection(), 1);
    QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
    // Sorting is ascending by amount, and equal amounts keep their id order: 3 before 6, 1 before
    // 4, 2 before 5.
    QCOMPARE(ids(w), (QList<int>{3, 6, 1, 4, 2, 5}));
    clickTitle(w.grid(), 1);
    QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
    // Descending order puts 20.25 first, but ties still keep their id order instead of being
    // reversed.
    QCOMPARE(ids(w), (QList<int>{2, 5, 1, 4, 3, 6}));
    clickTitle(w.grid(), 0);
    QCOMPARE(h->sortIndicatorSection(), 0);
    // Clicking a different column starts that column in ascending order.
    QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
    // Running the statement again shows its own order and clears the marker.
    QVERIFY(w.reload());
    QCOMPARE(h->sortIndicatorSection(), -1);
    QCOMPARE(w.model()->value(0, QStringLiteral("id")).toInt(), 1);
}

void ListWindowBaseTest::footerShowsWholeResult()
{
    test::TestEnv env;
    createItems(env.db(), 9);
    ItemList w(env.ctx, QString());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.footer()->isVisible());
    QCOMPARE(w.footer()->text(0), QStringLiteral("合计"));
    // The total is 3 × (10.25 + 20.25 + 0.25) = 92.25, the amounts of ids 1 to 9.
    QCOMPARE(w.footer()->text(1), QStringLiteral("92.25")); // all nine rows, though fewer are read
    // The footer's sections follow the grid's column widths, including after a later resize.
    QCOMPARE(w.footer()->sectionSize(0), w.grid()->columnWidth(0));
    w.grid()->setColumnWidth(0, 222);
    QCOMPARE(w.footer()->sectionSize(0), 222);
}

void ListWindowBaseTest::maximisedFillsWorkArea()
{
    test::TestEnv env;
    createItems(env.db(), 1);
    // The work area gives the left edge, top edge and height, and the maximised frame runs from
    // that left edge to the screen's right edge.
    env.ctx.workArea = WorkArea{100, 80, 400};
    ItemList w(env.ctx, QString());
    w.resize(300, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect screen = w.screen()->geometry();
    const QRect normal = w.frameGeometry();
    // Centred when not maximised (the toolbar may settle a few pixels later).
    QVERIFY((normal.center() - w.screen()->availableGeometry().center()).manhattanLength() <= 8);

    w.showMaximized();
    // QTRY polls because the state change reaches the window asynchronously.
    QTRY_VERIFY(w.isListMaximised());
    // The frame takes the work area: it starts at (100, 80), is 400 pixels high and reaches the
    // right edge of the screen.
    QCOMPARE(w.frameGeometry(), QRect(100, 80, screen.width() - 100, 400));
    // Maximising again brings the window back.
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    QTRY_VERIFY(!w.isListMaximised());
    // Restoring brings the frame back to the size it had before maximising.
    QCOMPARE(w.frameGeometry().size(), normal.size());
    // With a screen width of 1280 and a left edge of 120, the width is 1280 − 120 = 1160.
    QCOMPARE(TfrmkyBase::maximisedGeometry(WorkArea{120, 90, 500}, 1280), QRect(120, 90, 1160, 500));
}

void ListWindowBaseTest::exportButtonWritesList()
{
    test::TestEnv env;
    createItems(env.db(), 3);
    QStringList opened;
    // Replacing the desktop opener records the exported path instead of opening it. The opener is
    // reset to empty right after the export so later code is not affected.
    setDesktopFileOpener([&](const QString &p) { opened << p; });
    test::ScriptedPrompter prompter;
    prompter.answers = {true}; // the export question
    // CXVIPFXX is the key whose buttonRule row shows the export action.
    ItemList w(env.ctx, QStringLiteral("CXVIPFXX"));
    w.setPrompter(&prompter);
    w.show();
    w.actExport()->trigger();
    setDesktopFileOpener({});
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("确认要导出数据吗？")});
    // The export lands at vip.xls as resolved by the context's path().
    QCOMPARE(opened, QStringList{env.ctx.path(QStringLiteral("vip.xls"))});
    QVERIFY(QFile::exists(opened.value(0)));
}

QTEST_MAIN(ListWindowBaseTest)
#include "test_list_window_base.moc"
