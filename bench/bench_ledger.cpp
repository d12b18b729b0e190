// Times the ledger check of a shop's database against the plainest
// statements that read the same tables once, side by side.
//
//   bench_ledger FILE [runs]        (default 5 runs)
//
// FILE is a generated shop (huiyuan-admin init --demo with the README's
// sizes). The plain side steps through every row of CardInfo, CardBill and
// ConsumeMaster with the columns the check reads, through the bare sqlite3
// C API on a read-only connection; the check runs through the program's own
// connection. The two take turns at going first; the machine's load
// is printed with each run.
#include "cards/ledger.h"
#include "core/database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace hy;

namespace {

QTextStream out(stdout);

QString load()
{
    double avg[3] = {0, 0, 0};
    if (::getloadavg(avg, 3) != 3)
        return QStringLiteral("?");
    return QStringLiteral("%1 %2 %3").arg(avg[0], 0, 'f', 2).arg(avg[1], 0, 'f', 2).arg(avg[2], 0, 'f', 2);
}

// Every row of the three tables, each read once; returns the rows read.
qint64 plainRead(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    const char *statements[] = {
        "SELECT CardID, Balance, zsje, CurrentScore, TotalScore, TotalExpenditure FROM CardInfo",
        "SELECT ID, CardID, OpType, Amount, zsje, kycs, ConsumeSN, yebd, CardType FROM CardBill",
        "SELECT ConsumeSN, CardID, realcard, cardzsje, CurrJF, jffx, RealFeeTotal FROM ConsumeMaster",
    };
    qint64 rows = 0;
    double sink = 0;
    for (const char *sql : statements) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql, sqlite3_errmsg(db));
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) {
                if (sqlite3_column_type(st, i) == SQLITE_TEXT)
                    sink += sqlite3_column_bytes(st, i);
                else
                    sink += sqlite3_column_double(st, i);
            }
            ++rows;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return sink == -1 ? 0 : rows;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v[v.size() / 2] + v[(v.size() - 1) / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        out << "usage: bench_ledger FILE [runs]" << Qt::endl;
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QString why;
    if (!Database::open(path, &why))
        qFatal("%s", qPrintable(why));
    std::vector<double> checks, plains;
    ledger::Report report;
    qint64 rows = 0;
    for (int run = 0; run < runs; ++run) {
        for (int side = 0; side < 2; ++side) {
            QElapsedTimer t;
            if ((run + side) % 2 == 0) {
                t.start();
                report = ledger::check(Database::get());
                checks.push_back(t.nsecsElapsed() / 1e6);
            } else {
                t.start();
                rows = plainRead(path);
                plains.push_back(t.nsecsElapsed() / 1e6);
            }
        }
        out << "run " << run + 1 << ": check " << checks.back() << " ms, plain " << plains.back() << " ms, load "
            << load() << Qt::endl;
    }
    out << "cards " << report.cards << ", journal rows " << report.journalRows << ", sales " << report.sales
        << ", rows read plainly " << rows << ", disagreements " << report.disagreements.size() << Qt::endl;
    const double c = median(checks), p = median(plains);
    out << "median: check " << c << " ms, plain " << p << " ms, ratio " << (p > 0 ? c / p : 0) << Qt::endl;
    Database::close();
    return report.holds() ? 0 : 1;
}
