/*
 * Checks that a QueryTableModel's shown columns are written to a workbook in the program folder,
 * read back through test::XlsxReader. exportList asks for confirmation through the prompter. It
 * writes vip.xls unless given another name and passes the written path to the FileOpener.
 * writeWorkbook writes a given path and reports failure through an error string. Each test fills a
 * sales or odd table, then calls setColumns, setQuery and select on the model before exporting.
 * ScriptedPrompter supplies the queued yes/no answers and records each message shown.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"
#include "fixtures/xlsx_reader.h"

#include "core/database.h"
#include "core/spreadsheet_export.h"

#include <QDir>
#include <QFile>

#include <vector>

using namespace hy;

namespace {

// Row 1's name mixes a quote, an ampersand, angle brackets and CJK text to test escaping. Row 2's
// amount is NULL. Row i has qty i*2, amount i*10.5 and a sale time on day i, zero-padded to two
// digits. The secret column is never listed as a shown column.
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

// sold appears twice with different formats. The last column computes its cell from the id value.
// id itself and secret are not shown.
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
             // Odd ids give 单 and even ids give 双: id 1 gives 单, id 2 gives 双.
             return v.toInt() % 2 ? QStringLiteral("单") : QStringLiteral("双");
         }},
    };
}

// The opener captures this, so the Opened must outlive any export call using it. Each test keeps
// it as a local for that reason.
struct Opened {
    QStringList paths;
    FileOpener opener()
    {
        return [this](const QString &p) { paths << p; };
    }
};

QStringList programFiles(const test::TestEnv &env)
{
    // Lists only files, used to spot temporaries left in the program folder.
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
    void streamedRowsWriteTheHeldRowsSheet();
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
    // The model is never selected, so no question is asked and the queued answer goes unused.
    QTest::newRow("list not open") << all << false << true << empty << false;
    // The query matches no rows, so the same information message appears instead of a question.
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
    // One answer is queued in every case, even where no question is asked.
    prompter.answers << answer;
    Opened opened;

    QVERIFY(!exportList(m, env.ctx, prompter, opened.opener()));
    QCOMPARE(prompter.texts(), texts);
    QCOMPARE(prompter.entries.first().caption, QStringLiteral("系统提示"));
    QCOMPARE(prompter.entries.first().question, asked);
    if (!asked)
        QCOMPARE(prompter.entries.first().icon, Icon::Information);
    // A refused export must leave no file and must never call the opener.
    QVERIFY(!QFile::exists(env.ctx.path(QStringLiteral("vip.xls"))));
    QVERIFY(opened.paths.isEmpty());
}

void SpreadsheetExportTest::writesEveryRowAsTypedCells()
{
    test::TestEnv env;
    createSales(env.db(), 3);
    QueryTableModel m;
    // Without this, rows beyond the first fetch batch would be missing from the export.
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
    // Four rows: one header row plus three data rows.
    QCOMPARE(x.rowCount(), 4);
    const QStringList titles{QStringLiteral("会员姓名"), QStringLiteral("数量"), QStringLiteral("金额"),
                             QStringLiteral("消费时间"), QStringLiteral("日期"), QStringLiteral("单双")};
    const QString letters = QStringLiteral("ABCDEF");
    // Titles fill A1 to F1 in column-spec order.
    for (int c = 0; c < titles.size(); ++c)
        QCOMPARE(cells.value(letters[c] + QLatin1Char('1')).value, titles[c]);
    QVERIFY(!cells.contains(QStringLiteral("G1"))); // fields not shown are not exported

    // Text exactly as stored, numbers as numbers, money and dates formatted.
    QCOMPARE(cells.value(QStringLiteral("A2")).value, QStringLiteral("O'Neil & 张三 <VIP>"));
    const auto qty = cells.value(QStringLiteral("B3"));
    // An empty type and "n" both mean a numeric cell.
    QVERIFY(qty.type.isEmpty() || qty.type == QLatin1String("n"));
    // B3 is data row 2, so qty is 2*2 = 4.
    QCOMPARE(qty.value.toDouble(), 4.0);
    const auto money = cells.value(QStringLiteral("C4"));
    // C4 is data row 3, so the amount is 3*10.5 = 31.5, formatted with two decimals.
    QCOMPARE(money.value.toDouble(), 31.5);
    QCOMPARE(x.numberFormat(money.style), QStringLiteral("0.00"));
    QVERIFY(!cells.contains(QStringLiteral("C3"))); // an empty amount stays blank
    const auto sold = cells.value(QStringLiteral("D2"));
    // Date-times are written as spreadsheet serial numbers, so the comparison goes through
    // XlsxReader::serial.
    QCOMPARE(sold.value.toDouble(), test::XlsxReader::serial(QDateTime(QDate(2026, 12, 1), QTime(9, 30, 15))));
    QCOMPARE(x.numberFormat(sold.style), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    // The same sold value under a date-only format.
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
    // One answer for each of the two exports.
    prompter.answers = {true, true};
    Opened opened;
    QVERIFY(exportList(m, env.ctx, prompter, opened.opener()));

    // The query is rebound to id 3 alone before the second export.
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM sales WHERE id = :id"), {{QStringLiteral(":id"), 3}});
    m.select();
    QVERIFY(exportList(m, env.ctx, prompter, opened.opener()));

    const QString path = env.ctx.path(QStringLiteral("vip.xls"));
    QCOMPARE(prompter.texts(), QStringList(2, QStringLiteral("确认要导出数据吗？")));
    QCOMPARE(opened.paths, (QStringList{path, path}));
    test::XlsxReader x(path);
    // A header plus one row shows the old file was replaced, not appended to.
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
    // Column 1 is 数量, and descending order puts id 3 first. The export must follow the model's
    // order, not the SQL's.
    m.sort(1, Qt::DescendingOrder);
    test::ScriptedPrompter prompter;
    prompter.answers = {true};
    // An empty FileOpener is accepted, and the file name is given explicitly.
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
    // The program folder is pointed at a sub-folder that does not exist.
    ctx.programDir = env.ctx.path(QStringLiteral("missing/"));
    test::ScriptedPrompter prompter;
    prompter.answers = {true};
    Opened opened;

    QVERIFY(!exportList(m, ctx, prompter, opened.opener()));
    // Two messages: the confirmation question, then the error.
    QCOMPARE(prompter.entries.size(), 2);
    QVERIFY(prompter.lastText().startsWith(QStringLiteral("导出失败：")));
    QCOMPARE(prompter.entries.last().icon, Icon::Error);
    QVERIFY(opened.paths.isEmpty());
}

// Rows still unread are written straight from the engine's values, rows
// already read from the values held: both give the same sheet, and a stored
// value that is not a plain time, number or text goes the same way as ever.
void SpreadsheetExportTest::streamedRowsWriteTheHeldRowsSheet()
{
    struct Case {
        const char *stored; // SQL expression of the stored value (a server keeps it as text)
        QVariant asTime;    // the date-time column: a QDateTime, or the text written
        QVariant asNumber;  // the number column: a double, or the text written
        QString asText;     // the text column ("" for no cell)
    };
    const QDateTime morning(QDate(2026, 12, 1), QTime(9, 30, 15));
    const QDateTime midnight(QDate(2026, 12, 1), QTime(0, 0));
    // Date-time text becomes a time when it has seconds, a bare date becomes midnight, padding
    // spaces are trimmed and a 'T' separator is accepted. An impossible date or one before 1900
    // stays text. Numeric text and plain numbers become numbers, while date-like text stays text.
    // Empty and NULL give no cell.
    const Case cases[] = {
        {"'2026-12-01 09:30:15'", morning, QStringLiteral("2026-12-01 09:30:15"),
         QStringLiteral("2026-12-01 09:30:15")},
        {"'2026-12-01'", midnight, QStringLiteral("2026-12-01"), QStringLiteral("2026-12-01")},
        {"' 2026-12-01 09:30:15 '", morning, QStringLiteral(" 2026-12-01 09:30:15 "),
         QStringLiteral(" 2026-12-01 09:30:15 ")},
        {"'2026-12-01T09:30:15'", morning, QStringLiteral("2026-12-01T09:30:15"),
         QStringLiteral("2026-12-01T09:30:15")},
        {"'2026-02-30 10:00:00'", QStringLiteral("2026-02-30 10:00:00"), QStringLiteral("2026-02-30 10:00:00"),
         QStringLiteral("2026-02-30 10:00:00")},
        {"'1899-12-31 10:00:00'", QStringLiteral("1899-12-31 10:00:00"), QStringLiteral("1899-12-31 10:00:00"),
         QStringLiteral("1899-12-31 10:00:00")},
        // A time of another form keeps only its day.
        {"'2026-12-01 9:30:15'", midnight, QStringLiteral("2026-12-01 9:30:15"), QStringLiteral("2026-12-01 9:30:15")},
        {"20261201", QStringLiteral("20261201"), 20261201.0, QStringLiteral("20261201")},
        {"'12.5'", QStringLiteral("12.5"), 12.5, QStringLiteral("12.5")},
        {"12.25", QStringLiteral("12.25"), 12.25, QStringLiteral("12.25")},
        {"CAST(x'41C3' AS TEXT)", QStringLiteral("A\uFFFD"), QStringLiteral("A\uFFFD"), QStringLiteral("A\uFFFD")},
        {"'张三 <VIP> & O''Neil'", QStringLiteral("张三 <VIP> & O'Neil"), QStringLiteral("张三 <VIP> & O'Neil"),
         QStringLiteral("张三 <VIP> & O'Neil")},
        {"''", {}, {}, {}},
        {"NULL", {}, {}, {}},
    };
    test::TestEnv env;
    // A file keeps each value as it comes; a server column has one type.
    exec(env.db(), env.onServer() ? QStringLiteral("CREATE TABLE odd (id integer, v text)")
                                  : QStringLiteral("CREATE TABLE odd (id INTEGER, v)"));
    std::vector<Case> kept;
    for (const Case &c : cases) {
        // A server takes no text that is not UTF-8.
        if (env.onServer() && QByteArray(c.stored).startsWith("CAST(x"))
            continue;
        kept.push_back(c);
    }
    // Counts the rows actually inserted. It also bounds the check loop below.
    int id = 0;
    // stored is spliced into the SQL rather than bound, so the engine evaluates casts, NULL and
    // quoting.
    for (const Case &c : kept)
        exec(env.db(), QStringLiteral("INSERT INTO odd VALUES(%1, %2)").arg(++id).arg(QString::fromUtf8(c.stored)));
    QueryTableModel m;
    // With one row per batch, the first writeWorkbook call writes most rows straight from the
    // unread query.
    m.setFetchBatch(1);
    // The same field v is shown three times, as a date-time, as money and as plain text.
    m.setColumns({{.field = QStringLiteral("v"), .title = QStringLiteral("时间"), .format = CellFormat::DateTime},
                  {.field = QStringLiteral("v"), .title = QStringLiteral("金额"), .format = CellFormat::Money},
                  {.field = QStringLiteral("v"), .title = QStringLiteral("备注")}});
    m.setQuery(env.db(), QStringLiteral("SELECT * FROM odd ORDER BY id"));
    m.select();
    const QString streamed = env.ctx.path(QStringLiteral("streamed.xls"));
    const QString held = env.ctx.path(QStringLiteral("held.xls"));
    QString error;
    QVERIFY2(writeWorkbook(m, streamed, &error), qPrintable(error));
    // After fetchAll every row is held, so the second file comes wholly from held values.
    m.fetchAll();
    QVERIFY2(writeWorkbook(m, held, &error), qPrintable(error));

    const test::XlsxReader x(streamed);
    const QByteArray sheet = x.entry(QStringLiteral("xl/worksheets/sheet1.xml"));
    QVERIFY(!sheet.isEmpty());
    // The two sheets must be byte-identical, not merely equal in their cell values.
    QCOMPARE(sheet, test::XlsxReader(held).entry(QStringLiteral("xl/worksheets/sheet1.xml")));

    const auto cells = x.sheet();
    // Data rows start at spreadsheet row 2, below the header.
    for (int r = 0; r < id; ++r) {
        const Case &c = kept[static_cast<size_t>(r)];
        const QString row = QString::number(r + 2);
        const auto time = cells.value(QStringLiteral("A") + row);
        const auto number = cells.value(QStringLiteral("B") + row);
        const QByteArray what = c.stored;
        // A QDateTime expectation requires a serial number with the date-time format. Anything
        // else must appear as the literal text.
        if (c.asTime.typeId() == QMetaType::QDateTime) {
            QCOMPARE(time.value.toDouble(), test::XlsxReader::serial(c.asTime.toDateTime()));
            QVERIFY2(x.numberFormat(time.style) == QStringLiteral("yyyy-mm-dd hh:mm:ss"), what);
        } else {
            QVERIFY2(time.value == c.asTime.toString(), what + " as time: " + time.value.toUtf8());
        }
        // Numbers are compared exactly, which holds for these values since each is exactly
        // representable.
        if (c.asNumber.typeId() == QMetaType::Double)
            QVERIFY2(number.value.toDouble() == c.asNumber.toDouble(), what + " as number: " + number.value.toUtf8());
        else
            QVERIFY2(number.value == c.asNumber.toString(), what + " as number: " + number.value.toUtf8());
        // An empty asText expects no cell, since a missing cell reads back with an empty value.
        QVERIFY2(cells.value(QStringLiteral("C") + row).value == c.asText, what);
    }
}

QTEST_GUILESS_MAIN(SpreadsheetExportTest)
#include "test_spreadsheet_export.moc"
