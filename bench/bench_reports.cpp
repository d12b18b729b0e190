// Times every report query for a one-month period against the plainest
// statements that give the same rows and sums (on a file or a server), and opens query
// windows over every row of the largest tables.
//
//   HUIYUAN_HOME=/tmp/bigshop huiyuan-admin init --demo --members 100000 --days 730
//       --sales-per-day 700 --goods 2000   (one command)
//   QT_QPA_PLATFORM=offscreen bench_reports /tmp/bigshop/data/DozIrezIdo.dat
//   QT_QPA_PLATFORM=offscreen bench_reports postgresql:bigshop   (the same shop
//       on a server: huiyuan-admin init with 类型=postgresql in config.ini)
//   A further argument runs only the parts whose names contain it
//   (bench_reports FILE 明细查询).
//
// Each figure is the best of five runs; "ratio" is report / plain.
#include "core/app_context.h"
#include "core/database.h"
#include "core/server_schema.h"
#include "core/spreadsheet_export.h"
#include "core/text_format.h"
#include "devices/till_devices.h"
#include "reports/report_queries.h"
#include "reports/sales_ranking.h"
#include "reports/shift_handover.h"
#include "reports/ui/period_fields.h"
#include "reports/ui/query_grid.h"
#include "reports/ui/report_window.h"

#include "bench_common.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

using namespace hy;
using namespace hy::reports;
using namespace Qt::StringLiterals;

namespace {

// Shared by every printing helper and by main, so all figures go to standard output in the order
// they are produced.
QTextStream out(stdout);

// The best of five runs of each side, the two taking turns at going first.
std::pair<double, double> bestInTurn(const std::function<void()> &plain, const std::function<void()> &ours)
{
    // `s.a` gathers the plain side's times and `s.b` the report side's; the pair keeps that order,
    // and callers unpack it as `[plain, ours]`.
    const bench::Sides s = bench::inTurn(
        5, [&](int) { plain(); }, [&](int) { ours(); });
    return {bench::best(s.a), bench::best(s.b)};
}

// Reads every row and every value, as a grid showing them all would.
qint64 drain(QSqlQuery q)
{
    // Takes the query by value, so the temporary from `exec` is drained and then released. The
    // column count is read once, before stepping. Each value is fetched and thrown away, so the
    // timing covers producing every cell and not only stepping. Returns the number of rows read.
    qint64 n = 0;
    const int columns = q.record().count();
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            q.value(c);
        ++n;
    }
    return n;
}

// Peak resident memory of this process in MiB, taken from the VmHWM line, which the kernel gives
// in kB. For "VmHWM:   204800 kB", mid(6) and trimmed give "204800 kB", the first word is 204800,
// and 204800 / 1024 = 200. Returns -1 when the file cannot be opened or holds no such line, as on
// systems without /proc.
qint64 peakMiB()
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    return -1;
}

// One report paired with the hand-written statements that should give the same list (`rows`) and
// the same footer totals (`sums`). `name` is both the printed label and what the part filter
// matches.
struct Plain {
    Report report;
    const char *name;
    const char *rows; // :a and :b are the period
    const char *sums;
};

// The journal's rows as its reports show them: the amount in yuan and the
// card type's name beside each row.
#define CARD_BILL_ROWS                                                                                                 \
    "SELECT CardBill.*, CardBill.Amount / 100.0 AS je, r.TypeName FROM CardBill"                                       \
    " LEFT JOIN RebateInfo r ON r.CardType = CardBill.CardType WHERE "

