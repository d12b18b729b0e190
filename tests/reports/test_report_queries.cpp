/*
 * Runs the report queries against a shared fixture and checks what they return. goldenOutput works
 * through three lists of cases, each a report with an adjusted filter or its opening statement. It
 * renders each grid under a "== name" header and compares the whole text with a golden file; the
 * third list also adds the sales ranking halves with their card and cash totals. Other tests check
 * that gift money and deposits keep their cents, that text typed into any filter box never reaches
 * the SQL text, and that the sales summary export writes the shown columns. init builds a fresh
 * environment clocked at 10:00 on 2026-12-13 and filled with the report fixture before each test,
 * and cleanup drops it.
 */
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"
#include "fixtures/xlsx_reader.h"
#include "report_fixture.h"

#include "core/spreadsheet_export.h"
#include "core/text_format.h"
#include "reports/report_queries.h"
#include "reports/sales_ranking.h"

#include <QtTest>

using namespace hy;
using namespace hy::reports;

namespace {

const QDateTime kMidnight(QDate(2026, 12, 13), QTime(0, 0));
const QDateTime kNow(QDate(2026, 12, 13), QTime(10, 0));

// The default filter runs from midnight to the clock's 10:00; each case starts from this span
// before adjust changes it.
ReportFilter today()
{
    ReportFilter f;
    f.from = kMidnight;
    f.to = kNow;
    return f;
}

// One golden case: adjust, when set, edits the default filter, and opening picks the statement the
// window runs when it opens instead of the query button's statement.
struct Case {
    const char *name;
    Report report;
    std::function<void(ReportFilter &)> adjust;
    bool opening = false; // the statement shown when the window opens
};

QStringList run(const QSqlDatabase &db, const Case &c)
{
    ReportFilter f = today();
    if (c.adjust)
        c.adjust(f);
    QueryTableModel model;
    model.setColumns(reportColumns(c.report));
    // openingQuery returns an optional that is empty when the window opens with no statement;
    // reportQuery's result is wrapped so that both branches have the same type.
    const auto q = c.opening ? openingQuery(c.report, f) : std::optional(reportQuery(c.report, f, db));
    // Each block starts with a header line, so the golden file shows which case produced which
    // rows.
    QStringList out{QStringLiteral("== ") + QString::fromUtf8(c.name)};
    if (!q) {
        out << QStringLiteral("(opens empty)");
        return out;
    }
    model.setQuery(db, *q);
    model.select();
    out << test::renderModel(model);
    return out;
}

QString golden(const char *file)
{
    // Golden files live beside the test sources under reports/golden and are found through the
    // source directory the build passes in.
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/reports/golden/") + QString::fromLatin1(file);
}

} // namespace

class ReportQueriesTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Each test function gets its own database filled with the fixture, so inserts made in one
        // test never reach another.
        m_env = std::make_unique<test::TestEnv>(kNow);
        test::fillReportFixture(m_env->db());
    }
    void cleanup() { m_env.reset(); }

    void goldenOutput_data();
    void goldenOutput();
    void everyFilterIsBound();
    void giftAndDepositKeepTheirCents_data();
    void giftAndDepositKeepTheirCents();
    void exportsWhatTheGridShows();

private:
    std::unique_ptr<test::TestEnv> m_env;
};

void ReportQueriesTest::goldenOutput_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("family");
    QTest::newRow("card operations") << QStringLiteral("card_operations.txt") << 0;
    QTest::newRow("consumption, points, expenses") << QStringLiteral("consumption_points.txt") << 1;
    QTest::newRow("sales and stock") << QStringLiteral("sales_stock.txt") << 2;
}

