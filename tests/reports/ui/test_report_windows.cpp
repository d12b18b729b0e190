/*
 * Opens each report window over the shared report fixture, clocked at 10:00 on 2026-12-13. For
 * each one it checks the object name, the title and the default period, whether the grid opens
 * filled, that every label has a buddy, and that the query button opens the grid with a footer.
 * Further tests cover the exchange window querying on each key, the card journal querying on Enter
 * only, and the choice boxes for card type, pay mode and stock take number. They also cover the
 * shift handover window keeping the period it counted and the sales ranking's two halves opening
 * empty. init builds a fresh environment for each test, and cleanup drops it.
 */
#include "fixtures/test_env.h"
#include "reports/report_fixture.h"

#include "core/purviews.h"
#include "reports/ui/period_fields.h"
#include "reports/ui/query_grid.h"
#include "reports/ui/report_window.h"
#include "reports/ui/sales_ranking_window.h"
#include "reports/ui/shift_handover_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <QTimeEdit>
#include <algorithm>

using namespace hy;
using namespace hy::reports;

namespace {

const QDateTime kNow(QDate(2026, 12, 13), QTime(10, 0));

} // namespace

// Lets Report serve as a QTest data column type.
Q_DECLARE_METATYPE(hy::reports::Report)

class ReportWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnv>(kNow);
        test::fillReportFixture(m_env->db());
    }
    void cleanup() { m_env.reset(); }

    void opening_data();
    void opening();
    void exchangeRunsOnEveryKey();
    void enterRunsTheQuery();
    void choicesFilter();
    void shiftHandoverKeepsTheCountedPeriod();
    void salesRankingOpensEmpty();

private:
    std::unique_ptr<test::TestEnv> m_env;
};

void ReportWindowsTest::opening_data()
{
    QTest::addColumn<Report>("report");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("rows"); // -1: the grid opens empty
    QTest::addColumn<QDateTime>("start");
    const QDateTime midnight(kNow.date(), QTime(0, 0));
    QTest::newRow("发卡查询") << Report::CardIssue << "Tfrmfcardmoney"
                              << "发卡查询" << -1 << midnight;
    QTest::newRow("充值查询") << Report::Recharge << "TForm2"
                              << "充值查询" << -1 << midnight;
    QTest::newRow("退卡查询") << Report::CardReturn << "Tfrmtkcx"
                              << "退卡查询" << -1 << midnight;
    QTest::newRow("换卡查询") << Report::CardChange << "Tfrmchangecardcx"
                              << "换卡查询" << 3 << midnight;
    QTest::newRow("冲帐查询") << Report::Reversal << "Tfrmczxc"
                              << "冲帐查询" << -1 << midnight;
    QTest::newRow("积分增减表") << Report::PointsAdjustment << "Tfrmjfzjcx"
                                << "积分增减表" << -1 << midnight;
    QTest::newRow("积分结转查询") << Report::PointsCarryOver << "Tfrmjfjzcx"
                                  << "积分结转查询" << -1 << midnight;
    QTest::newRow("明细查询") << Report::CardJournal << "Tfrmcmxcx"
                              << "明细查询" << -1 << midnight;
    QTest::newRow("兑换查询") << Report::Exchange << "Tfrmdhcx"
                              << "兑换查询" << 3 << midnight;
    QTest::newRow("业务员统计") << Report::Salesperson << "Tfrmywycx"
                                << "业务员统计" << 3 << midnight;
    // Only the expense report starts at this time yesterday; every other row starts at midnight of
    // the clock's day.
    QTest::newRow("支出查询") << Report::Expense << "TfrmUzzcx"
                              << "支出查询" << -1 << kNow.addDays(-1);
    QTest::newRow("消费统计") << Report::SalesSummary << "TfrmCX_XF"
                              << "消费统计" << 2 << midnight;
    QTest::newRow("销量查询") << Report::SoldLines << "Tfrmcpxlcx"
                              << "销量查询" << -1 << midnight;
    QTest::newRow("进退货查询") << Report::StockMovements << "TfrmUjthcx"
                                << "进退货查询" << 4 << midnight;
    QTest::newRow("盘库信息查询") << Report::StockTakes << "Tfrmpdcs"
                                  << "盘库信息查询" << -1 << midnight;
}

void ReportWindowsTest::opening()
{
    QFETCH(Report, report);
    QFETCH(QString, className);
    QFETCH(QString, title);
    QFETCH(int, rows);
    QFETCH(QDateTime, start);
    ReportWindow w(m_env->ctx, report);
    QCOMPARE(w.objectName(), className);
    QCOMPARE(w.windowTitle(), title);
    QCOMPARE(w.start()->value(), start);
    // Each window ends its default period at the clock's current time.
    QCOMPARE(w.end()->value(), kNow);
    QueryTableModel *model = w.grid()->model();
    if (rows < 0) {
        QVERIFY(!model->isOpen());
    } else {
        // fetchAll runs before counting, so rowCount covers the whole opening result.
        model->fetchAll();
        QCOMPARE(model->rowCount(), rows);
    }
    // Every box is reachable by its label.
    for (QLabel *label : w.findChildren<QLabel *>())
        QVERIFY2(label->buddy(), qPrintable(label->text()));
    // Running the query with the opening boxes lists the day so far.
    w.queryButton()->click();
    QVERIFY(model->isOpen());
    // Footer column 0 carries a totals label: 合计 for the sales summary and 汇总 for the others.
    QCOMPARE(model->footerText(0), report == Report::SalesSummary ? QStringLiteral("合计") : QStringLiteral("汇总"));
}