// Every statement binds only `:a` and `:b`, so the single `period` map in main serves all of them.
// The stock-movement entry compares `jhrq` against only the first ten characters of each bound
// value. Most entries order their rows the way the report lists them, so the sort is part of what
// is timed.
const Plain kPlain[] = {
    {Report::CardIssue, "发卡查询",
     CARD_BILL_ROWS "OpType='发卡管理' AND OpTime BETWEEN :a AND :b ORDER BY OpTime DESC",
     "SELECT count(*), coalesce(sum(Amount),0), coalesce(sum(zsje),0), coalesce(sum(fkyj),0) FROM CardBill WHERE "
     "OpType='发卡管理' AND OpTime "
     "BETWEEN :a AND :b"},
    {Report::Recharge, "充值查询", CARD_BILL_ROWS "OpType='充值管理' AND OpTime BETWEEN :a AND :b ORDER BY OpTime DESC",
     "SELECT count(*), coalesce(sum(Amount),0), coalesce(sum(zsje),0) FROM CardBill WHERE OpType='充值管理' AND OpTime "
     "BETWEEN :a AND :b"},
    {Report::CardReturn, "退卡查询",
     CARD_BILL_ROWS "OpType='退卡管理' AND OpTime BETWEEN :a AND :b ORDER BY OpTime DESC",
     "SELECT count(*), coalesce(sum(Amount),0) FROM CardBill WHERE OpType='退卡管理' AND OpTime BETWEEN :a AND :b"},
    {Report::CardChange, "换卡查询", "SELECT * FROM ChangeCard WHERE OpTime BETWEEN :a AND :b ORDER BY OpTime DESC",
     "SELECT count(*) FROM ChangeCard WHERE OpTime BETWEEN :a AND :b"},
    {Report::Reversal, "冲帐查询", CARD_BILL_ROWS "OpType='冲账管理' AND OpTime BETWEEN :a AND :b ORDER BY OpTime DESC",
     "SELECT count(*), coalesce(sum(Amount),0) FROM CardBill WHERE OpType='冲账管理' AND OpTime BETWEEN :a AND :b"},
    {Report::PointsAdjustment, "积分增减表",
     CARD_BILL_ROWS "OpType='积分增减' AND OpTime BETWEEN :a AND :b ORDER BY OpTime",
     "SELECT count(*), coalesce(sum(Amount),0) FROM CardBill WHERE OpType='积分增减' AND OpTime BETWEEN :a AND :b"},
    {Report::PointsCarryOver, "积分结转查询",
     CARD_BILL_ROWS "OpType='积分结转' AND OpTime BETWEEN :a AND :b ORDER BY OpTime",
     "SELECT count(*), coalesce(sum(kycs),0), coalesce(sum(Amount),0) FROM CardBill WHERE OpType='积分结转' AND OpTime "
     "BETWEEN :a AND :b"},
    {Report::CardJournal, "明细查询", CARD_BILL_ROWS "OpTime BETWEEN :a AND :b ORDER BY OpTime",
     "SELECT count(*) FROM CardBill WHERE OpTime BETWEEN :a AND :b"},
    {Report::Exchange, "兑换查询", "SELECT * FROM jf_thsp WHERE THRQ BETWEEN :a AND :b ORDER BY THRQ DESC",
     "SELECT count(*), coalesce(sum(spnum),0) FROM jf_thsp WHERE THRQ BETWEEN :a AND :b"},
    {Report::Salesperson, "业务员统计", "SELECT * FROM ywy WHERE fdatetime BETWEEN :a AND :b ORDER BY fdatetime DESC",
     "SELECT count(*), coalesce(sum(fcardje),0), coalesce(sum(fcardzsje),0), coalesce(sum(fcardkyj),0) FROM ywy WHERE "
     "fdatetime BETWEEN :a AND :b"},
    {Report::Expense, "支出查询", "SELECT * FROM zcqd WHERE OpTime BETWEEN :a AND :b ORDER BY OpTime DESC",
     "SELECT count(*), coalesce(sum(Amount),0) FROM zcqd WHERE OpTime BETWEEN :a AND :b"},
    {Report::SalesSummary, "消费统计",
     "SELECT *, CurrJF / 100.0 FROM ConsumeMaster WHERE ConsumeTime BETWEEN :a AND :b ORDER BY ConsumeTime DESC",
     "SELECT count(*), coalesce(sum(FeeTotal),0), coalesce(sum(RealFeeTotal),0), coalesce(sum(realcard),0), "
     "coalesce(sum(cardzsje),0), coalesce(sum(RealCash),0),"
     " coalesce(sum(xyk),0), coalesce(sum(djq),0), coalesce(sum(mdan),0), coalesce(sum(CurrJF),0) FROM ConsumeMaster "
     "WHERE ConsumeTime BETWEEN :a AND :b"},
    {Report::SoldLines, "销量查询",
     "SELECT d.*, m.CardID, m.UserID, m.ConsumeTime, c.cpname FROM ConsumeMaster m JOIN ConsumeDetail d ON"
     " d.ConsumeSN = m.ConsumeSN LEFT JOIN cplb c ON c.id = d.splx WHERE m.ConsumeTime BETWEEN :a AND :b"
     " ORDER BY m.ConsumeTime DESC",
     "SELECT count(*), coalesce(sum(d.Num),0), coalesce(sum(d.Cost),0), coalesce(sum(d.RealPay),0) FROM ConsumeMaster "
     "m JOIN ConsumeDetail d ON"
     " d.ConsumeSN = m.ConsumeSN WHERE m.ConsumeTime BETWEEN :a AND :b"},
    {Report::StockMovements, "进退货查询",
     "SELECT s.spmc, s.jm, s.dw, j.* FROM jhd j LEFT JOIN spinfo s ON s.id = j.spid WHERE j.jhrq BETWEEN"
     " substr(:a, 1, 10) AND substr(:b, 1, 10) ORDER BY j.jhrq DESC",
     "SELECT count(*), coalesce(sum(sl),0), coalesce(sum(zje),0) FROM jhd WHERE jhrq BETWEEN substr(:a, 1, 10) AND "
     "substr(:b, 1, 10)"},
    {Report::StockTakes, "盘库信息查询", "SELECT * FROM pdmx WHERE pdtime BETWEEN :a AND :b ORDER BY pdtime DESC",
     "SELECT count(*), coalesce(sum(kc),0), coalesce(sum(pds),0), coalesce(sum(yks),0) FROM pdmx WHERE pdtime BETWEEN "
     ":a AND :b"},
};

