// Times the till's two hot paths.
//
//   bench_checkout                      settling a three-line card sale, against
//                                       the same statements run bare (prepared
//                                       before, and prepared each time)
//   bench_checkout <database file>      also adding a line on a large database:
//     huiyuan-admin init --demo --goods 100000 --days 365 --sales-per-day 1400
//
// The settlement runs on a fresh database in a temporary folder with the
// program's pragmas (WAL, synchronous=FULL); both sides commit to disk.
#include "core/app_context.h"
#include "core/database.h"
#include "core/schema.h"
#include "core/text_format.h"
#include "devices/till_devices.h"
#include "sales/checkout.h"
#include "sales/settlement.h"

#include "bench_common.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

using namespace hy;
using namespace hy::checkout;

namespace {

QTextStream out(stdout);

// Converts the UTF-8 source literals, including the Chinese ones, to QString.
QString u(const char *t)
{
    return QString::fromUtf8(t);
}

struct Stats {
    double mean = 0, median = 0, worst = 0;
};

// Takes the vector by value, so sorting leaves the caller's run order intact. The median is the
// upper middle value, so 300 runs give v[150]. worst is the last value after sorting. An empty
// vector gives all zeros.
Stats stats(std::vector<double> v)
{
    Stats s;
    if (v.empty())
        return s;
    for (double x : v)
        s.mean += x;
    s.mean /= double(v.size());
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.worst = v.back();
    return s;
}

void report(const char *name, const Stats &s, size_t runs)
{
    // The name is left-justified in 46 columns, so the figures of every report line line up.
    out << QString::asprintf("%-46s%5zu runs  mean %8.3f ms  median %8.3f ms  max %8.3f ms", name, runs, s.mean,
                             s.median, s.worst)
        << Qt::endl;
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// A fresh shop: one card type, one card with money, three goods.
bool freshShop(AppContext &ctx, const QString &dir)
{
    ctx.programDir = dir + u("/");
    ctx.operatorId = AppContext::superuserId();
    ctx.branchName = u("总店");
    // The data folder is made before anything opens the database, so the file can be created
    // there.
    QDir().mkpath(ctx.path(u("data")));
    {
        // A separately named connection builds and seeds the schema. It is closed before the
        // program's own connection opens the same file.
        QSqlDatabase db = QSqlDatabase::addDatabase(u("QSQLITE"), u("create"));
        db.setDatabaseName(ctx.databasePath());
        if (!db.open())
            return false;
        schema::create(db);
        schema::seed(db, QString());
        db.close();
    }
    // This call sits outside the braces because Qt wants every QSqlDatabase copy of a connection
    // gone before that connection is removed.
    QSqlDatabase::removeDatabase(u("create"));
    QString err;
    if (!Database::open(ctx.databasePath(), &err)) {
        out << err << Qt::endl;
        return false;
    }
    const QSqlDatabase db = ctx.db();
    exec(db, u("INSERT INTO RebateInfo(TypeName,Rebate,jfgz,jzgz) VALUES('金卡',85,10,5)"));
    exec(db, u("INSERT INTO CustomerInfo(CustomerID,CustomerName,Mobile) VALUES('80001','张晓梅','13812345678')"));
    // The large balance lets the bare card update's Balance>=? condition keep passing. 900 sales
    // of at most 301.5, in hundredths, come to under 2.8e7, far below 1e9.
    exec(db, u("INSERT INTO CardInfo(CardID,CardType,CustomerID,CardState,Balance,Kyxq) "
               "VALUES('80001',1,'80001','正使用',1000000000,'2099-01-01 00:00:00')"));
    // This is the row the upgrade-rules query in BareSettlement reads, because jesj is 2.
    exec(db, u("INSERT INTO zdsj(jesj,jfsj,je1,je2,klxid,sfsj) VALUES(2,1,100000000,200000000,1,2)"));
    // Three goods with codes 1001 to 1003, prices 99.5, 100.5 and 101.5, and stock high enough
    // never to run out.
    for (int i = 0; i < 3; ++i)
        exec(db,
             u("INSERT INTO spinfo(spmc,jm,dw,jj,sj,kc,jrkc,jy) VALUES(:n,:c,'件',50,:p,1000000,'库存商品','上架')"),
             {{u(":n"), u("商品") + QString::number(i)}, {u(":c"), QString::number(1001 + i)}, {u(":p"), 99.5 + i}});
    return true;
}

// The statements of one settled card sale, as the till runs them: the sale's
// totals read first, then one transaction of the header, the journal row,
// the card's relative update, its totals read again, the upgrade rules and
// the log row.
struct BareSettlement {
    // All seven statements are prepared once, here. Each run then only binds and executes.
    explicit BareSettlement(const QSqlDatabase &d)
        : totals(d), master(d), bill(d), card(d), cardRead(d), rules(d), log(d), db(d)
    {
        totals.prepare(u("SELECT sum(d.Cost),sum(d.RealPay),count(d.ID) FROM ConsumeMaster m LEFT JOIN ConsumeDetail d"
                         " ON d.ConsumeSN=m.ConsumeSN WHERE m.ConsumeSN=? GROUP BY m.ConsumeSN"));
        master.prepare(u("UPDATE ConsumeMaster SET CardID=?,CurrJF=?,realcard=?,CustomerID=?,FeeTotal=?,"
                         "RealFeeTotal=?,CardType=?,RealCash=?,jffx=?,fkfs=?,cardzsje=?,xyk=?,djq=?,mdan=?,MastBZ=? "
                         "WHERE ConsumeSN=?"));
        bill.prepare(u("INSERT INTO CardBill(CardID,OpType,OpUser,Amount,Description,ConsumeSN,BMMC,CardType,yebd,zsje,"
                       "kycs) VALUES(?,?,?,?,?,?,?,?,?,?,?)"));
        card.prepare(
            u("UPDATE CardInfo SET Balance=Balance+?,zsje=zsje-?,CurrentScore=CurrentScore+?,"
              "TotalScore=TotalScore+?,TotalExpenditure=TotalExpenditure+?,BZ=? WHERE CardID=? AND Balance>=?"));
        cardRead.prepare(u("SELECT TotalScore,TotalExpenditure FROM CardInfo WHERE CardID=?"));
        rules.prepare(u("SELECT jesj,jfsj,je1,je2,jf1,jf2,klxid FROM zdsj WHERE jesj=2 OR jfsj=2 ORDER BY id"));
        log.prepare(u("INSERT INTO OpLog(UserID,PurviewID,Result,Description) VALUES(?,?,?,?)"));
    }

    // Binds by position in list order, so values must match the ? placeholders one for one. The
    // result of exec is not checked.
    static void bind(QSqlQuery &q, const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        q.exec();
    }

    void run(qint64 sale, double pay)
    {
        bind(totals, {sale});
        // finish() ends the active read, so the statement can be executed again on the next run
        // and is no longer active while the writes below run.
        totals.next();
        totals.finish();
        QSqlDatabase d = db;
        d.transaction();
        bind(master, {u("80001"), 1000, pay, u("80001"), pay, pay, 1, 0, 0, u("会员卡"), 0, 0, 0, 0, QString(), sale});
        // The cast truncates toward zero. For example, pay 90.5 gives 9050.
        const qint64 cents = qint64(pay * 100);
        bind(bill, {u("80001"), u("消费管理"), u("9999"), cents, QString(), sale, u("总店"), 1, -cents, 0, pay / 10});
        // Subtracts the payment and adds ten points per unit paid. The Balance>=? guard stops the
        // update from taking the balance below zero.
        bind(card, {-cents, 0, pay * 10, pay * 10, cents, QString(), u("80001"), cents});
        bind(cardRead, {u("80001")});
        cardRead.next();
        cardRead.finish();
        bind(rules, {});
        // Every rule row is stepped through, as the till reads them all.
        while (rules.next()) {
        }
        bind(log, {u("9999"), 2010, u("成功"), u("持卡消费 单据号[1] 卡内支付[1.00]支付现金:0.00")});
        d.commit();
    }

    QSqlQuery totals, master, bill, card, cardRead, rules, log;
    QSqlDatabase db;
};

void benchSettlement()
{
    QTemporaryDir dir;
    AppContext ctx;
    useNoDevices(ctx);
    if (!freshShop(ctx, dir.path()))
        return;
    bench::YesPrompter p;
    // loadCard's result is dereferenced without a check, relying on freshShop having inserted card
    // 80001.
    const SaleCard card = *loadCard(ctx, u("80001"));
    const CheckoutSettings settings = loadSettings(ctx.db());
    const int runs = 300;
    std::vector<double> engine, bare, barePrepared;
    // The bare side keeps its statements prepared for every run, as the
    // settlement keeps its own on the connection.
    std::optional<BareSettlement> keptBare(std::in_place, ctx.db());
    auto newSale = [&] {
        const qint64 sale = openSale(ctx);
        for (int g = 1; g <= 3; ++g)
            addLine(ctx, p, {sale, g, 1, card.cardType, card.defaultDiscount});
        return sale;
    };
    bool failed = false;
    for (int i = 0; i < runs && !failed; ++i) {
        // The three take turns at going first, so that each meets the same
        // file growth, checkpoints and disk. A sale is opened just before it
        // is settled (opening one drops any other still pending).
        for (int k = 0; k < 3; ++k) {
            // Rotates the order: run 0 goes 0,1,2, run 1 goes 1,2,0, and run 2 goes 2,0,1. Each
            // side therefore goes first in one run of every three.
            const int side = (i + k) % 3;
            SettleInput in;
            in.sale = newSale();
            in.card = card;
            in.settings = settings;
            in.mode = PaymentMode::Card;
            // The payment is the sale's own total, worked out before the timer starts.
            in.payment.card = totals(ctx.db(), in.sale, settings).pay;
            QElapsedTimer t;
            t.start();
            if (side == 0) {
                // A failure still records its time, but it stops the outer loop, and no report is
                // printed.
                if (!settleSale(ctx, p, in))
                    failed = true;
                engine.push_back(ms(t));
            } else if (side == 1) {
                keptBare->run(in.sale, in.payment.card);
                bare.push_back(ms(t));
            } else {
                {
                    // Constructing the object inside the timer counts the preparing of all seven
                    // statements. Leaving the block before the timer is read counts their release
                    // as well.
                    BareSettlement bareRun(ctx.db());
                    bareRun.run(in.sale, in.payment.card);
                }
                barePrepared.push_back(ms(t));
            }
        }
    }
    keptBare.reset();
    if (failed)
        return;
    const Stats e = stats(engine), b = stats(bare), bp = stats(barePrepared);
    report("settle a three-line card sale (engine)", e, engine.size());
    report("bare transaction, statements prepared before", b, bare.size());
    report("bare transaction, statements prepared in it", bp, barePrepared.size());
    out << QString::asprintf("ratio engine / bare prepared before: mean %.2f, median %.2f", e.mean / b.mean,
                             e.median / b.median)
        << Qt::endl;
    out << QString::asprintf("ratio engine / bare prepared in it:  mean %.2f, median %.2f", e.mean / bp.mean,
                             e.median / bp.median)
        << Qt::endl;
    out << bench::loadLine() << Qt::endl;
    Database::close();
}

void addLineRuns(const QString &path)
{
    AppContext ctx;
    useNoDevices(ctx);
    // programDir becomes the folder above the file's folder. For example, /shop/data/x.dat gives
    // /shop/data/../.
    ctx.programDir = QFileInfo(path).absolutePath() + u("/../");
    ctx.operatorId = AppContext::superuserId();
    QString err;
    if (!Database::open(path, &err)) {
        out << err << Qt::endl;
        return;
    }
    const QSqlDatabase db = ctx.db();
    out << "goods: " << scalar(db, u("SELECT count(*) FROM spinfo")).toLongLong()
        << ", sale lines: " << scalar(db, u("SELECT count(*) FROM ConsumeDetail")).toLongLong() << Qt::endl;
    std::vector<int> ids;
    {
        // Only goods whose jy is '上架' can be added as lines.
        QSqlQuery q = exec(db, u("SELECT id FROM spinfo WHERE jy='上架'"));
        while (q.next())
            ids.push_back(q.value(0).toInt());
    }
    if (ids.empty())
        return;
    // The fixed seed repeats the same sequence of picks whenever the ids come back in the same
    // order.
    std::mt19937 rng(7);
    bench::YesPrompter p;
    const int type = scalar(db, u("SELECT min(CardType) FROM RebateInfo")).toInt();
    qint64 sale = openSale(ctx);
    std::vector<double> add, refresh, search, firstLetter;
    for (int i = 0; i < 300; ++i) {
        // Five lines to a sale, as at the till.
        if (i > 0 && i % 5 == 0) {
            dropSale(ctx, sale, QString());
            sale = openSale(ctx);
        }
        const int goods = ids[rng() % ids.size()];
        QElapsedTimer t;
        t.start();
        // Adds one unit of the picked goods with the lowest card type and a discount of 90.
        addLine(ctx, p, {sale, goods, 1, type, 90});
        add.push_back(ms(t));
        t.restart();
        lines(db, sale);
        totals(db, sale, {});
        refresh.push_back(ms(t));
        // The goods list shown again with the code typed so far.
        const QString code = scalar(db, u("SELECT jm FROM spinfo WHERE id=:i"), {{u(":i"), goods}}).toString();
        t.restart();
        const GoodsQuery g = goodsQuery(db, code);
        QSqlQuery q = exec(db, g.sql, g.binds);
        // At most 256 rows are read, as the first batch of the list. A one-letter prefix can match
        // far more rows than that.
        for (int n = 0; n < 256 && q.next(); ++n) {
        }
        search.push_back(ms(t));
        t.restart();
        const GoodsQuery first = goodsQuery(db, code.left(1));
        QSqlQuery f = exec(db, first.sql, first.binds);
        for (int n = 0; n < 256 && f.next(); ++n) {
        }
        firstLetter.push_back(ms(t));
    }
    // The last sale of the loop is dropped too, so the database is not left with a pending sale.
    dropSale(ctx, sale, QString());
    report("add a line (one transaction, committed)", stats(add), add.size());
    report("lines and totals read again", stats(refresh), refresh.size());
    report("goods list for the full code", stats(search), search.size());
    report("goods list for its first letter (first batch)", stats(firstLetter), firstLetter.size());
}

void benchAddLine(const QString &path)
{
    {
        addLineRuns(path);
    }
    // Runs only after addLineRuns has returned and its queries have been destroyed.
    Database::close();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The settlement bench always runs. The add-line bench runs only when a database file is
    // named.
    benchSettlement();
    if (argc > 1)
        benchAddLine(QString::fromLocal8Bit(argv[1]));
    return 0;
}
