// Times the lookups the till makes on a large database.
//
//   huiyuan-admin init --demo --members 100000 --days 365 --sales-per-day 300 --goods 2000
//   bench_lookup <program folder>/data/DozIrezIdo.dat
//
// Each lookup runs with a different key each time, through the program's SQL
// layer and through the bare sqlite3 C API, the two taking turns at going
// first; the figures are the mean and the slowest run of each. The expiry
// sweep runs on a copy of the file.
#include "core/app_context.h"
#include "core/data_module.h"
#include "core/database.h"
#include "core/sqlite_cursor.h"
#include "core/text_format.h"
#include "devices/till_devices.h"

#include "bench_common.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

// Runs one lookup `runs` times with the keys `binds(i)` gives: through the
// program's SQL layer, and as the plainest program would, through the sqlite3
// C API on the same connection (every value of every row read). The two take
// turns at going first; prints the means, the slowest runs and the ratio.
void measure(const QString &name, int runs, const QString &sql, const std::function<QVariantMap(int)> &binds)
{
    const QSqlDatabase db = Database::get();
    // Both sides run on the default connection: the SQL layer through db, the plain side through
    // its raw handle.
    sqlite3 *handle = SqliteCursor::handleOf(db);
    const QByteArray text = sql.toUtf8();
    // Rows are counted on the SQL-layer side only, so "rows/run" divides that side's total by
    // runs.
    qint64 rows = 0;
    const bench::Sides s = bench::inTurn(
        runs,
        [&](int i) {
            QSqlQuery q = exec(db, sql, binds(i));
            while (q.next())
                ++rows;
        },
        [&](int i) {
            sqlite3_stmt *st = nullptr;
            // The plain side prepares, binds, steps and finalizes within each run, so preparing is
            // part of its time too.
            sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &st, nullptr);
            const QVariantMap values = binds(i);
            for (auto it = values.cbegin(); it != values.cend(); ++it) {
                // The map keys carry their colon, as ":id", which is the name
                // sqlite3_bind_parameter_index looks up.
                const int index = sqlite3_bind_parameter_index(st, it.key().toUtf8().constData());
                // Every value is bound as text, whatever type its QVariant holds.
                const QByteArray v = it.value().toString().toUtf8();
                sqlite3_bind_text(st, index, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            }
            const int columns = sqlite3_column_count(st);
            double sink = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                // Every column of every row is read: text by its byte count, other types as a
                // double, summed into sink.
                for (int c = 0; c < columns; ++c)
                    sink += sqlite3_column_type(st, c) == SQLITE_TEXT ? sqlite3_column_bytes(st, c)
                                                                      : sqlite3_column_double(st, c);
            }
            sqlite3_finalize(st);
            // The test gives sink's sum a use; nothing is printed.
            if (sink == -1)
                out << "";
        });
    // The ratio is our mean over the plain mean, 0 when the plain mean is 0; 200 runs finding 400
    // rows show rows/run 2.0.
    const double ours = bench::mean(s.a), plain = bench::mean(s.b);
    out << qSetFieldWidth(44) << Qt::left << name << qSetFieldWidth(0)
        << QString::asprintf("%5d runs  mean %9.3f ms (max %9.3f)  plain %9.3f ms (max %9.3f)  ratio %5.2f  "
                             "rows/run %.1f",
                             runs, ours, bench::worst(s.a), plain, bench::worst(s.b), plain > 0 ? ours / plain : 0.0,
                             double(rows) / runs)
        << Qt::endl;
}

QStringList sample(const QSqlDatabase &db, const QString &sql, int n)
{
    // Evenly spread keys: every k-th row of the table.
    const int total = scalar(db, u"SELECT count(*) FROM ("_s + sql + u")"_s).toInt();
    QStringList keys;
    QSqlQuery q = exec(db, sql + u""_s);
    // Keys spread evenly over the rows: 100000 rows and n = 200 give a step of 500, rows 0, 500,
    // …, 99500, i.e. 200 keys; with fewer rows than n the step is 1 and every row is taken; n of 0
    // gives no keys.
    const int step = std::max(1, total / std::max(n, 1));
    for (int i = 0; q.next(); ++i)
        if (i % step == 0 && keys.size() < n)
            keys << q.value(0).toString();
    return keys;
}

QString likePrefix(const QString &text)
{
    QString t = text;
    // The backslash is doubled first, so the backslashes added for % and _ are not doubled again;
    // "a_b" becomes "a\_b%", which the queries read with ESCAPE '\'.
    t.replace(u"\\"_s, u"\\\\"_s).replace(u"%"_s, u"\\%"_s).replace(u"_"_s, u"\\_"_s);
    return t + u'%';
}

