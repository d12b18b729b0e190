// huiyuan-admin init, run as the shop would run it.
#include "core/database.h"
#include "core/password_hash.h"
#include "core/schema.h"

#include "fixtures/admin_tool.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <sys/stat.h>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

using test::admin;
using test::Run;

// Returns a path's permission bits, including setuid, setgid and sticky, as read by stat. A path
// that cannot be stat'ed gives -1, so a missing file fails a mode comparison instead of matching
// one.
int mode(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return st.st_mode & 07777;
}

// Reads a whole file, giving an empty array when it cannot be opened. The overwrite checks compare
// these bytes before and after each run.
QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens the created file on a connection of its own for the checks.
class Opened {
public:
    // Opens the database under the connection name admin-check. The run stops if that fails, since
    // no later check would mean anything.
    explicit Opened(const QString &path)
    {
        QString err;
        if (!Database::open(path, &err, name()))
            qFatal("cannot open the created database: %s", qPrintable(err));
    }
    // The connection closes when the object leaves scope, so a handle taken from db() must not
    // outlive it.
    ~Opened() { Database::close(name()); }
    QSqlDatabase db() const { return Database::get(name()); }
    static QString name() { return u"admin-check"_s; }
};

} // namespace

class AdminInitTest : public QObject {
    Q_OBJECT
private slots:
    void createsPrivateDatabase_data();
    void createsPrivateDatabase();
    void refusesToOverwrite();
    void schemaDefaults();
    void unknownCommandFails();
};

void AdminInitTest::createsPrivateDatabase_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("cards");
    // Each row gives the tool's arguments and the expected number of CardInfo rows: none for a
    // plain init, 12 for the demo, and the --members count of 30 when the demo is scaled.
    QTest::newRow("empty shop") << QStringList{u"init"_s} << 0;
    QTest::newRow("demo shop") << QStringList{u"init"_s, u"--demo"_s} << 12;
    QTest::newRow("scaled demo") << QStringList{u"init"_s,    u"--demo"_s, u"--members"_s,       u"30"_s,
                                                u"--days"_s,  u"2"_s,      u"--sales-per-day"_s, u"3"_s,
                                                u"--goods"_s, u"4"_s}
                                 << 30;
}

void AdminInitTest::createsPrivateDatabase()
{
    QFETCH(QStringList, args);
    QFETCH(int, cards);

    QTemporaryDir home;
    // The tool runs with home as its folder, and its output becomes the failure message.
    const Run r = admin(home.path(), args);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out));

    const QString dataDir = home.path() + u"/data"_s;
    const QString path = dataDir + u"/DozIrezIdo.dat"_s;
    // The data folder must be owner-only at 0700, and the database file 0600.
    QCOMPARE(mode(dataDir), 0700);
    QCOMPARE(mode(path), 0600);
    // Nothing but the database is left behind.
    QCOMPARE(QDir(dataDir).entryList(QDir::Files | QDir::Hidden), QStringList{u"DozIrezIdo.dat"_s});

    Opened o(path);
    const QSqlDatabase db = o.db();
    // Each schema table must appear exactly once in sqlite_master.
    for (const QString &t : schema::tableNames())
        QVERIFY2(scalar(db, u"SELECT count(*) FROM sqlite_master WHERE type='table' AND name=:t"_s, {{u":t"_s, t}})
                         .toInt() == 1,
                 qPrintable(t));
    // Indexes are counted by their ix_ prefix. The ! escape makes the underscore literal, since a
    // bare underscore in LIKE matches any single character.
    QCOMPARE(
        scalar(db, u"SELECT count(*) FROM sqlite_master WHERE type='index' AND name LIKE 'ix!_%' ESCAPE '!'"_s).toInt(),
        int(schema::indexStatements().size()));
    // The created database runs in WAL journal mode.
    QCOMPARE(scalar(db, u"PRAGMA journal_mode"_s).toString(), u"wal"_s);
    QCOMPARE(scalar(db, u"SELECT count(*) FROM CardInfo"_s).toInt(), cards);

    // The superuser signs in with an empty password, stored only as a hash.
    const QString stored =
        scalar(db, u"SELECT UserPwd FROM Users WHERE UserID=:u"_s, {{u":u"_s, u"9999"_s}}).toString();
    // isHash rules out a plain stored value, and verify against a null QString checks the empty
    // password.
    QVERIFY(password::isHash(stored));
    QVERIFY(password::verify(QString(), stored));
}

void AdminInitTest::refusesToOverwrite()
{
    QTemporaryDir home;
    // A first demo init creates the file that every later run must leave untouched.
    QVERIFY(admin(home.path(), {u"init"_s, u"--demo"_s}).exitCode == 0);
    const QString path = home.path() + u"/data/DozIrezIdo.dat"_s;
    const QByteArray before = bytes(path);
    QVERIFY(!before.isEmpty());

    // Neither a plain nor a demo init may succeed over the file, change a byte of it or alter its
    // 0600 mode.
    for (const QStringList &args : {QStringList{u"init"_s}, QStringList{u"init"_s, u"--demo"_s}}) {
        const Run r = admin(home.path(), args);
        QVERIFY(r.exitCode != 0);
        QVERIFY(bytes(path) == before);
        QCOMPARE(mode(path), 0600);
    }

    // A file that is no database at all is not replaced either.
    QTemporaryDir other;
    // The data folder is made by hand with a non-database file inside. Init must fail and leave
    // those bytes as they were.
    QDir().mkpath(other.path() + u"/data"_s);
    const QString foreign = other.path() + u"/data/DozIrezIdo.dat"_s;
    QFile f(foreign);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    QVERIFY(admin(other.path(), {u"init"_s}).exitCode != 0);
    QCOMPARE(bytes(foreign), QByteArray("keep me"));
}