void ReportQueriesTest::goldenOutput()
{
    QFETCH(QString, file);
    QFETCH(int, family);
    // Indexed by the family column of the data row; the order of cases in each list is the order
    // of the blocks in its golden file.
    const std::vector<Case> families[3] = {
        {
            {"发卡查询 today", Report::CardIssue, {}},
            {"发卡查询 card 100 (prefix)", Report::CardIssue,
             [](ReportFilter &f) { f.cardId = QStringLiteral("100"); }},
            {"发卡查询 card 1% (typed % is a character)", Report::CardIssue,
             [](ReportFilter &f) { f.cardId = QStringLiteral("1%"); }},
            {"发卡查询 type 金卡", Report::CardIssue, [](ReportFilter &f) { f.cardType = QStringLiteral("金卡"); }},
            {"发卡查询 operator 1 (prefix)", Report::CardIssue,
             [](ReportFilter &f) { f.operatorId = QStringLiteral("1"); }},
            {"发卡查询 start after end", Report::CardIssue, [](ReportFilter &f) { std::swap(f.from, f.to); }},
            {"发卡查询 end moved back", Report::CardIssue,
             [](ReportFilter &f) { f.to = QDateTime(QDate(2026, 12, 13), QTime(9, 0)); }},
            {"充值查询 today", Report::Recharge, {}},
            {"充值查询 remark %10023% (pattern as typed)", Report::Recharge,
             [](ReportFilter &f) { f.description = QStringLiteral("%10023%"); }},
            {"充值查询 remark 充值 (no added wildcard)", Report::Recharge,
             [](ReportFilter &f) { f.description = QStringLiteral("充值"); }},
            {"退卡查询 today", Report::CardReturn, {}},
            {"换卡查询 opening", Report::CardChange, {}, true},
            {"换卡查询 card 100 either number", Report::CardChange,
             [](ReportFilter &f) { f.cardId = QStringLiteral("100"); }},
            {"换卡查询 card 100, operator 2", Report::CardChange,
             [](ReportFilter &f) {
                 f.cardId = QStringLiteral("100");
                 f.operatorId = QStringLiteral("2");
             }},
            {"发卡查询 opening", Report::CardIssue, {}, true},
        },
        {
            {"冲帐查询 today", Report::Reversal, {}},
            {"积分增减表 today", Report::PointsAdjustment, {}},
            {"积分结转查询 today", Report::PointsCarryOver, {}},
            {"明细查询 card 1001", Report::CardJournal, [](ReportFilter &f) { f.cardId = QStringLiteral("1001"); }},
            {"兑换查询 opening", Report::Exchange, {}, true},
            {"兑换查询 today", Report::Exchange, {}},
            {"兑换查询 goods 围", Report::Exchange, [](ReportFilter &f) { f.goodsName = QStringLiteral("围"); }},
            {"业务员统计 opening", Report::Salesperson, {}, true},
            {"业务员统计 salesperson 李", Report::Salesperson,
             [](ReportFilter &f) {
                 f.salesperson = QStringLiteral("李");
                 f.from = QDateTime(QDate(2026, 12, 1), QTime(0, 0));
             }},
            {"支出查询 from this time yesterday", Report::Expense, [](ReportFilter &f) { f.from = kNow.addDays(-1); }},
            {"支出查询 payee 赵六 (whole value)", Report::Expense,
             [](ReportFilter &f) {
                 f.from = kNow.addDays(-1);
                 f.payee = QStringLiteral("赵六");
             }},
            {"支出查询 operator 1 (whole value)", Report::Expense,
             [](ReportFilter &f) {
                 f.from = kNow.addDays(-1);
                 f.operatorId = QStringLiteral("1");
             }},
            {"消费统计 opening (today up to now)", Report::SalesSummary, {}, true},
            {"消费统计 联合结帐", Report::SalesSummary, [](ReportFilter &f) { f.payMode = PayMode::Combined; }},
            {"消费统计 two days, 会员卡", Report::SalesSummary,
             [](ReportFilter &f) {
                 f.from = QDateTime(QDate(2026, 12, 12), QTime(0, 0));
                 f.to = QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59));
                 f.payMode = PayMode::Card;
             }},
            {"冲帐查询 opening", Report::Reversal, {}, true},
        },
        {
            {"销量查询 today, all boxes empty", Report::SoldLines, {}},
            {"销量查询 brand 浪莎, whole day", Report::SoldLines,
             [](ReportFilter &f) {
                 f.to = QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59));
                 f.brand = QStringLiteral("浪莎");
             }},
            {"销量查询 bill 1, code 69, name 衬", Report::SoldLines,
             [](ReportFilter &f) {
                 f.billNo = QStringLiteral("1");
                 f.goodsCode = QStringLiteral("69");
                 f.goodsName = QStringLiteral("衬");
             }},
            {"进货 opening", Report::StockMovements, {}, true},
            {"进退货查询 today", Report::StockMovements, {}},
            {"进退货查询 退货", Report::StockMovements, [](ReportFilter &f) { f.moveKind = MoveKind::Return; }},
            {"进退货查询 start 08:00 yesterday leaves yesterday out", Report::StockMovements,
             [](ReportFilter &f) { f.from = QDateTime(QDate(2026, 12, 12), QTime(8, 0)); }},
            {"进退货查询 code 6901, operator 1, name 衬衫", Report::StockMovements,
             [](ReportFilter &f) {
                 f.goodsCode = QStringLiteral("6901");
                 f.operatorId = QStringLiteral("1");
                 f.goodsName = QStringLiteral("衬衫");
             }},
            {"盘库信息查询 today", Report::StockTakes, {}},
            {"盘库信息查询 number outside the period", Report::StockTakes,
             [](ReportFilter &f) { f.stockTakeNo = QStringLiteral("PD20261212"); }},
            {"盘库信息查询 two days, name 衬, code 69", Report::StockTakes,
             [](ReportFilter &f) {
                 f.from = QDateTime(QDate(2026, 12, 12), QTime(0, 0));
                 f.goodsName = QStringLiteral("衬");
                 f.goodsCode = QStringLiteral("69");
             }},
        },
    };
    QStringList out;
    for (const Case &c : families[family])
        out << run(m_env->db(), c);
    if (family == 2) {
        // The sales ranking's two halves with their totals.
        for (const auto &[name, half] :
             {std::pair{"销量排行榜 上午", morningOf(QDate(2026, 12, 13))},
              std::pair{"销量排行榜 下午", afternoonOf(QDate(2026, 12, 13))},
              std::pair{"销量排行榜 上午 衬", RankingHalf{QStringLiteral("衬"), morningOf(QDate(2026, 12, 13)).from,
                                                          morningOf(QDate(2026, 12, 13)).to}}}) {
            QueryTableModel model;
            model.setColumns(rankingColumns());
            loadRanking(model, m_env->db(), half);
            // Totals come from a separate query on the same half and are written with two decimals
            // after its grid.
            const RankingTotals t = rankingTotals(m_env->db(), half);
            out << QStringLiteral("== ") + QString::fromUtf8(name) << test::renderModel(model)
                << QStringLiteral("卡金：") + fmt::fixed2(t.card) + QStringLiteral(" 现金：") + fmt::fixed2(t.cash);
        }
    }
    QString diff;
    // On a mismatch, the diff text becomes the failure message.
    QVERIFY2(test::matchesGolden(golden(file.toLatin1().constData()), out, &diff), qPrintable(diff));
}

