// Times card issue and recharge on a large database against the same writes
// done as one bare SQLite transaction on the same connection (same pragmas),
// side by side in one run.
//
//   huiyuan-admin init --demo --members 100000 --days 365 --sales-per-day 300 --goods 2000
//   bench_card_money <program folder>/data/DozIrezIdo.dat [runs]
//
// The file is copied first; the copy takes the writes. Receipts and SMS are
// off. Card issue hashes the card password with Argon2id (deliberately
// slow), so its bare counterpart is timed twice: with the hash made inside
// the timing, as the engine does, and with one made beforehand; the hash is
// also timed on its own.
#include "cards/card_issue.h"
#include "cards/recharge.h"
#include "core/app_context.h"
#include "core/database.h"
#include "core/password_hash.h"
#include "core/text_format.h"
#include "devices/card_reader.h"
#include "devices/till_devices.h"

#include "bench_common.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Shared by report and main, so every line of the report goes to standard output in the order it
// is written.
QTextStream out(stdout);

// Answers every question with Yes and keeps no message.
class YesPrompter : public Prompter {
public:
    QString last;
    // Keeps the latest message text, so a refused issue or recharge can carry the program's own
    // reason into the DbError thrown below.
    void message(const QString &text, const QString &, Icon) override { last = text; }
    bool question(const QString &, const QString &, Icon) override { return true; }
};

// Collects one side's run times in milliseconds.
struct Times {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double mean() const
    {
        double t = 0;
        for (double v : ms)
            t += v;
        return ms.empty() ? 0 : t / double(ms.size());
    }
    // Sorts a copy, so the run order in ms is kept. With an even count it takes the upper middle
    // value: {1,2,3,4} gives s[2] = 3. An empty set gives 0.
    double median() const
    {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[s.size() / 2];
    }
};

void report(const QString &name, const Times &t)
{
    // The name is padded to 46 columns. The width is then reset to 0 so the asprintf text after it
    // is not padded as well.
    out << qSetFieldWidth(46) << Qt::left << name << qSetFieldWidth(0)
        << QString::asprintf("mean %8.3f ms  median %8.3f ms  (%zu runs)", t.mean(), t.median(), t.ms.size())
        << Qt::endl;
}

double elapsedMs(const QElapsedTimer &t)
{
    // Nanoseconds divided by 1e6 keep fractions of a millisecond. For example, 1 234 567 ns gives
    // 1.234567 ms.
    return double(t.nsecsElapsed()) / 1e6;
}

// Fills the engine's issue form with fixed figures: 100 paid, 20 gift, 50 points, 10 deposit, and
// a year of validity. The identity number is built from the card number, so each issued card gets
// its own. bareIssue writes matching literal figures, so both sides store rows of like size.
CardIssueInput issueInput(const QString &cardNo, const QString &typeName)
{
    CardIssueInput in;
    in.cardNo = cardNo;
    in.typeName = typeName;
    in.amount = 100;
    in.amountText = u"100.00"_s;
    in.giftAmount = 20;
    in.giftAmountText = u"20.00"_s;
    in.giftPoints = 50;
    in.giftPointsText = u"50"_s;
    in.deposit = 10;
    in.expiry = QDateTime::currentDateTime().addDays(365);
    in.salesperson = u"小李"_s;
    in.notes = u"新会员"_s;
    in.identityNo = u"ID"_s + cardNo;
    in.name = u"测试"_s;
    in.birthday = QDate(1990, 1, 1);
    in.mobile = u"13800000000"_s;
    in.anniversary = u"06-02"_s;
    return in;
}

// The rows of one issue, written as plainly as SQLite allows.
void bareIssue(const QSqlDatabase &db, const QString &cardNo, int cardType, const QString &hash)
{
    // One timestamp serves every row, so all five inserts of an issue carry the same time.
    const QString now = fmt::dbDateTime(QDateTime::currentDateTime());
    // BEGIN and COMMIT wrap the five inserts, so one issue costs a single commit to disk.
    exec(db, u"BEGIN"_s);
    exec(db,
         u"INSERT INTO CardBill(CardID,OpTime,OpType,OpUser,Amount,Description,zsje,fkyj,BMMC,CardType)"
         " VALUES(:id,:t,'发卡管理','9999',10000,:d,20,10,'总店',:ct)"_s,
         {{u":id"_s, cardNo}, {u":t"_s, now}, {u":d"_s, u"卡号："_s + cardNo}, {u":ct"_s, cardType}});
    exec(db,
         u"INSERT INTO ywy(ywy,fcardje,fcardzsje,fcardkyj,fdatetime,fbmbh,fcardid,fuserid,BMMC)"
         " VALUES('小李',100,20,10,:t,'01',:id,'9999','总店')"_s,
         {{u":t"_s, now}, {u":id"_s, cardNo}});
    exec(db,
         u"INSERT INTO CustomerInfo(CustomerID,CPH,CustomerName,BirthDay,Sex,Mobile,BMMC,sm2,cjh,CreateTime)"
         " VALUES(:id,:cph,'测试','1990-01-01','男','13800000000','总店','','06-02',:t)"_s,
         {{u":id"_s, cardNo}, {u":cph"_s, u"ID"_s + cardNo}, {u":t"_s, now}});
    // CardPwd takes whatever hash the caller passes. The caller therefore decides whether hashing
    // falls inside its timing.
    exec(db,
         u"INSERT INTO CardInfo(CardID,CardType,CardPwd,CustomerID,CardState,Balance,CurrentScore,TotalScore,"
         "TotalExpenditure,KJE,BZ,BMMC,zsje,Kyxq,zhxf,Createtime)"
         " VALUES(:id,:ct,:pwd,:id,'正使用',10000,5000,5000,0,10,'新会员','总店',20,:k,:t,:t)"_s,
         {{u":id"_s, cardNo}, {u":ct"_s, cardType}, {u":pwd"_s, hash}, {u":k"_s, now}, {u":t"_s, now}});
    exec(db, u"INSERT INTO OpLog(UserID,PurviewID,Result,Description) VALUES('9999',1010,'成功',:d)"_s,
         {{u":d"_s, u"发卡成功.卡号["_s + cardNo + u"]"_s}});
    exec(db, u"COMMIT"_s);
}

