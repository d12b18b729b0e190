// Times the till on a PostgreSQL server, which the libpq environment names
// (PGHOST, PGPORT, PGUSER; the user may create databases). Each run makes a
// database of its own and drops it at the end.
//
//   bench_server settle   settling a three-line card sale, against the same
//                         statements as one bare libpq transaction
//                         (prepared once, as a careful hand would)
//   bench_server tills    sales settled per second by 1, 2, 4 and 8 tills at
//                         once (each a process of its own), on different
//                         cards and all on one card
//
// For example, on a cluster of scripts/pg-cluster:
//   eval "$(scripts/pg-cluster start /tmp/benchpg)"
//   PGHOST=$HUIYUAN_TEST_PGHOST PGPORT=$HUIYUAN_TEST_PGPORT PGUSER=postgres bench_server settle
#include "core/app_context.h"
#include "core/database.h"
#include "core/password_hash.h"
#include "core/schema.h"
#include "core/settings.h"
#include "devices/till_devices.h"
#include "sales/checkout.h"
#include "sales/settlement.h"

#include "bench_common.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <libpq-fe.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace hy;
using namespace hy::checkout;

namespace {

// Shared output for results and for error text from both libpq and the Qt engine.
QTextStream out(stdout);

// Turns UTF-8 literals into QString. Many statements and values here carry Chinese text.
QString u(const char *t)
{
    return QString::fromUtf8(t);
}

// Server settings taken from the libpq environment. An unset PGPORT gives 5432, and an unset host
// or user gives empty strings.
Config::Server server(const QString &database)
{
    Config::Server s;
    s.engine = Config::Server::Engine::Postgres;
    s.host = qEnvironmentVariable("PGHOST");
    s.port = qEnvironmentVariableIsSet("PGPORT") ? qEnvironmentVariableIntValue("PGPORT") : 5432;
    s.user = qEnvironmentVariable("PGUSER");
    s.name = database;
    return s;
}

// Runs one statement from the "postgres" database on its own named connection, so the till's
// default connection is left alone. This is needed because CREATE and DROP DATABASE cannot act on
// the database the session is connected to. The inner block ends the query before the connection
// is closed.
bool adminRun(const QString &sql)
{
    QString why;
    if (!Database::connectServer(server(u("postgres")), QString(), &why, u("bench-admin"))) {
        out << why << Qt::endl;
        return false;
    }
    bool ok = true;
    {
        QSqlQuery q(Database::get(u("bench-admin")));
        if (!q.exec(sql)) {
            out << q.lastError().text() << Qt::endl;
            ok = false;
        }
    }
    Database::close(u("bench-admin"));
    return ok;
}

// A new database with one card type, `cards` cards with money and three
// goods; opened as the till's connection.
bool freshShop(const QString &name, int cards)
{
    // The name is pasted into the statement unquoted, so it must be a plain identifier. The
    // pid-based names built by both benchmarks are.
    if (!adminRun(u("CREATE DATABASE ") + name))
        return false;
    QString why;
    // The schema is created and seeded on this connection. It is then closed and the shop is
    // opened again through openServer, the way a till opens it.
    if (!Database::connectServer(server(name), QString(), &why)) {
        out << why << Qt::endl;
        return false;
    }
    try {
        QSqlDatabase db = Database::get();
        schema::create(db);
        schema::seed(db, password::hash(QString()));
        exec(db, u("INSERT INTO RebateInfo(TypeName,Rebate,jfgz,jzgz) VALUES('金卡',85,10,5)"));
        exec(db, u("INSERT INTO zdsj(jesj,jfsj,je1,je2,klxid,sfsj) VALUES(2,1,100000000,200000000,1,2)"));
        // Card numbers start at 80001: with `cards` = 8 they are 80001 to 80008, which the till
        // workers are given. Each card's customer row uses the same number.
        for (int i = 0; i < cards; ++i) {
            const QString id = QString::number(80001 + i);
            exec(db, u("INSERT INTO CustomerInfo(CustomerID,CustomerName,Mobile) VALUES(:c,'张晓梅','13812345678')"),
                 {{u(":c"), id}});
            exec(db,
                 u("INSERT INTO CardInfo(CardID,CardType,CustomerID,CardState,Balance,Kyxq) "
                   "VALUES(:c,1,:c,'正使用',1000000000,'2099-01-01 00:00:00')"),
                 {{u(":c"), id}});
        }
        // Prices come out as 99.5, 100.5 and 101.5. newSale adds goods 1, 2 and 3, which in a new
        // database are these three rows.
        for (int i = 0; i < 3; ++i)
            exec(
                db,
                u("INSERT INTO spinfo(spmc,jm,dw,jj,sj,kc,jrkc,jy) VALUES(:n,:c,'件',50,:p,100000000,'库存商品',"
                  "'上架')"),
                {{u(":n"), u("商品") + QString::number(i)}, {u(":c"), QString::number(1001 + i)}, {u(":p"), 99.5 + i}});
        // Gathers planner statistics on the newly filled tables before anything is timed.
        exec(db, u("ANALYZE"));
    } catch (const DbError &e) {
        out << e.text() << Qt::endl;
        return false;
    }
    Database::close();
    if (!Database::openServer(server(name), QString(), &why)) {
        out << why << Qt::endl;
        return false;
    }
    return true;
}

void dropShop(const QString &name)
{
    // The till's connection is closed first. WITH (FORCE) ends any other sessions still on the
    // database so the drop does not wait on them.
    Database::close();
    adminRun(u("DROP DATABASE IF EXISTS ") + name + u(" WITH (FORCE)"));
}

// A till with no devices, run as the superuser operator.
AppContext tillContext()
{
    AppContext ctx;
    useNoDevices(ctx);
    ctx.operatorId = AppContext::superuserId();
    return ctx;
}

// Opens a sale and adds one of each of goods 1, 2 and 3 at quantity 1, priced with the card's type
// and default discount. Returns the sale's number.
qint64 newSale(AppContext &ctx, Prompter &p, const SaleCard &card)
{
    const qint64 sale = openSale(ctx);
    const QList<int> goods = {1, 2, 3};
    for (int g : goods)
        addLine(ctx, p, {sale, g, 1, card.cardType, card.defaultDiscount});
    return sale;
}

// The statements of one settled card sale as the till runs them, through
// libpq itself: the sale's totals read first, then one transaction of the
// header, the journal row, the card's conditional relative update, its
// totals read again, the upgrade rules and the log row.
class BareSettlement {
public:
    // `planEachTime`: each statement goes as text with its values in it and
    // is planned anew, as the engine's do; otherwise prepared once.
    explicit BareSettlement(const QString &database, bool planEachTime = false) : m_literal(planEachTime)
    {
        // Where, and as whom, from the libpq environment.
        const QByteArray info = QStringLiteral("dbname=%1").arg(database).toUtf8();
        // Only the database name is given; libpq fills in host, port and user from its
        // environment, the same values server() reads.
        m_conn = PQconnectdb(info.constData());
        // The connection failing leaves `ok` false and prepares nothing. A statement failing to
        // prepare later also sets `ok` false.
        ok = PQstatus(m_conn) == CONNECTION_OK;
        if (!ok) {
            out << PQerrorMessage(m_conn) << Qt::endl;
            return;
        }
        // All statements are prepared in both modes. In literal mode the prepared forms go unused
        // and only the saved text is sent.
        prepare("totals", "SELECT sum(d.Cost),sum(d.RealPay),count(d.ID) FROM ConsumeMaster m LEFT JOIN ConsumeDetail d"
                          " ON d.ConsumeSN=m.ConsumeSN WHERE m.ConsumeSN=$1 GROUP BY m.ConsumeSN");
        prepare("master", "UPDATE ConsumeMaster SET CardID=$1,CurrJF=$2,realcard=$3,CustomerID=$4,FeeTotal=$5,"
                          "RealFeeTotal=$6,CardType=$7,RealCash=$8,jffx=$9,fkfs=$10,cardzsje=$11,xyk=$12,djq=$13,"
                          "mdan=$14,MastBZ=$15 WHERE ConsumeSN=$16");
        prepare("bill", "INSERT INTO CardBill(CardID,OpType,OpUser,Amount,Description,ConsumeSN,BMMC,CardType,yebd,"
                        "zsje,kycs) VALUES($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11)");
        prepare("card",
                "UPDATE CardInfo SET Balance=Balance+$1,zsje=round(zsje-$2,2),CurrentScore=round(CurrentScore+$3,"
                "2),TotalScore=TotalScore+$4,TotalExpenditure=TotalExpenditure+$5,BZ=$6 WHERE CardID=$7 AND"
                " CardState='正使用' AND Balance>=$8 AND round(zsje*100)>=0");
        prepare("cardRead", "SELECT TotalScore,TotalExpenditure FROM CardInfo WHERE CardID=$1");
        prepare("rules", "SELECT jesj,jfsj,je1,je2,jf1,jf2,klxid FROM zdsj WHERE jesj=2 OR jfsj=2 ORDER BY id");
        prepare("log", "INSERT INTO OpLog(UserID,PurviewID,Result,Description,OpTime) VALUES($1,$2,$3,$4,$5)");
    }
    ~BareSettlement() { PQfinish(m_conn); }

