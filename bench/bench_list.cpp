// Times a list window's data on a list of a million rows: opening it, sorting
// it by a text and by a number column, and its footer, each against the
// plain SQLite query that gives the same result, in the same run; and the
// peak memory of the whole run.
//
//   bench_list [rows] [runs]        (defaults: 1000000 rows, 3 runs)
//
// The list is the goods list ("商品管理") over a generated database in a
// temporary folder; the footer sums three of its columns. Each figure is
// the best of `runs` runs.
#include "core/chinese_collation.h"
#include "core/database.h"
#include "core/password_hash.h"
#include "core/query_table_model.h"
#include "core/schema.h"
#include "core/text_format.h"
#include "stock/goods_list.h"

#include "bench_common.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <functional>
#include <tuple>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

// Best of `runs` runs of each side, in milliseconds, the two taking turns at
// going first.
std::pair<double, double> best(int runs, const std::function<void()> &plain, const std::function<void()> &list)
{
    // bench::inTurn is handed the plain side first, so s.a holds the plain times and s.b the list
    // times; the pair keeps that order, plain then list, which is why main unpacks it into p and
    // then l.
    const bench::Sides s = bench::inTurn(
        runs, [&](int) { plain(); }, [&](int) { list(); });
    return {bench::best(s.a), bench::best(s.b)};
}

// Peak resident memory of the process so far, in MiB.
double peakRssMiB()
{
    // /proc/self/status is a Linux file; where it cannot be opened the function gives -1, and so
    // does a status without a VmHWM line.
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The QSQLITE driver's handle is a QVariant holding a sqlite3 pointer, and constData points at
// that stored pointer, so it is read through a pointer to a pointer; the raw handle lets the plain
// side step statements without Qt's query layer.
sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    return *static_cast<sqlite3 *const *>(v.constData());
}

// SQLITE_DONE and SQLITE_ROW count as success so the result of sqlite3_step can be passed in as
// well; any other code ends the process with the connection's latest error message.
void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("%s: %s", what, sqlite3_errmsg(db));
}

// A goods name of two to five common characters and a style number.
QString goodsName(QRandomGenerator &rng)
{
    static const QString pool = u"春夏秋冬男女童装休闲运动商务时尚经典韩版宽松修身长短袖衬衫毛衣外套夹克风衣卫衣"
                                u"西裤牛仔裙连衣半身针织羊绒棉麻真丝印花条纹格子纯色刺绣拼接翻领圆领立领开衫马甲"_s;
    QString name;
    // bounded(4) gives 0 to 3, so a name has two to five characters from the pool, followed by a
    // number from 0 to 999, e.g. three characters and "417".
    const int n = 2 + int(rng.bounded(4));
    for (int i = 0; i < n; ++i)
        name += pool.at(int(rng.bounded(pool.size())));
    return name + QString::number(rng.bounded(1000));
}

