// Times the confirmation of a stock-take over a large goods table against
// the same statements run as one bare SQLite transaction, side by side.
//
//   bench_stock_take [goods] [runs]        (default 100000 goods, 5 runs)
//
// A database with `goods` counted stock goods is built once in a temporary
// folder; every run confirms on a fresh copy of it, the till's way (the
// stock-take engine through the shared connection, with its question
// answered and its log row) and the bare way (sqlite3 C API, the same
// pragmas, BEGIN ... COMMIT), alternating which goes first.
#include "core/app_context.h"
#include "core/database.h"
#include "core/password_hash.h"
#include "core/schema.h"
#include "core/text_format.h"
#include "devices/till_devices.h"
#include "stock/stock_take.h"

#include "bench_common.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

using namespace hy;

namespace {

// Each confirmation is reported with qFatal on failure, so a run that does not complete stops the
// whole benchmark rather than leaving a gap in the figures.
QTextStream out(stdout);

// Answers every question yes and drops every message, so stocktake::confirm goes on to its writes
// with no one at the keyboard.
class YesPrompter : public Prompter {
public:
    void message(const QString &, const QString &, Icon) override {}
    bool question(const QString &, const QString &, Icon) override { return true; }
};

// The connection lives in its own block, so the QSqlDatabase handle is gone before removeDatabase
// drops the named connection. The master is seeded with the hash of an empty password, one goods
// category and `goods` goods, all in one transaction.
void build(const QString &path, int goods)
{
    const QString name = QStringLiteral("bench-build");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot create %s", qPrintable(path));
        schema::create(db);
        schema::seed(db, password::hash(QString()));
        // Rollback-journal mode keeps the finished master as a single file, which main then
        // duplicates with QFile::copy.
        exec(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
        db.transaction();
        exec(db, QStringLiteral("INSERT INTO cplb(cpname, jm, lbbz) VALUES('上衣','SY','')"));
        QSqlQuery ins(db);
        ins.prepare(
            QStringLiteral("INSERT INTO spinfo(lbid,spmc,jm,dw,jj,sj,bz,kc,jrkc,jy,dhsp,dhjf,spys,spcc,sppp,pds,yks)"
                           " VALUES(1,:spmc,:jm,'件',50,99,'',:kc,'库存商品','上架','不允许',0,'白色','XL','雅戈尔',"
                           ":pds,:yks)"));
        for (int i = 0; i < goods; ++i) {
            // Every fifth good is counted 1 to 3 short, the rest match. For example, i=0 gives kc
            // 10, pds 9, yks -1; i=5 gives kc 15, pds 12, yks -3; and i=1 gives kc 11, pds 11, yks
            // 0.
            const double kc = 10 + i % 37;
            const double pds = (i % 5 == 0) ? kc - 1 - i % 3 : kc;
            ins.bindValue(QStringLiteral(":spmc"), QStringLiteral("衬衫%1").arg(i));
            // Zero-padded to six digits: i=42 gives "SY000042".
            ins.bindValue(QStringLiteral(":jm"), QStringLiteral("SY%1").arg(i, 6, 10, QLatin1Char('0')));
            ins.bindValue(QStringLiteral(":kc"), kc);
            ins.bindValue(QStringLiteral(":pds"), pds);
            ins.bindValue(QStringLiteral(":yks"), pds - kc);
            if (!ins.exec())
                qFatal("insert failed");
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The till's way: the stock-take engine on the shared connection.
double confirmByEngine(const QString &programDir)
{
    // programDir is the run's folder, into which main copied the master under
    // Database::relativePath(). The operator is the superuser.
    AppContext ctx(std::make_shared<SystemClock>());
    useNoDevices(ctx);
    ctx.programDir = programDir;
    ctx.operatorId = AppContext::superuserId();
    QString err;
    if (!Database::open(ctx.databasePath(), &err))
        qFatal("open failed: %s", qPrintable(err));
    YesPrompter prompter;
    QElapsedTimer t;
    t.start();
    const Outcome done = stocktake::confirm(ctx, prompter, true);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!done)
        qFatal("confirmation failed");
    // Closing the shared connection here lets the next run open its own fresh copy.
    Database::close();
    return ms;
}

void run(sqlite3 *db, const char *sql)
{
    char *msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK)
        qFatal("%s: %s", sql, msg);
}

// The bare way: the same statements, bound the same, one transaction.
double confirmBare(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        qFatal("bare open failed");
    run(db, "PRAGMA busy_timeout=3000");
    run(db, "PRAGMA journal_mode=WAL");
    run(db, "PRAGMA synchronous=FULL");
    // The number, time and log text are built before the clock starts, from the same helpers the
    // engine uses, so both ways write texts of the same shape.
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray number = stocktake::stockTakeNumber(now).toUtf8();
    const QByteArray time = fmt::dbDateTime(now).toUtf8();
    const QByteArray flag = QStringLiteral("库存商品").toUtf8();
    const QByteArray log = QStringLiteral("盘点成功.盘点号[%1]").arg(QString::fromUtf8(number)).toUtf8();
    // Prepares the statement and binds each byte array as text to ?1, ?2, … in order. It then
    // steps once, expecting SQLITE_DONE. SQLITE_TRANSIENT makes SQLite take its own copy of the
    // bytes.
    auto step = [&](const char *sql, const std::vector<QByteArray> &texts) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            qFatal("prepare: %s", sqlite3_errmsg(db));
        for (size_t i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(st, int(i) + 1, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE)
            qFatal("step: %s", sqlite3_errmsg(db));
        sqlite3_finalize(st);
    };
    QElapsedTimer t;
    t.start();
    run(db, "BEGIN");
    step("INSERT INTO pdinfo(bxt) VALUES(?)", {number});
    // Copies every counted good into pdmx, newest id first, with "9999" in zdzk and kc+yks as the
    // count. This must come before the UPDATE, which clears yks.
    step("INSERT INTO pdmx(lbid,spmc,jm,dw,jj,sj,bz,kc,jrkc,zdzk,jy,dhsp,dhjf,pds,yks,pdtime,pdh)"
         " SELECT lbid,spmc,jm,dw,jj,sj,bz,kc,jrkc,?,jy,dhsp,dhjf,kc+yks,yks,?,? FROM spinfo WHERE jrkc=? ORDER BY id "
         "DESC",
         {QByteArray("9999"), time, number, flag});
    // The right-hand sides see the row's old values. So kc 10, yks -1 becomes kc 9, pds 9, yks 0,
    // while pdmx keeps kc 10 and pds 9.
    step("UPDATE spinfo SET kc=kc+yks, pds=kc+yks, yks=0 WHERE jrkc=?", {flag});
    // The log row, under operator '9999' and purview 1020, matches the one the engine writes.
    step("INSERT INTO OpLog(UserID,PurviewID,Result,Description) VALUES('9999',1020,'成功',?)", {log});
    run(db, "COMMIT");
    const double ms = double(t.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    return ms;
}

// For an even count this takes the upper of the two middle values. main's run count is at least 1,
// so v is never empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A count that atoi cannot read gives 0 and is raised to 1.
    const int goods = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    const QString master = dir.filePath(QStringLiteral("master.dat"));
    build(master, goods);

    out << bench::loadLine() << Qt::endl;
    std::vector<double> engine, bare;
    for (int i = 0; i < runs; ++i) {
        // Each run gets its own folder and two fresh copies of the master, removed afterwards, so
        // both ways confirm the same untouched counts.
        const QString home = dir.filePath(QStringLiteral("run%1/").arg(i));
        QDir().mkpath(home + QStringLiteral("data"));
        const QString enginePath = home + Database::relativePath();
        const QString barePath = dir.filePath(QStringLiteral("bare%1.dat").arg(i));
        QFile::copy(master, enginePath);
        QFile::copy(master, barePath);
        // Alternating which way goes first keeps either one from always finding the other's file
        // pages already cached.
        if (i % 2 == 0) {
            engine.push_back(confirmByEngine(home));
            bare.push_back(confirmBare(barePath));
        } else {
            bare.push_back(confirmBare(barePath));
            engine.push_back(confirmByEngine(home));
        }
        QFile::remove(enginePath);
        QFile::remove(barePath);
    }
    const double e = median(engine), b = median(bare);
    out << QStringLiteral("stock-take confirmation over %1 goods, median of %2 runs\n").arg(goods).arg(runs);
    out << QString::asprintf("  engine (shared connection, logged)  %9.1f ms\n", e);
    out << QString::asprintf("  bare SQLite transaction             %9.1f ms\n", b);
    out << QString::asprintf("  ratio                               %9.2f\n", e / b);
    out << bench::loadLine() << Qt::endl;
    return 0;
}