    // Only card 80001, operator 9999 and the given sale vary nothing else. `cents` rounds half up:
    // pay 301.50 gives 30150. `minus` is added to the balance, and `c` is the balance the card
    // must still hold. Points are ten times the pay: 3015.00.
    void run(qint64 sale, double pay)
    {
        const QByteArray sn = QByteArray::number(sale);
        const QByteArray amount = QByteArray::number(pay, 'f', 2);
        const qint64 cents = qint64(pay * 100 + 0.5);
        const QByteArray c = QByteArray::number(cents), minus = QByteArray::number(-cents);
        const QByteArray points = QByteArray::number(pay * 10, 'f', 2);
        // Read outside the transaction, as the preceding comment on the class describes.
        run("totals", {sn});
        // BEGIN and COMMIT go through `plain`, whose results are not checked, so a failed
        // statement inside only shows up as printed error text.
        plain("BEGIN");
        run("master", {"80001", "1000", amount, "80001", amount, amount, "1", "0", "0",
                       QStringLiteral("会员卡").toUtf8(), "0", "0", "0", "0", "", sn});
        run("bill", {"80001", QStringLiteral("消费管理").toUtf8(), "9999", amount, "", sn,
                     QStringLiteral("总店").toUtf8(), "1", minus, "0", points});
        run("card", {minus, "0", points, points, c, "", "80001", c});
        run("cardRead", {"80001"});
        run("rules", {});
        run("log", {"9999", "2010", QStringLiteral("成功").toUtf8(),
                    QStringLiteral("持卡消费 单据号[1] 卡内支付[1.00]支付现金:0.00").toUtf8(), "2026-12-13 10:00:00"});
        plain("COMMIT");
    }