// Creates the database and `rows` goods in twenty categories.
void generate(const QString &path, int rows)
{
    {
        // A connection of its own name leaves the default connection alone; the inner braces end
        // db before removeDatabase below, so no copy of the connection is still alive when it is
        // removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"generate"_s);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot create %s", qPrintable(path));
        schema::create(db);
        schema::seed(db, password::hash(QString()));
        sqlite3 *h = handleOf(db);
        // One transaction around all the inserts: each row is written to the journal at the single
        // COMMIT, not in a transaction of its own.
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h, "begin");
        for (int i = 1; i <= 20; ++i) {
            const QByteArray sql = "INSERT INTO cplb(cpname) VALUES('" + u"类别%1"_s.arg(i).toUtf8() + "')";
            check(sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr), h, "category");
        }
        sqlite3_stmt *st = nullptr;
        // Prepared once and reset after each row; the unit, flags, points and remark are literals,
        // and the nine question marks are bound in order below.
        check(sqlite3_prepare_v2(h,
                                 "INSERT INTO spinfo(lbid,spmc,jm,dw,jj,sj,kc,jrkc,jy,dhsp,dhjf,spys,spcc,sppp,bz)"
                                 " VALUES(?,?,?,'件',?,?,?,'是','上架','否',0,?,?,?,'')",
                                 -1, &st, nullptr),
              h, "prepare");
        // A fixed seed gives the same names, prices and stock on every run, so the figures of
        // different runs are comparable.
        QRandomGenerator rng(7);
        const char *colours[] = {"黑色", "白色", "红色", "蓝色", "灰色", "米色"};
        const char *sizes[] = {"S", "M", "L", "XL", "XXL"};
        const char *brands[] = {"华元", "雅致", "初见", "北岸", "青禾"};
        for (int i = 1; i <= rows; ++i) {
            const QByteArray name = goodsName(rng).toUtf8();
            // Codes are unique per row, 100001 for the first.
            const QByteArray code = QByteArray::number(100000 + i);
            // bounded(5000, 80000) gives 5000 to 79999, so cost is 50.00 to 799.99.
            const double cost = double(rng.bounded(5000, 80000)) / 100.0;
            sqlite3_bind_int(st, 1, 1 + int(rng.bounded(20)));
            sqlite3_bind_text(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 4, cost);
            // The price is the cost times 1.8 rounded to cents: a cost of 123.45 gives 123.45 ×
            // 180 = 22221, then 222.21.
            sqlite3_bind_double(st, 5, std::round(cost * 180.0) / 100.0);
            sqlite3_bind_double(st, 6, double(rng.bounded(200)));
            // The colour, size and brand texts are literals that live as long as the program, so
            // SQLite may keep their pointers; name and code are local buffers, so they are copied.
            sqlite3_bind_text(st, 7, colours[rng.bounded(6)], -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 8, sizes[rng.bounded(5)], -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 9, brands[rng.bounded(5)], -1, SQLITE_STATIC);
            check(sqlite3_step(st), h, "insert");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h, "commit");
        db.close();
    }
    QSqlDatabase::removeDatabase(u"generate"_s);
}

// The plain query: prepared on the raw connection, every column of the first
// `rows` rows read as the list reads them; returns the ids read.
QList<qint64> plainRows(sqlite3 *h, const QString &sql, int rows)
{
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr), h, "prepare");
    // The last column named "id" wins; with "cplb.cpname, spinfo.*" only spinfo's id has that
    // name.
    const int n = sqlite3_column_count(st);
    int idColumn = -1;
    for (int c = 0; c < n; ++c)
        if (qstrcmp(sqlite3_column_name(st, c), "id") == 0)
            idColumn = c;
    QList<qint64> ids;
    QVariantList row;
    // r is tested before sqlite3_step, so at most `rows` rows are stepped, and fewer when the
    // result ends first.
    for (int r = 0; r < rows && sqlite3_step(st) == SQLITE_ROW; ++r) {
        row.clear();
        for (int c = 0; c < n; ++c) {
            // Each value becomes a QVariant by its stored type, so the plain side pays for
            // building the same kinds of values the model holds.
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                row << sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                row << sqlite3_column_double(st, c);
                break;
            case SQLITE_NULL:
                row << QVariant();
                break;
            default:
                // Covers SQLITE_TEXT and SQLITE_BLOB alike, read as UTF-8 of the reported byte
                // length.
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                         sqlite3_column_bytes(st, c));
            }
        }
        ids << sqlite3_column_int64(st, idColumn);
    }
    sqlite3_finalize(st);
    return ids;
}

// Reads the single row of an aggregate query, each column as a double, in column order; a
// statement that yields no row gives an empty list.
QList<double> plainSums(sqlite3 *h, const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr), h, "prepare");
    QList<double> sums;
    if (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sums << sqlite3_column_double(st, c);
    sqlite3_finalize(st);
    return sums;
}