void AdminInitTest::schemaDefaults()
{
    // Eight hours from UTC, so that a time stamp written in UTC shows.
    qputenv("TZ", "CST-8");
    // tzset makes this process's C library time functions use the new TZ.
    tzset();
    QTemporaryDir home;
    QVERIFY(admin(home.path(), {u"init"_s}).exitCode == 0);
    Opened o(home.path() + u"/data/DozIrezIdo.dat"_s);
    const QSqlDatabase db = o.db();

    // Columns no statement sets, summed by the reports to count rows.
    QSet<QString> countColumns{u"CardInfo.totalum"_s,
                               u"CustomerInfo.totalnum"_s,
                               u"RebateInfo.rebatenum"_s,
                               u"RebateInfo.yscs"_s,
                               u"CardBill.totalnum"_s,
                               u"ChangeCard.totalnum"_s,
                               u"kzssp.totalnumDet"_s,
                               u"ywy.totalnum"_s,
                               u"ConsumeMaster.totalnumMast"_s,
                               u"ConsumeDetail.totalnumDet"_s,
                               u"zcqd.totalnum"_s,
                               u"jf_thsp.thnum"_s,
                               u"spinfo.spnum"_s,
                               u"cplb.typenum"_s,
                               u"jhdls.jhnum"_s,
                               u"jhd.jhdnum"_s,
                               u"Users.usernum"_s,
                               u"smsset1.cardnum"_s,
                               u"smsset.cardnum"_s};
    // Time columns the database fills on insert.
    QSet<QString> timeColumns{u"CardInfo.Createtime"_s,
                              u"CustomerInfo.CreateTime"_s,
                              u"CardBill.OpTime"_s,
                              u"ConsumeMaster.ConsumeTime"_s,
                              u"OpLog.OpTime"_s,
                              u"zcqd.OpTime"_s,
                              u"yxb.xdate"_s};
    for (const QString &t : schema::tableNames()) {
        // Table names come from our own schema list.
        QSqlQuery q = exec(db, u"SELECT name, dflt_value FROM pragma_table_info(:t)"_s, {{u":t"_s, t}});
        while (q.next()) {
            const QString column = q.value(0).toString();
            const QString dflt = q.value(1).toString();
            // QSet::remove reports whether the name was present, so only listed count columns have
            // their default checked.
            if (countColumns.remove(t + u'.' + column))
                QVERIFY2(dflt == u"1"_s, qPrintable(t + u'.' + column));
            if (dflt.contains(u"now"_s, Qt::CaseInsensitive) || dflt.contains(u"CURRENT"_s, Qt::CaseInsensitive)) {
                QVERIFY2(dflt.contains(u"localtime"_s), qPrintable(t + u'.' + column + u' ' + dflt));
                timeColumns.remove(t + u'.' + column);
            }
        }
    }
    // A name left in either set belongs to a listed column that the schema lacks, or that lacks
    // the expected default.
    QVERIFY2(countColumns.isEmpty(), qPrintable(QStringList(countColumns.values()).join(u", "_s)));
    QVERIFY2(timeColumns.isEmpty(), qPrintable(QStringList(timeColumns.values()).join(u", "_s)));

    // The count columns make a sum count rows, and the time is local time.
    exec(db, u"INSERT INTO CardBill(CardID, OpType) VALUES(:c, :t)"_s, {{u":c"_s, u"A1"_s}, {u":t"_s, u"充值管理"_s}});
    exec(db, u"INSERT INTO CardBill(CardID, OpType) VALUES(:c, :t)"_s, {{u":c"_s, u"A2"_s}, {u":t"_s, u"充值管理"_s}});
    // Two rows inserted without totalnum sum to 2, which shows the default of 1 applies.
    QCOMPARE(scalar(db, u"SELECT sum(totalnum) FROM CardBill"_s).toInt(), 2);
    QDateTime at =
        QDateTime::fromString(scalar(db, u"SELECT max(OpTime) FROM CardBill"_s).toString(), u"yyyy-MM-dd HH:mm:ss"_s);
    QVERIFY(at.isValid());
    // The stored text carries no zone. Treating it as UTC lets it be compared with the UTC time
    // now plus eight hours, which matches only if the default wrote local time under CST-8.
    at.setTimeSpec(Qt::UTC); // read the wall-clock text as it stands
    // Ten seconds of slack covers the time between the insert and this check.
    QVERIFY2(qAbs(at.secsTo(QDateTime::currentDateTimeUtc().addSecs(8 * 3600))) < 10, qPrintable(at.toString()));
}

void AdminInitTest::unknownCommandFails()
{
    QTemporaryDir home;
    // An unknown command fails and creates no database.
    QVERIFY(admin(home.path(), {u"frobnicate"_s}).exitCode != 0);
    QVERIFY(!QFileInfo::exists(home.path() + u"/data/DozIrezIdo.dat"_s));
}

QTEST_GUILESS_MAIN(AdminInitTest)
#include "test_admin_init.moc"