// The name is left-aligned in a 16-wide field, after which the field width is reset so the numbers
// keep their own printf widths. The ratio is the report time over the plain time: plain 2.00 ms
// and report 3.00 ms print as 1.50. A plain time of zero prints 0.00 instead of dividing by zero.
void line(const QString &name, qint64 rows, double plain, double ours)
{
    out << qSetFieldWidth(16) << Qt::left << name << qSetFieldWidth(0)
        << QString::asprintf("rows %8lld   plain %8.2f ms   report %8.2f ms   ratio %5.2f", rows, plain, ours,
                             plain > 0 ? ours / plain : 0.0)
        << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    // A QApplication rather than a core application, because report windows are built and shown
    // near the end; the usage in the heading runs it offscreen.
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: bench_reports <database file> [part]" << Qt::endl;
        return 2;
    }
    QString err;
    // The argument is given to openShop unchanged; later, on a file, the same argv[1] is also
    // opened directly through sqlite3.
    if (!bench::openShop(QString::fromLocal8Bit(argv[1]), &err)) {
        QTextStream(stderr) << "cannot open: " << err << Qt::endl;
        return 1;
    }
    const QSqlDatabase db = Database::get();
    // With no filter every part runs. Otherwise a part runs when its name contains the filter:
    // "明细查询" selects both the journal row and "明细查询 footer", and "window" selects only the window
    // loop.
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    auto runs = [&](const QString &part) { return only.isEmpty() || part.contains(only); };
    // The newest sale fixes the period. Only the first ten characters of its time are parsed as a
    // day. An empty ConsumeMaster gives NULL, an invalid date, and the early exit below.
    QSqlQuery lastQ = exec(db, u"SELECT max(ConsumeTime) FROM ConsumeMaster"_s);
    lastQ.next();
    const QDate lastDay = QDate::fromString(lastQ.value(0).toString().left(10), u"yyyy-MM-dd"_s);
    if (!lastDay.isValid()) {
        QTextStream(stderr) << "the database holds no sales" << Qt::endl;
        return 1;
    }
    // Table sizes are printed first so each figure can be read against the volume behind it.
    for (const char *t :
         {"CardBill", "ConsumeMaster", "ConsumeDetail", "ChangeCard", "jf_thsp", "ywy", "zcqd", "jhd", "pdmx"}) {
        QSqlQuery q = exec(db, u"SELECT count(*) FROM "_s + QString::fromLatin1(t));
        q.next();
        out << "  " << t << ": " << q.value(0).toLongLong() << " rows" << Qt::endl;
    }

    // The month ends on the last sale's day and starts the day after the same day one month
    // earlier. For a last day on the 15th, it runs from the 16th of the previous month at midnight
    // to the 15th at 23:59:59. A last day on the 31st after a 30-day month clamps back to the
    // 30th, and the added day makes the 1st.
    ReportFilter month;
    month.from = QDateTime(lastDay.addMonths(-1).addDays(1), QTime(0, 0));
    month.to = QDateTime(lastDay, QTime(23, 59, 59));
    // Both ends are bound as text in the database's own date format, so the plain statements
    // compare them the same way the report queries do.
    const QVariantMap period{{u":a"_s, fmt::dbDateTime(month.from)}, {u":b"_s, fmt::dbDateTime(month.to)}};
    out << bench::loadLine() << Qt::endl;
    out << "one month: " << fmt::dbDateTime(month.from) << " .. " << fmt::dbDateTime(month.to) << Qt::endl;

    // `rows` is whatever the last plain run counted; the report side is not counted, and the two
    // are only assumed to agree.
    for (const Plain &p : kPlain) {
        if (!runs(QString::fromUtf8(p.name)))
            continue;
        qint64 rows = 0;
        const auto [plain, ours] = bestInTurn(
            [&] {
                rows = drain(exec(db, QString::fromUtf8(p.rows), period));
                drain(exec(db, QString::fromUtf8(p.sums), period));
            },
            [&] {
                // A new model each run, so nothing loaded by an earlier run is reused and every
                // run pays for the full query.
                QueryTableModel model;
                model.setColumns(reportColumns(p.report));
                model.setQuery(db, reportQuery(p.report, month, db));
                model.select();   // first rows and the footer's sums
                model.fetchAll(); // and every other row, as the plain statement reads them
            });
        line(QString::fromUtf8(p.name), rows, plain, ours);
    }
    // The plain ranking groups non-cancelled lines by name, code, price and barcode. It drops
    // sales whose CardID is '卡消费' and keeps NULL CardIDs. A second statement sums the payment
    // columns over the same sales.
    if (runs(u"销量排行榜"_s)) {
        // The ranking takes its range from `half`, so it has its own bind map, built from the same
        // two ends as the month.
        const RankingHalf half{QString(), month.from, month.to};
        const QVariantMap binds{{u":a"_s, fmt::dbDateTime(half.from)}, {u":b"_s, fmt::dbDateTime(half.to)}};
        qint64 rows = 0;
        const auto [plain, ours] = bestInTurn(
            [&] {
                rows = drain(exec(
                    db,
                    u"SELECT d.ConItemName, d.SM1, d.Price, d.conTM, coalesce(sum(d.Num),0), coalesce(sum(d.RealPay),0)"
                    " FROM ConsumeMaster m JOIN ConsumeDetail d ON d.ConsumeSN = m.ConsumeSN"
                    " WHERE m.ConsumeTime BETWEEN :a AND :b AND d.iscancelM = 0"
                    " AND (m.CardID IS NULL OR m.CardID <> '卡消费')"
                    " GROUP BY d.ConItemName, d.SM1, d.Price, d.conTM"_s,
                    binds));
                drain(exec(db,
                           u"SELECT coalesce(sum(realcard),0), coalesce(sum(cardzsje),0), coalesce(sum(RealCash),0), "
                           u"coalesce(sum(xyk),0), coalesce(sum(djq),0)"
                           " FROM ConsumeMaster WHERE ConsumeTime BETWEEN :a AND :b"
                           " AND (CardID IS NULL OR CardID <> '卡消费')"_s,
                           binds));
            },
            [&] {
                QueryTableModel model;
                model.setColumns(rankingColumns());
                loadRanking(model, db, half);
                rankingTotals(db, half);
            });
        line(u"销量排行榜"_s, rows, plain, ours);
    }
    // The plain side groups the card journal by operation type and sums the sales in the period.
    // The printed row count is a fixed 1, since the result is one set of shift figures.
    if (runs(u"交班统计"_s)) {
        const ShiftPeriod shift{QString(), month.from, month.to};
        const auto [plain, ours] = bestInTurn(
            [&] {
                drain(exec(db,
                           u"SELECT OpType, coalesce(sum(Amount),0), coalesce(sum(zsje),0), coalesce(sum(fkyj),0), "
                           u"coalesce(sum(kycs),0), count(*) FROM CardBill"
                           " WHERE OpTime BETWEEN :a AND :b GROUP BY OpType"_s,
                           period));
                drain(exec(db,
                           u"SELECT coalesce(sum(realcard),0), coalesce(sum(RealCash),0), count(*) FROM ConsumeMaster"
                           " WHERE ConsumeTime BETWEEN :a AND :b"_s,
                           period));
            },
            [&] { shiftFigures(db, shift); });
        line(u"交班统计"_s, 1, plain, ours);
    }

    // The journal's footer over every row, as the window reads it, against
    // the count through the time index.
    if (runs(u"明细查询 footer"_s)) {
        // Covers every row: a fixed early start up to the end of the last day.
        ReportFilter all;
        all.from = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        all.to = QDateTime(lastDay, QTime(23, 59, 59));
        const QVariantMap whole{{u":a"_s, fmt::dbDateTime(all.from)}, {u":b"_s, fmt::dbDateTime(all.to)}};
        // The query is set and selected once, outside the timing. Each timed report run only calls
        // setColumns on this already loaded model.
        QueryTableModel summing;
        summing.setQuery(db, reportQuery(Report::CardJournal, all, db));
        summing.select();
        qint64 rows = 0;
        const auto [plain, ours] = bestInTurn(
            [&] {
                QSqlQuery q = exec(db, u"SELECT count(*) FROM CardBill WHERE OpTime BETWEEN :a AND :b"_s, whole);
                q.next();
                rows = q.value(0).toLongLong();
            },
            [&] { summing.setColumns(reportColumns(Report::CardJournal)); });
        line(u"明细查询 footer, all rows"_s, rows, plain, ours);
        // Prints only when the footer's count (column 1) differs from the indexed count. Silence
        // means they agree.
        if (summing.footerText(1) != QString::number(rows))
            out << "  the footer says " << summing.footerText(1) << " rows" << Qt::endl;
        // The file engine's plan of the count (a server plans its own way).
        if (!isServer(db)) {
            QSqlQuery plan =
                exec(db,
                     u"EXPLAIN QUERY PLAN SELECT COUNT(*) FROM ("_s +
                         reportQuery(Report::CardJournal, all, db).sql.section(u" ORDER BY "_s, 0, 0) + u")"_s,
                     reportQuery(Report::CardJournal, all, db).binds);
            while (plan.next())
                out << "  plan: " << plan.value(3).toString() << Qt::endl;
        }
    }

    // Exporting the newest 100,000 lines of "销量查询", as the window's
    // export button does with the list open, against sqlite3 and
    // libxlsxwriter writing the same sheet (on a file; on a server the
    // export alone is timed).
    if (runs(u"销量查询 export"_s)) {
        // The time of the 100,000th newest line. BETWEEN is inclusive, so lines sharing that time
        // are all kept and the export can hold slightly more than 100,000. With fewer lines,
        // `next()` fails and the month's start is used instead.
        QSqlQuery edge = exec(db, u"SELECT m.ConsumeTime FROM ConsumeMaster m JOIN ConsumeDetail d ON"
                                  " d.ConsumeSN = m.ConsumeSN ORDER BY m.ConsumeTime DESC LIMIT 1 OFFSET 99999"_s);
        ReportFilter lines;
        lines.from = edge.next() ? fmt::parseDbDateTime(edge.value(0).toString()) : month.from;
        lines.to = QDateTime(lastDay, QTime(23, 59, 59));
        QTemporaryDir dir;
        const QString oursFile = dir.filePath(u"ours.xlsx"_s), plainFile = dir.filePath(u"plain.xlsx"_s);
        const std::vector<ColumnSpec> columns = reportColumns(Report::SoldLines);
        // Here the period is written into the text as literals, not bound, and the result is
        // converted to UTF-8 for the sqlite3 C interface. The order is time, then sale number,
        // then line ID, all descending, so ties break in a fixed way and the two sheets can be
        // compared byte for byte.
        const QByteArray plainSql =
            (u"SELECT m.CardID, c.cpname, d.dsppp, d.Price, d.Num, d.Cost, d.Rebate, d.RealPay, d.SM1, d.ConsumeSN,"
             " d.conTM, d.condw, m.ConsumeTime, m.UserID FROM ConsumeMaster m JOIN ConsumeDetail d ON"
             " d.ConsumeSN = m.ConsumeSN LEFT JOIN cplb c ON c.id = d.splx WHERE m.ConsumeTime BETWEEN '"_s +
             fmt::dbDateTime(lines.from) + u"' AND '"_s + fmt::dbDateTime(lines.to) +
             u"' AND d.iscancelM = 0 AND (m.CardID IS NULL OR m.CardID <> '卡消费')"
             " ORDER BY m.ConsumeTime DESC, m.ConsumeSN DESC, d.ID DESC"_s)
                .toUtf8();
        // The model is queried once, untimed, so each timed export starts from a list that is
        // already open, as in the window.
        QueryTableModel model;
        model.setColumns(columns);
        model.setQuery(db, reportQuery(Report::SoldLines, lines, db));
        model.select();
        QString error;
        // A failed export is printed but still timed; the runs carry on.
        auto ours = [&](int) {
            if (!writeWorkbook(model, oursFile, &error))
                out << "export failed: " << error << Qt::endl;
        };
        // On a server there is nothing for sqlite3 to open, so only the export runs: five times,
        // reported as best and median.
        if (isServer(db)) {
            std::vector<double> times;
            for (int i = 0; i < 5; ++i) {
                QElapsedTimer t;
                t.start();
                ours(i);
                times.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            out << QString::asprintf("销量查询 export     report best %.1f ms, median %.1f ms (the plain side reads "
                                     "a file only)",
                                     bench::best(times), bench::median(times))
                << Qt::endl;
        } else {
            sqlite3 *plainDb = nullptr;
            // The return code is not checked; a failure here shows up in the plain export's
            // result.
            sqlite3_open_v2(argv[1], &plainDb, SQLITE_OPEN_READONLY, nullptr);
            long long rows = 0;
            // `s.a` holds the plain times and `s.b` the report times. `rows` is the plain export's
            // count from its last run.
            const bench::Sides s = bench::inTurn(
                5,
                [&](int) {
                    rows = bench::plainExport(plainDb, plainSql.constData(), bench::plainColumns(columns),
                                              QFile::encodeName(plainFile).constData());
                },
                ours);
            sqlite3_close(plainDb);
            line(u"销量查询 export"_s, rows, bench::best(s.a), bench::best(s.b));
            // The sheets are compared after all runs, so only the last file each side wrote is
            // checked.
            out << QString::asprintf("  median: plain %.1f ms, report %.1f ms, ratio %.2f; same sheet bytes: %s",
                                     bench::median(s.a), bench::median(s.b), bench::median(s.b) / bench::median(s.a),
                                     bench::sheetBytes(oursFile) == bench::sheetBytes(plainFile) ? "yes" : "NO")
                << Qt::endl;
        }
    }

    // Windows over every row: opened, queried and shown, first screen drawn.
    AppContext ctx(std::make_shared<SystemClock>());
    // The windows need a context, but this benchmark uses no till devices.
    useNoDevices(ctx);
    for (Report r : {Report::SoldLines, Report::CardJournal, Report::SalesSummary}) {
        // The filter is the same for every report, so the loop either runs all three windows or
        // stops before the first.
        if (!runs(u"window"_s))
            break;
        QElapsedTimer t;
        t.start();
        // One timer spans the whole sequence. The printed parts are differences between its
        // readings: rows is queried minus built, shown is ms minus queried.
        ReportWindow w(ctx, r);
        // Spans every row, from the same fixed early start as the footer part to the end of the
        // last day.
        w.start()->setValue(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        w.end()->setValue(QDateTime(lastDay, QTime(23, 59, 59)));
        const double built = double(t.nsecsElapsed()) / 1e6;
        w.runQuery();
        const double queried = double(t.nsecsElapsed()) / 1e6;
        w.show();
        QApplication::processEvents();
        // Repainting the viewport right away makes sure the first screen has been drawn before the
        // time is read.
        w.grid()->view()->viewport()->repaint();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // The footer's sums are read in another thread meanwhile.
        w.grid()->model()->waitForFooter();
        // Measured from the same start, so this includes building, querying and showing.
        const double summed = double(t.nsecsElapsed()) / 1e6;
        out << "window " << w.windowTitle() << " over all rows: "
            << QString::asprintf("open with its first rows in %.0f ms (built %.0f, rows %.0f, shown %.0f); footer "
                                 "after %.0f ms, %s rows; peak %lld MiB",
                                 ms, built, queried - built, ms - queried, summed,
                                 qPrintable(w.grid()->model()->footerText(1)), peakMiB())
            << Qt::endl;
    }
    // Printed again at the end so the load can be compared with the reading taken before the parts
    // ran.
    out << bench::loadLine() << Qt::endl;
    return 0;
}