void ReportQueriesTest::giftAndDepositKeepTheirCents_data()
{
    QTest::addColumn<int>("report");
    QTest::addColumn<QString>("opType");
    QTest::addColumn<bool>("deposit"); // the report shows the deposit
    // The recharge report shows no deposit column; the other two reports do.
    QTest::newRow("发卡查询") << int(Report::CardIssue) << QStringLiteral("发卡管理") << true;
    QTest::newRow("充值查询") << int(Report::Recharge) << QStringLiteral("充值管理") << false;
    QTest::newRow("退卡查询") << int(Report::CardReturn) << QStringLiteral("退卡管理") << true;
}

// Gift money and deposits are stored to the fen: shown and summed as money.
void ReportQueriesTest::giftAndDepositKeepTheirCents()
{
    QFETCH(int, report);
    QFETCH(QString, opType);
    QFETCH(bool, deposit);
    // Two bills for cards 7701 and 7702, one minute apart, with cents in both zsje and fkyj; the
    // op type is bound from the data row, so the same rows feed each report.
    for (const char *values : {"('7701', 1, :t, '1', '2026-12-13 09:00:00', 100, 10.25, 5.5)",
                               "('7702', 1, :t, '1', '2026-12-13 09:01:00', 100, 0.5, 0.75)"})
        exec(m_env->db(),
             QStringLiteral("INSERT INTO CardBill(CardID, CardType, OpType, OpUser, OpTime, Amount, zsje, fkyj)"
                            " VALUES") +
                 QString::fromLatin1(values),
             {{QStringLiteral(":t"), opType}});
    ReportFilter f = today();
    // The prefix "770" picks up both new bills, and the row count of 2 below shows it picks up
    // none of the fixture's cards.
    f.cardId = QStringLiteral("770");
    QueryTableModel model;
    model.setColumns(reportColumns(Report(report)));
    model.setQuery(m_env->db(), reportQuery(Report(report), f, m_env->db()));
    model.select();
    model.fetchAll();
    QCOMPARE(model.rowCount(), 2);
    // Finds a column by its header title and returns -1 when no column has that title.
    const auto column = [&](const QString &title) {
        for (int c = 0; c < model.columnCount(); ++c)
            if (model.headerData(c, Qt::Horizontal).toString() == title)
                return c;
        return -1;
    };
    const int gift = column(QStringLiteral("赠送金额"));
    QVERIFY(gift >= 0);
    // Newest first.
    QCOMPARE(model.data(model.index(0, gift)).toString(), QStringLiteral("0.50"));
    QCOMPARE(model.data(model.index(1, gift)).toString(), QStringLiteral("10.25"));
    // The footer sums the column: 10.25 + 0.5 = 10.75.
    QCOMPARE(model.footerText(gift), QStringLiteral("10.75"));
    const int kept = column(QStringLiteral("卡押金"));
    // The deposit column exists exactly when the data row says it should.
    QCOMPARE(kept >= 0, deposit);
    if (deposit) {
        QCOMPARE(model.data(model.index(0, kept)).toString(), QStringLiteral("0.75"));
        // 5.5 + 0.75 = 6.25.
        QCOMPARE(model.footerText(kept), QStringLiteral("6.25"));
    }
}