void ReportWindowsTest::exchangeRunsOnEveryKey()
{
    ReportWindow w(m_env->ctx, Report::Exchange);
    QLineEdit *card = w.lineEdit(ReportBox::Card);
    // Each key press reruns the query: "1" lists 1001 and 10023.
    QTest::keyClick(card, Qt::Key_1);
    QCOMPARE(w.grid()->model()->rowCount(), 2); // 1001 and 10023 today
    QTest::keyClicks(card, QStringLiteral("002"));
    // After "1002" has been typed, only card 10023 matches.
    QCOMPARE(w.grid()->model()->rowCount(), 1);
    QCOMPARE(w.grid()->model()->value(0, QStringLiteral("CardID")).toString(), QStringLiteral("10023"));
}

void ReportWindowsTest::enterRunsTheQuery()
{
    ReportWindow w(m_env->ctx, Report::CardJournal);
    QTest::keyClicks(w.lineEdit(ReportBox::Card), QStringLiteral("10023"));
    // Typing alone leaves this grid unopened; only Return runs the query.
    QVERIFY(!w.grid()->model()->isOpen());
    QTest::keyClick(w.lineEdit(ReportBox::Card), Qt::Key_Return);
    QCOMPARE(w.grid()->model()->rowCount(), 2);
}

void ReportWindowsTest::choicesFilter()
{
    ReportWindow issue(m_env->ctx, Report::CardIssue);
    QComboBox *types = issue.comboBox(ReportBox::CardType);
    // Three items with "所有类型" first; choosing 金卡 narrows the issue list to one card.
    QCOMPARE(types->count(), 3);
    QCOMPARE(types->itemText(0), QStringLiteral("所有类型"));
    types->setCurrentText(QStringLiteral("金卡"));
    issue.runQuery();
    QCOMPARE(issue.grid()->model()->rowCount(), 1);

    ReportWindow summary(m_env->ctx, Report::SalesSummary);
    QComboBox *modes = summary.comboBox(ReportBox::PayMode);
    QCOMPARE(modes->currentText(), QStringLiteral("所有方式"));
    modes->setCurrentText(QStringLiteral("联合结帐"));
    summary.runQuery();
    QCOMPARE(summary.grid()->model()->rowCount(), 1);
    // The box reads 联合结帐 while the stored fkfs value reads 联合结账, so the choice filters by its mode
    // rather than by matching its text.
    QCOMPARE(summary.grid()->model()->value(0, QStringLiteral("fkfs")).toString(), QStringLiteral("联合结账"));

    ReportWindow takes(m_env->ctx, Report::StockTakes);
    QComboBox *numbers = takes.comboBox(ReportBox::StockTakeNo);
    QCOMPARE(numbers->count(), 3);
    QCOMPARE(numbers->itemText(1), QStringLiteral("PD20261213")); // newest first
}

void ReportWindowsTest::shiftHandoverKeepsTheCountedPeriod()
{
    Tf24 w(m_env->ctx);
    // Before counting, every figure shows 0.00.
    QCOMPARE(w.figureField(QStringLiteral("发卡统计/发卡金额："))->text(), QStringLiteral("0.00"));
    w.operatorField()->setText(QStringLiteral("1"));
    w.countButton()->click();
    // Counting operator 1 from midnight to now gives 512.34 over two issued cards.
    QCOMPARE(w.figureField(QStringLiteral("发卡统计/发卡金额："))->text(), QStringLiteral("512.34"));
    QCOMPARE(w.figureField(QStringLiteral("发卡统计/发张数量："))->text(), QStringLiteral("2"));
    // What the print shows is what was counted, whatever the boxes say now.
    w.operatorField()->setText(QStringLiteral("2"));
    w.start()->setValue(kNow.addDays(-3));
    // figures() keeps the operator and start as they were at the count, even after the boxes
    // change.
    QCOMPARE(w.figures().period.operatorId, QStringLiteral("1"));
    QCOMPARE(w.figures().period.from, QDateTime(kNow.date(), QTime(0, 0)));
}

void ReportWindowsTest::salesRankingOpensEmpty()
{
    Tfrmxlphb w(m_env->ctx);
    QVERIFY(!w.morning().grid->model()->isOpen());
    QVERIFY(!w.afternoon().grid->model()->isOpen());
    // The morning half ends one second before the afternoon half starts at 16:00, so no sale falls
    // in both halves.
    QCOMPARE(w.morning().end->value(), QDateTime(kNow.date(), QTime(15, 59, 59)));
    QCOMPARE(w.afternoon().start->value(), QDateTime(kNow.date(), QTime(16, 0)));
    // The totals read 0.00 until the query runs.
    QCOMPARE(w.morning().card->text(), QStringLiteral("0.00"));
    w.queryButton()->click();
    // One button fills both halves and their card and cash totals.
    QCOMPARE(w.morning().grid->model()->rowCount(), 2);
    QCOMPARE(w.morning().card->text(), QStringLiteral("270.00"));
    QCOMPARE(w.afternoon().card->text(), QStringLiteral("60.00"));
    QCOMPARE(w.morning().cash->text(), QStringLiteral("100.00"));
}

QTEST_MAIN(ReportWindowsTest)
#include "test_report_windows.moc"
