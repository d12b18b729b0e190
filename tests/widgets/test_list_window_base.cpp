/*
 * Checks TfrmkyBase, the list window other lists derive from, through ItemList, a subclass over an
 * items table. Its name column carries a label footer and its amount column a money-format sum.
 * The tests cover toolbar captions and visibility from ListWindowConfig, the callbacks given to
 * setEditing, fixed row heights, sorting by title clicks, footer sums, the maximised geometry
 * taken from the context's work area, and the export action. The model reads rows in batches of
 * four, so the helpers fetch all rows before reading ids.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "widgets/desktop_files.h"
#include "widgets/grid_footer.h"
#include "widgets/list_window_base.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>

using namespace hy;
using namespace Qt::StringLiterals;

// Registers the config type so QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(hy::ListWindowConfig)

namespace {

// Creates the items table and fills ids 1 to rows; row 2 gets three lines of text, and amounts
// follow (i % 3) * 10 + 0.25, so rows 1, 2, 3 hold 10.25, 20.25, 0.25.
void createItems(const QSqlDatabase &db, int rows)
{
    exec(db, QStringLiteral("CREATE TABLE items (id INTEGER, name TEXT, amount REAL)"));
    for (int i = 1; i <= rows; ++i)
        exec(db, QStringLiteral("INSERT INTO items VALUES(:id,:n,:a)"),
             {{QStringLiteral(":id"), i},
              {QStringLiteral(":n"), i == 2 ? QStringLiteral("两行\n第二行\n第三行") : QStringLiteral("物品%1").arg(i)},
              {QStringLiteral(":a"), (i % 3) * 10 + 0.25}});
}

class ItemList : public TfrmkyBase {
public:
    explicit ItemList(AppContext &ctx, const ListWindowConfig &config = {}) : TfrmkyBase(ctx, nullptr, config)
    {
        // A batch of 4 keeps the model from reading a larger table at once.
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
        // The ORDER BY id of this statement is the order a reload restores.
        model()->setQuery(ctx.db(), QStringLiteral("SELECT * FROM items ORDER BY id"));
    }
};

// Every id of the list, in its order (the list reads in batches).
QList<int> ids(const TfrmkyBase &w)
{
    // Without this, only the rows fetched so far would be counted.
    w.model()->fetchAll();
    QList<int> out;
    for (int r = 0; r < w.model()->rowCount(); ++r)
        out << w.model()->value(r, QStringLiteral("id")).toInt();
    return out;
}

void clickTitle(QTableView *grid, int column)
{
    QHeaderView *h = grid->horizontalHeader();
    // Middle of the section, in viewport coordinates.
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class ListWindowBaseTest : public QObject {
    Q_OBJECT
private slots:
    void buttonRule_data();
    void buttonRule();
    void editingByKey();
    void rowHeightsStayFixed();
    void titleClicksAlternateSort();
    void footerShowsWholeResult();
    void maximisedFillsWorkArea();
    void exportButtonWritesList();
};

void ListWindowBaseTest::buttonRule_data()
{
    // Each data row gives a config, the six expected captions in action order, and six flags.
    QTest::addColumn<ListWindowConfig>("config");
    QTest::addColumn<QStringList>("captions"); // add, modify, delete, export, print, return
    // visible: add, modify, delete, export, print; then delete enabled (a
    // hidden action counts as disabled)
    QTest::addColumn<QList<bool>>("state");

    // The defaults hide export only.
    QTest::newRow("the base's own") << ListWindowConfig{}
                                    << QStringList{u"新增"_s, u"修改"_s, u"删除"_s, u"导出"_s, u"打印"_s, u"返回"_s}
                                    << QList<bool>{true, true, true, false, true, true};
    // editable() adds & shortcuts to every caption except print and shows export; print is then
    // hidden here.
    ListWindowConfig editable = ListWindowConfig::editable(u"消费项目信息"_s);
    editable.print.visible = false;
    QTest::newRow("editable, no print") << editable << QStringList{u"新增(&A)"_s, u"修改(&M)"_s, u"删除(&D)"_s,
                                                                   u"导出(&O)"_s, u"打印"_s,     u"返回(&R)"_s}
                                        << QList<bool>{true, true, true, true, false, true};
    ListWindowConfig members;
    members.printTitle = u"会员资料信息表"_s;
    members.add.caption = u"开户"_s;
    QTest::newRow("renamed add") << members
                                 << QStringList{u"开户"_s, u"修改"_s, u"删除"_s, u"导出"_s, u"打印"_s, u"返回"_s}
                                 << QList<bool>{true, true, true, false, true, true};
    // Hidden add and modify keep their default captions, and a disabled delete stays visible.
    ListWindowConfig readOnly;
    readOnly.printTitle = u"操作员日志-览表"_s;
    readOnly.add.visible = false;
    readOnly.modify.visible = false;
    readOnly.remove.enabled = false;
    QTest::newRow("read only, delete disabled")
        << readOnly << QStringList{u"新增"_s, u"修改"_s, u"删除"_s, u"导出"_s, u"打印"_s, u"返回"_s}
        << QList<bool>{false, false, true, false, true, false};
}

void ListWindowBaseTest::buttonRule()
{
    QFETCH(ListWindowConfig, config);
    QFETCH(QStringList, captions);
    QFETCH(QList<bool>, state);
    test::TestEnv env;
    createItems(env.db(), 1);
    ItemList w(env.ctx, config);
    w.show();
    QCOMPARE(w.printTitle(), config.printTitle);
    const QStringList gotCaptions{w.actAdd()->text(),    w.actModify()->text(), w.actDelete()->text(),
                                  w.actExport()->text(), w.actPrint()->text(),  w.actReturn()->text()};
    QCOMPARE(gotCaptions, captions);
    const QList<bool> got{w.actAdd()->isVisible(),    w.actModify()->isVisible(), w.actDelete()->isVisible(),
                          w.actExport()->isVisible(), w.actPrint()->isVisible(),  w.actDelete()->isEnabled()};
    QCOMPARE(got, state);
    // Every list window gets a maximise button but no minimise button.
    QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowMaximizeButtonHint);
}

void ListWindowBaseTest::editingByKey()
{
    test::TestEnv env;
    createItems(env.db(), 3);
    ItemList w(env.ctx);
    QStringList calls;
    bool changes = false;
    // Each callback returns changes, and the list is read again only when that is true.
    w.setEditing({.keyField = u"id"_s,
                  .add =
                      [&] {
                          calls << u"add"_s;
                          // The add inserts row 9 but returns false, so a row count still at 3
                          // shows no reload happened.
                          exec(env.db(), u"INSERT INTO items VALUES(9,'new',1)"_s);
                          return changes;
                      },
                  .modify =
                      [&](const QVariant &key) {
                          calls << u"modify "_s + key.toString();
                          return changes;
                      },
                  .remove =
                      [&](const QVariant &key) {
                          calls << u"delete "_s + key.toString();
                          return changes;
                      }});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.model()->rowCount(), 3);

    // Without a current row only adding runs; an unchanged list is not read again.
    w.grid()->setCurrentIndex(QModelIndex());
    w.actModify()->trigger();
    w.actDelete()->trigger();
    w.actAdd()->trigger();
    QCOMPARE(calls, QStringList{u"add"_s});
    QCOMPARE(w.model()->rowCount(), 3);

    changes = true;
    w.grid()->selectRow(1);
    // Modifying row 1, key 2, now returns true, so the list is reread and picks up row 9.
    w.actModify()->trigger();
    QCOMPARE(w.model()->rowCount(), 4); // read again
    w.grid()->selectRow(2);
    w.actDelete()->trigger();
    const QModelIndex cell = w.model()->index(0, 0);
    w.grid()->setCurrentIndex(cell);
    // A double click on a row acts as modify with that row's key.
    emit w.grid()->doubleClicked(cell);
    QCOMPARE(calls, (QStringList{u"add"_s, u"modify 2"_s, u"delete 3"_s, u"modify 1"_s}));
}

void ListWindowBaseTest::rowHeightsStayFixed()
{
    test::TestEnv env;
    createItems(env.db(), 6);
    ItemList w(env.ctx);
    w.show();
    QTableView *grid = w.grid();
    // Rows keep a fixed height, so row 2 with three lines is no taller than the others.
    QCOMPARE(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    const int height = grid->rowHeight(0);
    QCOMPARE(grid->rowHeight(1), height); // the row with three lines of text
    QVERIFY(height < 3 * grid->fontMetrics().height());
    // The grid is read-only and selects whole rows.
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
}

void ListWindowBaseTest::titleClicksAlternateSort()
{
    test::TestEnv env;
    createItems(env.db(), 6);
    ItemList w(env.ctx);
    w.setSortable(true);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QHeaderView *h = w.grid()->horizontalHeader();
    // amounts: 1 -> 10.25, 2 -> 20.25, 3 -> 0.25, 4 -> 10.25, 5 -> 20.25, 6 -> 0.25
    clickTitle(w.grid(), 1);
    QCOMPARE(h->sortIndicatorSection(), 1);
    QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
    // Ascending by amount gives 0.25 for 3 and 6, then 10.25 for 1 and 4, then 20.25 for 2 and 5;
    // equal amounts stay in id order.
    QCOMPARE(ids(w), (QList<int>{3, 6, 1, 4, 2, 5}));
    clickTitle(w.grid(), 1);
    QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
    // Descending reverses the amounts, but equal amounts still come in id order, so this is not
    // the ascending list reversed.
    QCOMPARE(ids(w), (QList<int>{2, 5, 1, 4, 3, 6}));
    clickTitle(w.grid(), 0);
    QCOMPARE(h->sortIndicatorSection(), 0);
    QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
    // Running the statement again shows its own order and clears the marker.
    QVERIFY(w.reload());
    QCOMPARE(h->sortIndicatorSection(), -1);
    QCOMPARE(w.model()->value(0, QStringLiteral("id")).toInt(), 1);
}

void ListWindowBaseTest::footerShowsWholeResult()
{
    test::TestEnv env;
    // Nine rows hold 10.25, 20.25 and 0.25 three times each: 3 * 30 + 9 * 0.25 = 92.25, though the
    // first batch of four holds only part of that.
    createItems(env.db(), 9);
    ItemList w(env.ctx);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.footer()->isVisible());
    // Footer cell 0 shows the label set for the name column.
    QCOMPARE(w.footer()->text(0), QStringLiteral("合计"));
    // All nine rows, though fewer are read; the sums come from another thread.
    QTRY_COMPARE(w.footer()->text(1), QStringLiteral("92.25"));
    QCOMPARE(w.footer()->sectionSize(0), w.grid()->columnWidth(0));
    // The footer follows column resizes of the grid.
    w.grid()->setColumnWidth(0, 222);
    QCOMPARE(w.footer()->sectionSize(0), 222);
}

void ListWindowBaseTest::maximisedFillsWorkArea()
{
    test::TestEnv env;
    createItems(env.db(), 1);
    // A work area with left 100, top 80 and height 400, as the geometry checks below bear out.
    env.ctx.workArea = WorkArea{100, 80, 400};
    ItemList w(env.ctx);
    w.resize(300, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect screen = w.screen()->geometry();
    const QRect normal = w.frameGeometry();
    // Centred when not maximised (the toolbar may settle a few pixels later).
    QVERIFY((normal.center() - w.screen()->availableGeometry().center()).manhattanLength() <= 8);

    // Maximising fills the work area: from x 100 to the screen's right edge, 400 high from y 80.
    w.showMaximized();
    QTRY_VERIFY(w.isListMaximised());
    QCOMPARE(w.frameGeometry(), QRect(100, 80, screen.width() - 100, 400));
    // Maximising again brings the window back.
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    QTRY_VERIFY(!w.isListMaximised());
    QCOMPARE(w.frameGeometry().size(), normal.size());
    // The same rule as a plain function: width 1280 - 120 = 1160, height 500 from the work area.
    QCOMPARE(TfrmkyBase::maximisedGeometry(WorkArea{120, 90, 500}, 1280), QRect(120, 90, 1160, 500));
}

void ListWindowBaseTest::exportButtonWritesList()
{
    test::TestEnv env;
    createItems(env.db(), 3);
    QStringList opened;
    // Captures the path instead of opening the exported file; it is reset to empty after the
    // export so later code does not call this test's lambda.
    setDesktopFileOpener([&](const QString &p) { opened << p; });
    test::ScriptedPrompter prompter;
    // Answers yes to the export question.
    prompter.answers = {true};
    ListWindowConfig config;
    // Export is hidden by default, so it is turned on here.
    config.exportList.visible = true;
    ItemList w(env.ctx, config);
    w.setPrompter(&prompter);
    w.show();
    w.actExport()->trigger();
    setDesktopFileOpener({});
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("确认要导出数据吗？")});
    // The list is written to vip.xls under the context's path.
    QCOMPARE(opened, QStringList{env.ctx.path(QStringLiteral("vip.xls"))});
    QVERIFY(QFile::exists(opened.value(0)));
}

QTEST_MAIN(ListWindowBaseTest)
#include "test_list_window_base.moc"
