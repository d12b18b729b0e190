// Times the member and card lists and the card change on a large database,
// each beside the plain SQLite work for the same result.
//
//   huiyuan-admin init --demo --members 100000 --days 365 --sales-per-day 300 --goods 2000
//   bench_members <program folder>/data/DozIrezIdo.dat
//
// Everything runs on a copy of the file (the card changes write to it). Each
// step runs beside its plain counterpart, the two taking turns at going
// first; the figures are medians. The member list's export is timed against
// sqlite3 and libxlsxwriter writing the same sheet.
#include "cards/card_lifecycle.h"
#include "core/app_context.h"
#include "core/database.h"
#include "core/prompter.h"
#include "core/query_table_model.h"
#include "core/spreadsheet_export.h"
#include "devices/card_reader.h"
#include "devices/till_devices.h"
#include "members/member_lists.h"

#include "bench_common.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <functional>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

double peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// Median milliseconds of `runs` calls of each side, the two taking turns at
// going first.
std::pair<double, double> medianInTurn(int runs, const std::function<void(int)> &ours,
                                       const std::function<void(int)> &plain)
{
    const bench::Sides s = bench::inTurn(runs, ours, plain);
    return {bench::median(s.a), bench::median(s.b)};
}

void report(const QString &name, double ours, double plain)
{
    out << qSetFieldWidth(40) << Qt::left << name << qSetFieldWidth(0)
        << QString::asprintf("ours %9.3f ms   plain %9.3f ms   ratio %5.2f   peak %.0f MiB", ours, plain,
                             plain > 0 ? ours / plain : 0.0, peakMiB())
        << Qt::endl;
}

int readAll(QSqlQuery q)
{
    int n = 0;
    while (q.next())
        ++n;
    return n;
}

