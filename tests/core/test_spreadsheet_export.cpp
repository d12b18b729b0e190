#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"
#include "fixtures/xlsx_reader.h"

#include "core/database.h"
#include "core/spreadsheet_export.h"

#include <QDir>
#include <QFile>

using namespace hy;

namespace {

void createSales(const QSqlDatabase &db, int rows)
{
    exec(db, QStringLiteral("CREATE TABLE sales (id INTEGER, name TEXT, qty INTEGER, amount REAL, sold TEXT,"
                            " secret TEXT)"));
    for (int i = 1; i <= rows; ++i)
        exec(db, QStringLiteral("INSERT INTO sales VALUES(:id,:n,:q,:a,:s,'x')"),
             {{QStringLiteral(":id"), i},
              {QStringLiteral(":n"), i == 1 ? QStringLiteral("O'Neil & 张三 <VIP>") : QStringLiteral("会员%1").arg(i)},
              {QStringLiteral(":q"), i * 2},
              {QStringLiteral(":a"), i == 2 ? QVariant() : QVariant(i * 10.5)},
              {QStringLiteral(":s"), QStringLiteral("2026-12-%1 09:30:15").arg(i, 2, 10, QLatin1Char('0'))}});
}

std::vector<ColumnSpec> saleColumns()
{
    return {
        {.field = QStringLiteral("name"), .title = QStringLiteral("会员姓名")},
        {.field = QStringLiteral("qty"), .title = QStringLiteral("数量"), .format = CellFormat::Integer},
        {.field = QStringLiteral("amount"), .title = QStringLiteral("金额"), .format = CellFormat::Money},
        {.field = QStringLiteral("sold"), .title = QStringLiteral("消费时间"), .format = CellFormat::DateTime},
        {.field = QStringLiteral("sold"), .title = QStringLiteral("日期"), .format = CellFormat::Date},
        {.field = QStringLiteral("id"),
         .title = QStringLiteral("单双"),
         .compute = [](const QVariant &v) -> QVariant {
             return v.toInt() % 2 ? QStringLiteral("单") : QStringLiteral("双");
         }},
    };
}

struct Opened {
    QStringList paths;
    FileOpener opener()
    {
        return [this](const QString &p) { paths << p; };
    }
};

QStringList programFiles(const test::TestEnv &env)
{
    return QDir(env.ctx.programDir).entryList(QDir::Files);
}

} // namespace

class SpreadsheetExportTest : public QObject {
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void writesEveryRowAsTypedCells();
    void secondExportReplacesFile();
    void exportFollowsGridOrder();
    void unwritableFolderIsReported();
};

void SpreadsheetExportTest::refusals_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("asked");
    const QString all = QStringLiteral("SELECT * FROM sales");
    const QString none = QStringLiteral("SELECT * FROM sales WHERE id < 0");
    const QStringList empty{QStringLiteral("没有可导出项。")};
    QTest::newRow("list not open") << all << false << true << empty << false;
    QTest::newRow("no rows") << none << true << true << empty << false;
    QTest::newRow("answered No") << all << true << false << QStringList{QStringLiteral("确认要导出数据吗？")} << true;
}

void SpreadsheetExportTest::refusals()
{
    QFETCH(QString, sql);
    QFETCH(bool, select);
    QFETCH(bool, answer);
    QFETCH(QStringList, texts);
    QFETCH(bool, asked);
    test::TestEnv env;
    createSales(env.db(), 3);
    QueryTableModel m;
    m.setColumns(saleColumns());
    m.setQuery(env.db(), sql);
    if (select)
        m.select();
    test::ScriptedPrompter prompter;
    prompter.answers << answer;
    Opened opened;

    QVERIFY(!exportList(m, env.ctx, prompter, opened.opener()));
    QCOMPARE(prompter.texts(), texts);
    QCOMPARE(prompter.entries.first().caption, QStringLiteral("系统提示"));
    QCOMPARE(prompter.entries.first().question, asked);
    if (!asked)
        QCOMPARE(prompter.entries.first().icon, Icon::Information);
    QVERIFY(!QFile::exists(env.ctx.path(QStringLiteral("vip.xls"))));
    QVERIFY(opened.paths.isEmpty());
}