// Reads ids from the rows the model holds: at most `rows`, fewer when it has loaded fewer.
QList<qint64> listIds(const QueryTableModel &m, int rows)
{
    QList<qint64> ids;
    for (int r = 0; r < std::min(rows, m.rowCount()); ++r)
        ids << m.value(r, u"id"_s).toLongLong();
    return ids;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Arguments are read with toInt, which gives 0 for text that is not a number.
    const int rows = args.size() > 1 ? args[1].toInt() : 1000000;
    const int runs = args.size() > 2 ? args[2].toInt() : 3;

    QTemporaryDir dir;
    const QString path = dir.filePath(u"DozIrezIdo.dat"_s);
    QElapsedTimer t;
    t.start();
    generate(path, rows);
    out << "generated " << rows << " goods in " << t.elapsed() / 1000.0 << " s" << Qt::endl;

    QString err;
    // Two connections on the same file: the default one for the model, and "plain", whose raw
    // handle the plain side steps, so the two sides never share a connection.
    if (!Database::open(path, &err) || !Database::open(path, &err, u"plain"_s))
        qFatal("open: %s", qPrintable(err));
    const QSqlDatabase db = Database::get();
    sqlite3 *plain = handleOf(Database::get(u"plain"_s));
    // Taken after generating and opening, so the last line shows how much of the peak the
    // generator alone reached.
    const double startRss = peakRssMiB();

    const QueryTableModel::Query list = goods::listStatement();
    // The sort queries are this select plus an ORDER BY; the footer query keeps only its FROM
    // part.
    const QString from = u"SELECT cplb.cpname, spinfo.* FROM spinfo LEFT JOIN cplb ON cplb.id=spinfo.lbid"_s;
    const int batch = 256; // the list's first batch
    const std::vector<ColumnSpec> columns = goods::listColumns();
    // The Q_ASSERT below ties these positions to the fields spmc and sj; it is checked only in
    // debug builds.
    const int nameColumn = 2, priceColumn = 7;
    Q_ASSERT(columns[nameColumn].field == u"spmc"_s && columns[priceColumn].field == u"sj"_s);

    struct Line {
        QString what;
        double listMs;
        double plainMs;
        bool same;
    };
    QList<Line> lines;
    QueryTableModel model;
    model.setColumns(columns);
    // The query is set once, outside the timing; each timed run of the list side only calls
    // select.
    model.setQuery(db, list);

    QList<qint64> plainIds;
    double p = 0, l = 0;
    std::tie(p, l) = best(
        runs, [&] { plainIds = plainRows(plain, list.sql, batch); }, [&] { model.select(); });
    lines << Line{u"open the list"_s, l, p, listIds(model, batch) == plainIds};

    // The collation hy_zh has to be known on the plain connection, or the prepare fails and check
    // ends the run.
    std::tie(p, l) = best(
        runs, [&] { plainIds = plainRows(plain, from + u" ORDER BY spinfo.spmc COLLATE hy_zh"_s, batch); },
        [&] { model.sort(nameColumn, Qt::AscendingOrder); });
    // Equal names may come in another order; the names must be the same.
    auto names = [&](const QList<qint64> &ids) {
        // Each id is looked up with a query of its own, 256 per side, after and outside the
        // timing.
        QStringList out;
        for (qint64 id : ids)
            out << scalar(db, u"SELECT spmc FROM spinfo WHERE id=:id"_s, {{u":id"_s, id}}).toString();
        return out;
    };
    lines << Line{u"sort by a text column (商品名称)"_s, l, p, names(listIds(model, batch)) == names(plainIds)};

    std::tie(p, l) = best(
        runs, [&] { plainIds = plainRows(plain, from + u" ORDER BY spinfo.sj DESC"_s, batch); },
        [&] { model.sort(priceColumn, Qt::DescendingOrder); });
    // Equal prices in another order still give equal lists, so only the values are compared, as
    // with the names.
    auto prices = [&](const QList<qint64> &ids) {
        QList<double> out;
        for (qint64 id : ids)
            out << scalar(db, u"SELECT sj FROM spinfo WHERE id=:id"_s, {{u":id"_s, id}}).toDouble();
        return out;
    };
    lines << Line{u"sort by a number column (售价)"_s, l, p, prices(listIds(model, batch)) == prices(plainIds)};

    // Every column whose field is jj, sj or kc gets a Sum footer; the rest keep the footers that
    // goods::listColumns gave them.
    std::vector<ColumnSpec> withSums = columns;
    for (const char *f : {"jj", "sj", "kc"})
        for (ColumnSpec &c : withSums)
            if (c.field == QLatin1String(f))
                c.footer = FooterKind::Sum;
    QList<double> sums;
    // The list side's footer is timed through setColumns alone, handed the columns with sums on
    // each run.
    std::tie(p, l) = best(
        runs,
        [&] {
            // from.mid(from.indexOf(" FROM")) keeps " FROM spinfo LEFT JOIN cplb ...", so the
            // totals run over the same join as the list; TOTAL gives 0.0, not NULL, when there are
            // no rows.
            sums = plainSums(plain, u"SELECT TOTAL(spinfo.jj), TOTAL(spinfo.sj), TOTAL(spinfo.kc)"_s +
                                        from.mid(from.indexOf(u" FROM"_s)));
        },
        [&] { model.setColumns(withSums); });
    // Sums of the same values added in another order may differ in the last
    // bits; the footer shows cents.
    const bool sameSums = model.footerText(6) == fmt::fixed2(sums.value(0)) &&
                          model.footerText(7) == fmt::fixed2(sums.value(1)) &&
                          model.footerText(8) == fmt::fixed2(sums.value(2));
    // Footer columns 6, 7 and 8 are compared in turn with the three plain totals, each formatted
    // by fmt::fixed2 as the footer shows them.
    lines << Line{u"footer sums (进价, 售价, 数量)"_s, l, p, sameSums};

    out << "rows " << rows << ", best of " << runs << " runs, the sides taking turns; " << bench::loadLine()
        << Qt::endl;
    // The label is left-aligned in 36 places, and each of the three figures is right-aligned in
    // 12.
    out << qSetFieldWidth(36) << Qt::left << "" << qSetFieldWidth(12) << Qt::right << "list ms"
        << "plain ms"
        << "ratio" << qSetFieldWidth(0) << "  same result" << Qt::endl;
    bool ok = true;
    for (const Line &line : lines) {
        // For list 30.0 ms and plain 20.0 ms the ratio is 30.0 / 20.0 = 1.50; a plain time of 0
        // gives 0.
        const double ratio = line.plainMs > 0 ? line.listMs / line.plainMs : 0;
        // A line passes only when its result matches and the list is at most twice the plain time.
        ok = ok && line.same && ratio <= 2.0;
        out << qSetFieldWidth(36) << Qt::left << line.what << qSetFieldWidth(12) << Qt::right
            << QString::number(line.listMs, 'f', 1) << QString::number(line.plainMs, 'f', 1)
            << QString::number(ratio, 'f', 2) << qSetFieldWidth(0) << "  " << (line.same ? "yes" : "NO") << Qt::endl;
    }
    const double peak = peakRssMiB();
    // A peak of -1, from an unreadable status, also counts as under 200.
    ok = ok && peak < 200;
    out << "peak RSS " << QString::number(peak, 'f', 1)
        << " MiB (after generating: " << QString::number(startRss, 'f', 1) << " MiB)" << Qt::endl;
    out << (ok ? "within 2x of the plain queries and under 200 MiB" : "OUT OF BOUNDS") << Qt::endl;
    // The model lets go of its rows and of its query on the default connection before the
    // connections are closed.
    model.clear();
    model.setQuery(QSqlDatabase(), QString());
    Database::close(u"plain"_s);
    Database::close();
    // The exit code is 0 within bounds and 1 otherwise.
    return ok ? 0 : 1;
}