class Yes : public Prompter {
public:
    void message(const QString &, const QString &, Icon) override {}
    bool question(const QString &, const QString &, Icon) override { return true; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        out << "usage: bench_members <database file>" << Qt::endl;
        return 2;
    }
    QTemporaryDir dir;
    const QString copy = dir.filePath(u"copy.dat"_s);
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), copy)) {
        out << "cannot copy the database" << Qt::endl;
        return 1;
    }
    QString err;
    if (!Database::open(copy, &err)) {
        out << "cannot open: " << err << Qt::endl;
        return 1;
    }
    AppContext ctx;
    useNoDevices(ctx);
    ctx.operatorId = AppContext::superuserId();
    ctx.cardKind = u"磁条卡"_s;
    const QSqlDatabase db = ctx.db();
    out << bench::loadLine() << Qt::endl;
    out << "members " << scalar(db, u"SELECT count(*) FROM CustomerInfo"_s).toInt() << ", cards "
        << scalar(db, u"SELECT count(*) FROM CardInfo"_s).toInt() << Qt::endl;

    // Opening a list as the window does: the first rows at once, the footer
    // read in the background (waited for outside the timing). Then the
    // footer's sums alone, against the plainest statement giving them.
    for (const bool cards : {false, true}) {
        const auto q = cards ? memberlists::cardQuery() : memberlists::memberQuery();
        const auto columns = cards ? memberlists::cardColumns() : memberlists::memberColumns();
        QueryTableModel model;
        model.setColumns(columns);
        model.setFooterInBackground(true);
        model.setQuery(db, q);
        std::vector<double> opened;
        [[maybe_unused]] const auto [withFooter, plain] = medianInTurn(
            15,
            [&](int) {
                QElapsedTimer t;
                t.start();
                model.select();
                opened.push_back(bench::msSince(t));
                model.waitForFooter(); // not while the other side is timed
            },
            [&](int) { readAll(exec(db, q.sql + u" LIMIT 256"_s, q.binds)); });
        const double ours = bench::median(opened);
        report(cards ? u"card list: open"_s : u"member list: open"_s, ours, plain);

        QueryTableModel summing;
        summing.setQuery(db, q);
        summing.select();
        const QString plainSums =
            cards ? u"SELECT count(*), total(CardInfo.totalum), total(CardInfo.Balance/100.0), total(CardInfo.KJE),"
                    " total(CardInfo.zsje), total(CardInfo.CurrentScore/100.0) FROM CardInfo JOIN CustomerInfo ON"
                    " CardInfo.CustomerID=CustomerInfo.CustomerID JOIN RebateInfo ON"
                    " CardInfo.CardType=RebateInfo.CardType"_s
                  : u"SELECT count(*) FROM CustomerInfo"_s;
        const auto [footerOurs, footerPlain] = medianInTurn(
            15, [&](int) { summing.setColumns(columns); }, [&](int) { readAll(exec(db, plainSums)); });
        report(cards ? u"card list: footer (count, five sums)"_s : u"member list: footer (count)"_s, footerOurs,
               footerPlain);
    }

    // Quick search by name and by card number prefix: every row found.
    const QStringList names = {u"王"_s, u"李秀"_s, u"张伟"_s};
    // The plain figure: the same rows read straight from SQLite through the
    // name index.
    const auto [searchOurs, searchPlain] = medianInTurn(
        5 * names.size(),
        [&](int i) {
            QueryTableModel model;
            model.setColumns(memberlists::memberColumns());
            model.setQuery(db, memberlists::memberSearch(u"会员姓名"_s, names[i % names.size()]));
            model.select();
            model.fetchAll();
        },
        [&](int i) {
            readAll(exec(db, u"SELECT * FROM CustomerInfo WHERE CustomerName >= :lo AND CustomerName < :hi"_s,
                         {{u":lo"_s, names[i % names.size()]}, {u":hi"_s, names[i % names.size()] + QChar(0xFFFF)}}));
        });
    report(u"member list: quick search by name"_s, searchOurs, searchPlain);
    const QStringList prefixes = {u"80001"_s, u"800123"_s, u"8000999"_s};
    // The same rows, joined with member and card type, read straight from
    // SQLite through the card number index.
    const auto [cardOurs, cardPlain] = medianInTurn(
        5 * prefixes.size(),
        [&](int i) {
            QueryTableModel model;
            model.setColumns(memberlists::cardColumns());
            model.setQuery(db, memberlists::cardSearch(u"会员卡号"_s, prefixes[i % prefixes.size()]));
            model.select();
            model.fetchAll();
        },
        [&](int i) {
            readAll(exec(db,
                         memberlists::cardQuery().sql + u" WHERE CardInfo.CardID >= :lo AND CardInfo.CardID < :hi"_s,
                         {{u":lo"_s, prefixes[i % prefixes.size()]},
                          {u":hi"_s, prefixes[i % prefixes.size()] + QChar(0xFFFF)}}));
        });
    report(u"card list: quick search by card number"_s, cardOurs, cardPlain);

    // Card change: every table moved, against the same statements bare.
    QStringList ids;
    QSqlQuery some = exec(db, u"SELECT CardID, CustomerID FROM CardInfo ORDER BY CardID LIMIT 40"_s);
    while (some.next())
        ids << some.value(0).toString() + u'|' + some.value(1).toString();
    const QString type = scalar(db, u"SELECT TypeName FROM RebateInfo ORDER BY CardType"_s).toString();
    CardReader reader;
    Yes yes;
    const auto [changeOurs, changePlain] = medianInTurn(
        20,
        [&](int i) {
            const QStringList p = ids[i].split(u'|');
            cardops::CardChangeInput in{{p[0], p[1]}, u"N"_s + p[0], type};
            cardops::changeCard(ctx, yes, reader, in);
        },
        [&](int i) {
            const QStringList p = ids[20 + i].split(u'|');
            const QString oldId = p[0], newId = u"N"_s + p[0];
            QSqlDatabase d = db;
            d.transaction();
            for (const char *sql :
                 {"UPDATE CardInfo SET CardID=:new WHERE CardID=:old",
                  "UPDATE CardBill SET CardID=:new WHERE CardID=:old",
                  "UPDATE JF_THSP SET CardID=:new WHERE CardID=:old",
                  "INSERT INTO ChangeCard(NewCardID, OldCardID) VALUES(:new, :old)",
                  "UPDATE ConsumeMaster SET CardID=:new WHERE CardID=:old",
                  "UPDATE kzssp SET CardID=:new WHERE CardID=:old", "UPDATE ywy SET fcardid=:new WHERE fcardid=:old",
                  "UPDATE KGSXXB SET CardID=:new WHERE CardID=:old",
                  "INSERT INTO CardBill(CardID, OpType) VALUES(:new, :old)",
                  "INSERT INTO OpLog(UserID, Description) VALUES(:new, :old)"})
                exec(d, QString::fromLatin1(sql), {{u":new"_s, newId}, {u":old"_s, oldId}});
            d.commit();
        });
    report(u"card change"_s, changeOurs, changePlain);

    // Exporting the member list (every member), as its export button does
    // with the list open, against sqlite3 and libxlsxwriter writing the same
    // sheet.
    {
        const std::vector<ColumnSpec> columns = memberlists::memberColumns();
        QueryTableModel model;
        model.setColumns(columns);
        model.setQuery(db, memberlists::memberQuery());
        model.select();
        const QString oursFile = dir.filePath(u"ours.xlsx"_s), plainFile = dir.filePath(u"plain.xlsx"_s);
        const char *plainSql = "SELECT CustomerName, CPH, Sex, BirthDay, Telephone, Mobile, qq, Company, Business,"
                               " Addr, cjh, PostalCode, CreateTime FROM CustomerInfo ORDER BY CreateTime DESC";
        sqlite3 *plainDb = nullptr;
        sqlite3_open_v2(QFile::encodeName(copy).constData(), &plainDb, SQLITE_OPEN_READONLY, nullptr);
        long long rows = 0;
        QString error;
        const bench::Sides s = bench::inTurn(
            5,
            [&](int) {
                if (!writeWorkbook(model, oursFile, &error))
                    out << "export failed: " << error << Qt::endl;
            },
            [&](int) {
                rows = bench::plainExport(plainDb, plainSql, bench::plainColumns(columns),
                                          QFile::encodeName(plainFile).constData());
            });
        sqlite3_close(plainDb);
        out << QString::asprintf("%-40sours %9.1f ms   plain %9.1f ms   ratio %5.2f   (medians of 5; best %.1f / "
                                 "%.1f); %lld rows, same sheet bytes: %s",
                                 "member list: export", bench::median(s.a), bench::median(s.b),
                                 bench::median(s.a) / bench::median(s.b), bench::best(s.a), bench::best(s.b), rows,
                                 bench::sheetBytes(oursFile) == bench::sheetBytes(plainFile) ? "yes" : "NO")
            << Qt::endl;
    }
    out << bench::loadLine() << Qt::endl;
    Database::close();
    return 0;
}