void ReportQueriesTest::everyFilterIsBound()
{
    // Quotes and wildcards typed into any box are values, never statement text.
    ReportFilter f = today();
    const QString nasty = QStringLiteral("x' OR '1'='1");
    // Every text box gets the same string, so any one of them pasted into the SQL would show up in
    // the check below.
    f.cardId = f.operatorId = f.salesperson = f.cardType = f.description = f.goodsName = f.goodsCode = f.payee =
        f.handler = f.billNo = f.brand = f.stockTakeNo = nasty;
    for (Report r :
         {Report::CardIssue, Report::Recharge, Report::CardReturn, Report::CardChange, Report::Reversal,
          Report::PointsAdjustment, Report::PointsCarryOver, Report::CardJournal, Report::Exchange, Report::Salesperson,
          Report::Expense, Report::SalesSummary, Report::SoldLines, Report::StockMovements, Report::StockTakes}) {
        // Checks the statement text first, then that running it returns no rows, so the statement
        // holding the bound values still runs.
        const auto q = reportQuery(r, f, m_env->db());
        QVERIFY2(!q.sql.contains(nasty), qPrintable(q.sql));
        QueryTableModel model;
        model.setColumns(reportColumns(r));
        model.setQuery(m_env->db(), q);
        model.select();
        QCOMPARE(model.rowCount(), 0);
    }
}

void ReportQueriesTest::exportsWhatTheGridShows()
{
    // The sales summary writes its own file: the shown columns, points from
    // hundredths with their cents.
    QueryTableModel model;
    model.setColumns(reportColumns(Report::SalesSummary));
    model.setQuery(m_env->db(), reportQuery(Report::SalesSummary, today(), m_env->db()));
    model.select();
    test::ScriptedPrompter prompter;
    // One yes answers the export confirmation asked below.
    prompter.answers = {true};
    QStringList opened;
    QVERIFY(
        exportList(
            model, m_env->ctx, prompter, [&](const QString &p) { opened << p; }, exportFileName(Report::SalesSummary))
            .ok);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("确认要导出数据吗？")});
    QCOMPARE(opened, QStringList{m_env->ctx.path(QStringLiteral("hyxf_data.xls"))});
    test::XlsxReader x(opened.first());
    // One header row plus two data rows.
    QCOMPARE(x.rowCount(), 3);
    const auto cells = x.sheet();
    QCOMPARE(cells.value(QStringLiteral("A1")).value, QStringLiteral("付款方式"));
    QCOMPARE(cells.value(QStringLiteral("K1")).value, QStringLiteral("积分"));
    // Column K holds the points, written as a number with cents: 9.5 in row 3.
    QCOMPARE(cells.value(QStringLiteral("K3")).value.toDouble(), 9.5);
    QCOMPARE(exportFileName(Report::CardIssue), QStringLiteral("hyzlxx_data.xls"));
}

QTEST_GUILESS_MAIN(ReportQueriesTest)
#include "test_report_queries.moc"