// Times the lookups; returns the day of the last sale (invalid on failure).
QDate lookups(const QString &path)
{
    QElapsedTimer openTimer;
    openTimer.start();
    QString err;
    if (!Database::open(path, &err)) {
        QTextStream(stderr) << "cannot open " << path << ": " << err << Qt::endl;
        return {};
    }
    // nsecsElapsed keeps fractions of a millisecond, e.g. 2345678 ns gives 2.346 ms.
    const double openMs = double(openTimer.nsecsElapsed()) / 1e6;
    const QSqlDatabase db = Database::get();

    out << bench::loadLine() << Qt::endl;
    // Integer division, so the size is shown in whole MB, rounded down.
    out << "database: " << path << " (" << QFile(path).size() / (1024 * 1024) << " MB)" << Qt::endl;
    for (const char *t : {"CardInfo", "CustomerInfo", "ConsumeMaster", "ConsumeDetail", "CardBill", "OpLog", "spinfo"})
        out << "  " << t << ": " << scalar(db, u"SELECT count(*) FROM "_s + QString::fromLatin1(t)).toLongLong()
            << " rows" << Qt::endl;
    out << QString::asprintf("%-44s%9.3f ms", "open (checks and pragmas)", openMs) << Qt::endl;

    const int runs = 200;
    const QStringList cards = sample(db, u"SELECT CardID FROM CardInfo ORDER BY CardID"_s, runs);
    const QStringList names = sample(db, u"SELECT CustomerName FROM CustomerInfo ORDER BY CustomerID"_s, runs);
    const QStringList ids = sample(db, u"SELECT CPH FROM CustomerInfo ORDER BY CustomerID"_s, runs);
    const QStringList mobiles = sample(db, u"SELECT Mobile FROM CustomerInfo ORDER BY CustomerID"_s, runs);
    const QStringList phones =
        sample(db, u"SELECT Telephone FROM CustomerInfo WHERE Telephone <> '' ORDER BY CustomerID"_s, runs);
    const QStringList codes = sample(db, u"SELECT jm FROM spinfo ORDER BY id"_s, runs);
    const QString last = scalar(db, u"SELECT max(ConsumeTime) FROM ConsumeMaster"_s).toString();
    // The first ten characters are read as yyyy-MM-dd; a table with no sales gives an empty string
    // and an invalid date.
    const QDate lastDay = QDate::fromString(last.left(10), u"yyyy-MM-dd"_s);
    // The card lookups below index cards with i % cards.size(), which needs at least one key.
    if (cards.isEmpty() || !lastDay.isValid()) {
        QTextStream(stderr) << "the database holds no members or no sales" << Qt::endl;
        return {};
    }
    // day(0) is the last sale's day and day(1) the day before, as yyyy-MM-dd text compared with
    // the stored times.
    auto day = [&](int back) { return lastDay.addDays(-back).toString(u"yyyy-MM-dd"_s); };

    // Single-key lookups run 200 times; the prefix, day and month scans run 20 or 5 times.
    measure(u"card number (card, member, type)"_s, runs,
            u"SELECT c.*, m.CustomerName, m.Mobile, t.TypeName, t.Rebate FROM CardInfo c"
            " JOIN CustomerInfo m ON m.CustomerID=c.CustomerID"
            " JOIN RebateInfo t ON t.CardType=c.CardType WHERE c.CardID=:id"_s,
            [&](int i) -> QVariantMap {
                return {{u":id"_s, cards.at(i % cards.size())}};
            });
    measure(u"member name, exact"_s, runs, u"SELECT * FROM CustomerInfo WHERE CustomerName=:n"_s,
            [&](int i) -> QVariantMap {
                return {{u":n"_s, names.at(i % names.size())}};
            });
    measure(u"member name, LIKE prefix"_s, 20, u"SELECT * FROM CustomerInfo WHERE CustomerName LIKE :n ESCAPE '\\'"_s,
            [&](int i) -> QVariantMap {
                return {{u":n"_s, likePrefix(names.at(i % names.size()).left(2))}};
            });
    measure(u"member name, range prefix"_s, 20,
            u"SELECT * FROM CustomerInfo WHERE CustomerName >= :a AND CustomerName < :b"_s, [&](int i) -> QVariantMap {
                const QString p = names.at(i % names.size()).left(2);
                // The half-open range from p to p followed by U+FFFF takes the names that start
                // with p, using plain comparisons instead of LIKE.
                return {{u":a"_s, p}, {u":b"_s, p + QChar(0xFFFF)}};
            });
    measure(u"identity number"_s, runs, u"SELECT * FROM CustomerInfo WHERE CPH=:c"_s, [&](int i) -> QVariantMap {
        return {{u":c"_s, ids.at(i % ids.size())}};
    });
    measure(u"mobile"_s, runs, u"SELECT * FROM CustomerInfo WHERE Mobile=:t"_s, [&](int i) -> QVariantMap {
        return {{u":t"_s, mobiles.at(i % mobiles.size())}};
    });
    // phones holds only members with a telephone; with none, this lookup is left out.
    if (!phones.isEmpty())
        measure(u"telephone or mobile"_s, runs, u"SELECT * FROM CustomerInfo WHERE Telephone=:t OR Mobile=:t"_s,
                [&](int i) -> QVariantMap {
                    return {{u":t"_s, phones.at(i % phones.size())}};
                });
    measure(u"goods code prefix (LIKE, 3 chars)"_s, runs,
            u"SELECT * FROM spinfo WHERE jm LIKE :p ESCAPE '\\' ORDER BY jm"_s, [&](int i) -> QVariantMap {
                return {{u":p"_s, likePrefix(codes.at(i % codes.size()).left(3))}};
            });
    measure(u"goods code prefix (LIKE, full code)"_s, runs,
            u"SELECT * FROM spinfo WHERE jm LIKE :p ESCAPE '\\' ORDER BY jm"_s, [&](int i) -> QVariantMap {
                return {{u":p"_s, likePrefix(codes.at(i % codes.size()))}};
            });
    measure(u"OpLog, one day"_s, 20, u"SELECT * FROM OpLog WHERE OpTime >= :a AND OpTime < :b ORDER BY OpTime"_s,
            [&](int i) -> QVariantMap {
                // Run i covers day(i+1) up to day(i), so run 0 is the day before the last sale's
                // day, run 1 the one before that, and so on.
                return {{u":a"_s, day(i + 1)}, {u":b"_s, day(i)}};
            });
    measure(u"OpLog, one month"_s, 5, u"SELECT * FROM OpLog WHERE OpTime >= :a AND OpTime < :b ORDER BY OpTime"_s,
            [&](int i) -> QVariantMap {
                return {{u":a"_s, day(30 * (i + 1))}, {u":b"_s, day(30 * i)}};
            });
    measure(u"sales of a day (totals)"_s, 20,
            u"SELECT count(*), sum(FeeTotal), sum(RealFeeTotal), sum(realcard), sum(RealCash)"
            " FROM ConsumeMaster WHERE ConsumeTime >= :a AND ConsumeTime < :b AND IsCanceled=0"_s,
            [&](int i) -> QVariantMap {
                // Here run i starts at day(i), so run 0 reaches from the last sale's day to the
                // day after it, the last sale's day itself.
                return {{u":a"_s, day(i)}, {u":b"_s, day(i - 1)}};
            });
    measure(u"sales of a month (rows)"_s, 5,
            u"SELECT * FROM ConsumeMaster WHERE ConsumeTime >= :a AND ConsumeTime < :b"
            " AND IsCanceled=0 ORDER BY ConsumeTime"_s,
            [&](int i) -> QVariantMap {
                // Run i covers the 30 days ending 30·i days before the last sale's day; five runs
                // reach about 150 days back.
                return {{u":a"_s, day(30 * (i + 1))}, {u":b"_s, day(30 * i)}};
            });
    measure(u"sales of a month by goods"_s, 5,
            u"SELECT d.ConsumeItemID, d.ConItemName, sum(d.Num), sum(d.RealPay) FROM ConsumeDetail d"
            " JOIN ConsumeMaster m ON m.ConsumeSN=d.ConsumeSN"
            " WHERE m.ConsumeTime >= :a AND m.ConsumeTime < :b AND m.IsCanceled=0 AND d.iscancelM=0"
            " GROUP BY d.ConsumeItemID, d.ConItemName ORDER BY sum(d.Num) DESC"_s,
            [&](int i) -> QVariantMap {
                return {{u":a"_s, day(30 * (i + 1))}, {u":b"_s, day(30 * i)}};
            });
    measure(u"card journal of one card"_s, runs, u"SELECT * FROM CardBill WHERE CardID=:id ORDER BY OpTime"_s,
            [&](int i) -> QVariantMap {
                return {{u":id"_s, cards.at(i % cards.size())}};
            });
    return lastDay;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: bench_lookup <database file>" << Qt::endl;
        return 2;
    }
    const QString path = args.at(1);
    // The lookups run on the file itself; it is closed before it is copied for the sweeps.
    const QDate lastDay = lookups(path);
    Database::close();
    if (!lastDay.isValid())
        return 1;

    // The sweep changes the file: it runs on copies, once as at any start
    // (nothing due) and once three years on (most cards due).
    QTemporaryDir tmp;
    for (int years : {0, 3}) {
        const QString copy = tmp.filePath(u"sweep.dat"_s);
        // QFile::copy does not overwrite an existing file, so the copy from the previous pass is
        // removed first.
        QFile::remove(copy);
        if (!QFile::copy(path, copy)) {
            QTextStream(stderr) << "cannot copy the database" << Qt::endl;
            return 1;
        }
        // The fixed clock reads 23:59:59 on the last sale's day, moved on by `years`, and the
        // sweep sees that moment as now.
        AppContext ctx(std::make_shared<FixedClock>(QDateTime(lastDay.addYears(years), QTime(23, 59, 59))));
        useNoDevices(ctx);
        QString err;
        if (!Database::open(copy, &err))
            return 1;
        QElapsedTimer t;
        t.start();
        // Only the sweep is timed; the count it returns is printed beside the time.
        const int changed = SweepExpiredCards(ctx);
        out << QString::asprintf("%-44s%9.3f ms  cards changed %d",
                                 years ? "expiry sweep, three years on" : "expiry sweep, at start",
                                 double(t.nsecsElapsed()) / 1e6, changed)
            << Qt::endl;
        // The copy is closed before the next pass removes and replaces it.
        Database::close();
    }
    out << bench::loadLine() << Qt::endl;
    return 0;
}