    bool ok = false;

private:
    // The text is kept under its name before preparing, so literal mode can send it even when
    // preparing failed.
    void prepare(const char *name, const char *sql)
    {
        m_sql[name] = QByteArray(sql);
        PGresult *r = PQprepare(m_conn, name, sql, 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            out << name << ": " << PQerrorMessage(m_conn) << Qt::endl;
            ok = false;
        }
        PQclear(r);
    }
    // Errors are printed but never stop the run, so a broken statement still counts toward the
    // time.
    void run(const char *name, const std::vector<QByteArray> &values)
    {
        if (m_literal) {
            // The bench's own values, quoted; $10 before $1.
            QByteArray sql = m_sql[name];
            // Going from the highest number down replaces $16 before $1. Otherwise "$1" would also
            // match the start of "$10" through "$16". Each value is wrapped in quotes as it
            // stands, and an empty value becomes ''.
            for (size_t i = values.size(); i > 0; --i)
                sql.replace("$" + QByteArray::number(qulonglong(i)), "'" + values[i - 1] + "'");
            PGresult *r = PQexec(m_conn, sql.constData());
            const ExecStatusType st = PQresultStatus(r);
            if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
                out << name << ": " << PQerrorMessage(m_conn) << Qt::endl;
            PQclear(r);
            return;
        }
        // The values stay alive in `values` while their pointers are used. Null lengths and
        // formats make every parameter text.
        std::vector<const char *> v;
        for (const QByteArray &b : values)
            v.push_back(b.constData());
        PGresult *r = PQexecPrepared(m_conn, name, int(v.size()), v.data(), nullptr, nullptr, 0);
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            out << name << ": " << PQerrorMessage(m_conn) << Qt::endl;
        PQclear(r);
    }
    void plain(const char *sql) { PQclear(PQexec(m_conn, sql)); }