void bareRecharge(const QSqlDatabase &db, const QString &cardNo, int cardType)
{
    // Mirrors the engine recharge as a relative balance update plus a journal row and a log row,
    // all under one commit. The card must already exist in CardInfo, which holds because every
    // number in cards is read from that table.
    const QString now = fmt::dbDateTime(QDateTime::currentDateTime());
    exec(db, u"BEGIN"_s);
    exec(db,
         u"UPDATE CardInfo SET Balance=Balance+10000, BZ='b', zscs=zscs+0, CardState='正使用', Kyxq=:k,"
         " zsje=zsje+20 WHERE CardID=:id"_s,
         {{u":k"_s, now}, {u":id"_s, cardNo}});
    exec(db,
         u"INSERT INTO CardBill(CardID,OpType,OpUser,OpTime,Amount,Description,BMMC,zsje,kycs,CardType)"
         " VALUES(:id,'充值管理','9999',:t,10000,'',  '总店',20,0,:ct)"_s,
         {{u":id"_s, cardNo}, {u":t"_s, now}, {u":ct"_s, cardType}});
    exec(db, u"INSERT INTO OpLog(UserID,PurviewID,Result,Description) VALUES('9999',1020,'成功',:d)"_s,
         {{u":d"_s, u"充值成功.卡号["_s + cardNo + u"]"_s}});
    exec(db, u"COMMIT"_s);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        out << "usage: bench_card_money <database file> [runs]" << Qt::endl;
        return 2;
    }
    // Defaults to 100 runs. QString::toInt gives 0 for text that is not a number.
    const int runs = args.size() > 2 ? args[2].toInt() : 100;
    QTemporaryDir dir;
    // The copy keeps the data/DozIrezIdo.dat layout inside the temporary folder, and programDir
    // below points at that folder. The file the user named is never written. The folder and the
    // copy are removed when dir goes out of scope.
    QDir().mkpath(dir.path() + u"/data"_s);
    const QString copy = dir.path() + u"/data/DozIrezIdo.dat"_s;
    if (!QFile::copy(args[1], copy)) {
        out << "cannot copy " << args[1] << Qt::endl;
        return 1;
    }
    AppContext ctx;
    useNoDevices(ctx);
    ctx.programDir = dir.path() + u'/';
    // Runs as the superuser, so the operator is not refused by rights.
    ctx.operatorId = AppContext::superuserId();
    ctx.branchCode = u"01"_s;
    ctx.branchName = u"总店"_s;
    ctx.cardKind = u"磁条卡"_s;
    QString err;
    if (!Database::open(copy, &err)) {
        out << "cannot open: " << err << Qt::endl;
        return 1;
    }
    const QSqlDatabase db = ctx.db();
    try {
        // Together with the setsms update below, these are the changes that keep receipts and SMS
        // out of the timed work, on the copy only.
        exec(db, u"UPDATE PrintSetPos SET IsPrint='1' WHERE PID IN ('Fcard','Addmoney')"_s);
        exec(db, u"UPDATE setsms SET set1='', set2='', set3=''"_s);
        const int members = scalar(db, u"SELECT count(*) FROM CustomerInfo"_s).toInt();
        // Both this query and the next take the first row ordered by CardType. The type name and
        // the type number therefore belong to the same card type.
        const QString typeName = scalar(db, u"SELECT TypeName FROM RebateInfo ORDER BY CardType"_s).toString();
        const int cardType = scalar(db, u"SELECT CardType FROM RebateInfo ORDER BY CardType"_s).toInt();
        out << "database: " << args[1] << ", " << members << " members; " << runs << " runs each" << Qt::endl;

        // Recharged cards spread over the table.
        QStringList cards;
        {
            QSqlQuery q = exec(db, u"SELECT CardID FROM CardInfo ORDER BY CardID"_s);
            QStringList all;
            while (q.next())
                all << q.value(0).toString();
            // Spaces the picks evenly across the table. For example, 100000 cards and 100 runs
            // give a step of 500, picking cards 0, 500, …, 99500, which is 200 cards. The max
            // keeps the step at least 1 when the table has fewer cards than 2 * runs.
            const qsizetype step = std::max<qsizetype>(1, all.size() / (2 * runs));
            for (qsizetype i = 0; i < all.size() && cards.size() < 2 * runs; i += step)
                cards << all[i];
        }

        // A default CardReader is passed to issueCard in place of a real reader.
        CardReader noReader;
        YesPrompter prompter;
        Times issueEngine, issueBare, issueBareHashed, argon, rechargeEngine, rechargeBare;
        // The hash is made once, outside any timing, from the same empty password the timed hashes
        // use. issueBare therefore measures the writes alone.
        const QString hash = password::hash(QString());
        // Engine and bare runs take turns at going first, so that neither
        // always meets the other's leftovers (caches, WAL checkpoints).
        for (int i = 0; i < runs; ++i) {
            const auto engine = [&] {
                // Each side gets its own prefix, with i zero-padded to seven digits: i = 42 gives
                // B0000042. The three issues of a run therefore never share a CardID.
                CardIssueInput in = issueInput(u"B%1"_s.arg(i, 7, 10, QLatin1Char('0')), typeName);
                QElapsedTimer t;
                t.start();
                // A refusal throws. The catch at the end of main then stops every remaining run
                // and exits with 1 before any report is printed.
                if (!issueCard(ctx, prompter, noReader, in))
                    throw DbError(u"issue refused: "_s + prompter.last);
                issueEngine.add(elapsedMs(t));
            };
            const auto bare = [&] {
                QElapsedTimer t;
                t.start();
                bareIssue(db, u"C%1"_s.arg(i, 7, 10, QLatin1Char('0')), cardType, hash);
                issueBare.add(elapsedMs(t));
            };
            const auto bareHashed = [&] {
                QElapsedTimer t;
                t.start();
                bareIssue(db, u"D%1"_s.arg(i, 7, 10, QLatin1Char('0')), cardType, password::hash(QString()));
                issueBareHashed.add(elapsedMs(t));
            };
            // Odd runs go engine, bare, bareHashed. Even runs reverse that order.
            if (i % 2) {
                engine();
                bare();
                bareHashed();
            } else {
                bareHashed();
                bare();
                engine();
            }
            // The hash is timed alone, between the issues, as the third figure that explains the
            // gap between the two bare issue timings.
            QElapsedTimer t;
            t.start();
            (void)password::hash(QString());
            argon.add(elapsedMs(t));
        }
        for (int i = 0; i < runs; ++i) {
            const auto engine = [&] {
                RechargeInput r;
                // Even picks go to the engine and odd picks to the bare side. Each card is
                // therefore recharged only once.
                r.cardNo = cards[2 * i];
                // The card is looked up before the timer starts, so only rechargeCard itself is
                // measured.
                r.card = recharge::findCard(db, r.cardNo);
                r.amount = 100;
                r.amountText = u"100.00"_s;
                r.giftAmount = 20;
                r.giftAmountText = u"20.00"_s;
                r.expiry = QDateTime::currentDateTime().addDays(365);
                r.notes = u"b"_s;
                QElapsedTimer t;
                t.start();
                if (!rechargeCard(ctx, prompter, r))
                    throw DbError(u"recharge refused: "_s + prompter.last);
                rechargeEngine.add(elapsedMs(t));
            };
            const auto bare = [&] {
                QElapsedTimer t;
                t.start();
                bareRecharge(db, cards[2 * i + 1], cardType);
                rechargeBare.add(elapsedMs(t));
            };
            if (i % 2) {
                engine();
                bare();
            } else {
                bare();
                engine();
            }
        }

        report(u"card issue (engine, with Argon2id)"_s, issueEngine);
        // The engine hashes inside its own timing, so the issue ratio below divides by the bare
        // side that also hashes inside its timing.
        report(u"same writes + Argon2id, bare transaction"_s, issueBareHashed);
        report(u"same writes, bare transaction"_s, issueBare);
        report(u"Argon2id hash of the card password"_s, argon);
        report(u"recharge (engine)"_s, rechargeEngine);
        report(u"recharge, same writes, bare transaction"_s, rechargeBare);
        out << QString::asprintf("issue ratio engine / (bare writes + hash): %.2f (medians %.2f)\n",
                                 issueEngine.mean() / issueBareHashed.mean(),
                                 issueEngine.median() / issueBareHashed.median())
            << QString::asprintf("recharge ratio engine / bare:             %.2f (medians %.2f)\n",
                                 rechargeEngine.mean() / rechargeBare.mean(),
                                 rechargeEngine.median() / rechargeBare.median());
        out << bench::loadLine() << Qt::endl;
    } catch (const DbError &e) {
        out << "database error: " << e.text() << Qt::endl;
        return 1;
    }
    // Reached only when no DbError was thrown. The error path returns 1 without closing.
    Database::close();
    return 0;
}