void SpreadsheetExportTest::writesEveryRowAsTypedCells()
{
    test::TestEnv env;
    createSales(env.db(), 3);
    QueryTableModel m;
    m.setFetchBatch(1); // rows not yet read are exported too
    m.setColumns(saleColumns());
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM sales ORDER BY id"));
    m.select();
    test::ScriptedPrompter prompter;
    prompter.answers = {true};
    Opened opened;

    QVERIFY(exportList(m, env.ctx, prompter, opened.opener()));
    const QString path = env.ctx.path(QStringLiteral("vip.xls"));
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("确认要导出数据吗？")});
    QCOMPARE(opened.paths, QStringList{path});

    test::XlsxReader x(path);
    QVERIFY(x.entries().contains(QStringLiteral("xl/worksheets/sheet1.xml")));
    const auto cells = x.sheet();
    QCOMPARE(x.rowCount(), 4);
    const QStringList titles{QStringLiteral("会员姓名"), QStringLiteral("数量"), QStringLiteral("金额"),
                             QStringLiteral("消费时间"), QStringLiteral("日期"), QStringLiteral("单双")};
    const QString letters = QStringLiteral("ABCDEF");
    for (int c = 0; c < titles.size(); ++c)
        QCOMPARE(cells.value(letters[c] + QLatin1Char('1')).value, titles[c]);
    QVERIFY(!cells.contains(QStringLiteral("G1"))); // fields not shown are not exported

    // Text exactly as stored, numbers as numbers, money and dates formatted.
    QCOMPARE(cells.value(QStringLiteral("A2")).value, QStringLiteral("O'Neil & 张三 <VIP>"));
    const auto qty = cells.value(QStringLiteral("B3"));
    QVERIFY(qty.type.isEmpty() || qty.type == QLatin1String("n"));
    QCOMPARE(qty.value.toDouble(), 4.0);
    const auto money = cells.value(QStringLiteral("C4"));
    QCOMPARE(money.value.toDouble(), 31.5);
    QCOMPARE(x.numberFormat(money.style), QStringLiteral("0.00"));
    QVERIFY(!cells.contains(QStringLiteral("C3"))); // an empty amount stays blank
    const auto sold = cells.value(QStringLiteral("D2"));
    QCOMPARE(sold.value.toDouble(), test::XlsxReader::serial(QDateTime(QDate(2026, 12, 1), QTime(9, 30, 15))));
    QCOMPARE(x.numberFormat(sold.style), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    QCOMPARE(x.numberFormat(cells.value(QStringLiteral("E2")).style), QStringLiteral("yyyy-mm-dd"));
    QCOMPARE(cells.value(QStringLiteral("F2")).value, QStringLiteral("单"));
    QCOMPARE(cells.value(QStringLiteral("F3")).value, QStringLiteral("双"));
}

void SpreadsheetExportTest::secondExportReplacesFile()
{
    test::TestEnv env;
    createSales(env.db(), 3);
    QueryTableModel m;
    m.setColumns(saleColumns());
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM sales ORDER BY id"));
    m.select();
    test::ScriptedPrompter prompter;
    prompter.answers = {true, true};
    Opened opened;
    QVERIFY(exportList(m, env.ctx, prompter, opened.opener()));

    m.setQuery(env.db(), QStringLiteral("SELECT * FROM sales WHERE id = :id"), {{QStringLiteral(":id"), 3}});
    m.select();
    QVERIFY(exportList(m, env.ctx, prompter, opened.opener()));

    const QString path = env.ctx.path(QStringLiteral("vip.xls"));
    QCOMPARE(prompter.texts(), QStringList(2, QStringLiteral("确认要导出数据吗？")));
    QCOMPARE(opened.paths, (QStringList{path, path}));
    test::XlsxReader x(path);
    QCOMPARE(x.rowCount(), 2);
    QCOMPARE(x.sheet().value(QStringLiteral("A2")).value, QStringLiteral("会员3"));
    QCOMPARE(programFiles(env), QStringList{QStringLiteral("vip.xls")}); // no temporary left behind
}

void SpreadsheetExportTest::exportFollowsGridOrder()
{
    test::TestEnv env;
    createSales(env.db(), 3);
    QueryTableModel m;
    m.setColumns(saleColumns());
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM sales ORDER BY id"));
    m.select();
    m.sort(1, Qt::DescendingOrder);
    test::ScriptedPrompter prompter;
    prompter.answers = {true};
    QVERIFY(exportList(m, env.ctx, prompter, {}, QStringLiteral("hyzlxx_data.xls")));
    const auto cells = test::XlsxReader(env.ctx.path(QStringLiteral("hyzlxx_data.xls"))).sheet();
    QCOMPARE(cells.value(QStringLiteral("A2")).value, QStringLiteral("会员3"));
    QCOMPARE(cells.value(QStringLiteral("A4")).value, QStringLiteral("O'Neil & 张三 <VIP>"));
}

void SpreadsheetExportTest::unwritableFolderIsReported()
{
    test::TestEnv env;
    createSales(env.db(), 1);
    QueryTableModel m;
    m.setColumns(saleColumns());
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM sales"));
    m.select();
    AppContext ctx = env.ctx;
    ctx.programDir = env.ctx.path(QStringLiteral("missing/"));
    test::ScriptedPrompter prompter;
    prompter.answers = {true};
    Opened opened;

    QVERIFY(!exportList(m, ctx, prompter, opened.opener()));
    QCOMPARE(prompter.entries.size(), 2);
    QVERIFY(prompter.lastText().startsWith(QStringLiteral("导出失败：")));
    QCOMPARE(prompter.entries.last().icon, Icon::Error);
    QVERIFY(opened.paths.isEmpty());
}

QTEST_GUILESS_MAIN(SpreadsheetExportTest)
#include "test_spreadsheet_export.moc"