    PGconn *m_conn = nullptr;
    bool m_literal = false;
    // Keyed by statement name, for the literal mode's text substitution.
    std::map<std::string, QByteArray> m_sql;
};

struct Stats {
    double mean = 0, median = 0;
};

Stats stats(const std::vector<double> &v)
{
    return {bench::mean(v), bench::median(v)};
}

// The pid in the name keeps runs at the same time from colliding.
int benchSettle()
{
    const QString name = QStringLiteral("bench_settle_%1").arg(QCoreApplication::applicationPid());
    if (!freshShop(name, 1))
        return 1;
    AppContext ctx = tillContext();
    LoadSettings(ctx);
    bench::YesPrompter p;
    // loadCard's result is used without a check, so this relies on card 80001 existing, which
    // freshShop(name, 1) creates.
    const SaleCard card = *loadCard(ctx, u("80001"));
    const CheckoutSettings settings = loadSettings(ctx.db());
    // Two separate libpq connections, one for each bare mode, opened only after seeding is done.
    auto bare = std::make_unique<BareSettlement>(name);
    auto literal = std::make_unique<BareSettlement>(name, true);
    if (!bare->ok || !literal->ok) {
        dropShop(name);
        return 1;
    }
    const int runs = 300;
    bool failed = false;
    // The three sides take turns at going first. Each settles a sale opened
    // and filled just before, untimed.
    std::vector<double> engine, plain, planned;
    // The side that goes first rotates: round 0 runs 0,1,2, round 1 runs 1,2,0 and round 2 runs
    // 2,0,1. After a failure the current round finishes and no more rounds start, so the three
    // counts can differ.
    for (int i = 0; i < runs && !failed; ++i) {
        for (int k = 0; k < 3; ++k) {
            const int side = (i + k) % 3;
            SettleInput in;
            in.sale = newSale(ctx, p, card);
            in.card = card;
            in.settings = settings;
            in.mode = PaymentMode::Card;
            // The card pays the whole total. The bare sides are given this amount too, so all
            // three move the same money.
            in.payment.card = totals(ctx.db(), in.sale, settings).pay;
            QElapsedTimer t;
            t.start();
            if (side == 0) {
                if (!settleSale(ctx, p, in))
                    failed = true;
                engine.push_back(bench::msSince(t));
            } else if (side == 1) {
                bare->run(in.sale, in.payment.card);
                plain.push_back(bench::msSince(t));
            } else {
                literal->run(in.sale, in.payment.card);
                planned.push_back(bench::msSince(t));
            }
        }
    }
    // The libpq connections are closed before the database is dropped.
    bare.reset();
    literal.reset();
    const Stats e = stats(engine), b = stats(plain), l = stats(planned);
    out << QString::asprintf("settle a three-line card sale (engine)   %4zu runs  mean %7.3f ms  median %7.3f ms",
                             engine.size(), e.mean, e.median)
        << Qt::endl;
    out << QString::asprintf("bare libpq transaction, prepared once    %4zu runs  mean %7.3f ms  median %7.3f ms",
                             plain.size(), b.mean, b.median)
        << Qt::endl;
    out << QString::asprintf("bare libpq transaction, planned each time %3zu runs  mean %7.3f ms  median %7.3f ms",
                             planned.size(), l.mean, l.median)
        << Qt::endl;
    out << QString::asprintf("ratio engine / bare prepared once: mean %.2f, median %.2f", e.mean / b.mean,
                             e.median / b.median)
        << Qt::endl;
    out << QString::asprintf("ratio engine / bare planned each time: mean %.2f, median %.2f", e.mean / l.mean,
                             e.median / l.median)
        << Qt::endl;
    out << bench::loadLine() << Qt::endl;
    dropShop(name);
    return failed ? 1 : 0;
}

// One till of the throughput runs: `sales` card sales on `card`; prints the
// number settled and the seconds it took.
int worker(const QString &database, const QString &cardId, int sales)
{
    QString why;
    if (!Database::openServer(server(database), QString(), &why)) {
        out << why << Qt::endl;
        return 1;
    }
    AppContext ctx = tillContext();
    LoadSettings(ctx);
    bench::YesPrompter p;
    const SaleCard card = *loadCard(ctx, cardId);
    const CheckoutSettings settings = loadSettings(ctx.db());
    int settled = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < sales; ++i) {
        SettleInput in;
        in.sale = newSale(ctx, p, card);
        // The card is reloaded before each sale, so its balance and state include what other tills
        // on the same card have settled.
        in.card = *loadCard(ctx, cardId);
        in.settings = settings;
        in.mode = PaymentMode::Card;
        in.payment.card = totals(ctx.db(), in.sale, settings).pay;
        // A sale that fails to settle is not counted but still takes time, so it lowers the rate.
        if (settleSale(ctx, p, in))
            ++settled;
    }
    out << settled << ' ' << double(t.nsecsElapsed()) / 1e9 << Qt::endl;
    Database::close();
    return 0;
}

// Eight cards, one for each till at the widest setting. This process closes its own connection,
// since the workers open theirs.
int benchTills()
{
    const QString name = QStringLiteral("bench_tills_%1").arg(QCoreApplication::applicationPid());
    if (!freshShop(name, 8))
        return 1;
    Database::close();
    const int sales = 100;
    out << "each till: " << sales << " sales of three lines, opened, filled and settled by card" << Qt::endl;
    out << "tills  cards     sales/s  (settled)" << Qt::endl;
    for (const bool sameCard : {false, true}) {
        for (int tills : {1, 2, 4, 8}) {
            // First every till on its own card (80001 + i), then all on 80001. The timer includes
            // starting each process.
            std::vector<std::unique_ptr<QProcess>> ps;
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < tills; ++i) {
                auto p = std::make_unique<QProcess>();
                p->start(QCoreApplication::applicationFilePath(),
                         {u("worker"), name, QString::number(sameCard ? 80001 : 80001 + i), QString::number(sales)});
                ps.push_back(std::move(p));
            }
            int settled = 0;
            for (auto &p : ps) {
                p->waitForFinished(-1);
                // A worker whose output does not begin with a number, for instance one that
                // printed why it could not connect, adds 0 through toInt.
                const QStringList r = QString::fromUtf8(p->readAllStandardOutput()).trimmed().split(u' ');
                settled += r.value(0).toInt();
            }
            const double seconds = double(t.nsecsElapsed()) / 1e9;
            // Sales per second over the whole wall time: 400 settled in 2.0 s prints 200.0.
            out << QString::asprintf("%5d  %-8s %8.1f  (%d of %d)", tills, sameCard ? "one" : "own", settled / seconds,
                                     settled, tills * sales)
                << Qt::endl;
        }
    }
    out << bench::loadLine() << Qt::endl;
    dropShop(name);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString what = args.value(0);
    // The worker mode has no usage line. benchTills launches it with the database, the card and
    // the sale count.
    if (what == u("worker") && args.size() == 4)
        return worker(args.at(1), args.at(2), args.at(3).toInt());
    if (what == u("settle"))
        return benchSettle();
    if (what == u("tills"))
        return benchTills();
    QTextStream(stderr) << "usage: bench_server settle|tills" << Qt::endl;
    return 2;
}
