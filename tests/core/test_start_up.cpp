// Opening the database at start: every file that is not a usable database is
// refused without being touched; what only reading every page finds is
// reported by the full check the till runs after it has started.
#include "fixtures/test_env.h"

#include "core/data_module.h"
#include "core/database.h"
#include "core/schema.h"

#include <QFile>
#include <QSqlQuery>

#include <future>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace hy;

namespace {

// Each value names one way of preparing the database file before DataModule::create opens it; the
// switch in openRefusesUnusableFiles builds each one.
enum class FileKind {
    Valid,
    Missing,
    Empty,
    HeaderOnly,
    TruncatedAtPage,
    TruncatedMidPage,
    TextFile,
    GarbageAfterHeader,
    LockedExclusive,
    LockedWalWriter,
    Foreign,
    OneByteShort,
    TableMissing,
    NewerVersion,
    OlderVersion,
    OtherTill,
};

// Gives an empty array when the file cannot be opened, so a missing file and an empty file read
// the same; existence is checked separately with QFile::exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY or QCOMPARE here returns only from this helper; the calling test carries on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A database of several pages, so that cutting it short loses real data.
void createBigDatabase(const QString &path)
{
    // The schema is created first, then 300 rows, each with a 200-character note, are added in one
    // transaction, which makes the file grow past the 16 pages the truncation cases check for.
    test::TestEnv::createDatabase(path);
    const QString name = QStringLiteral("filler");
    {
        // The QSqlDatabase object lives in its own braces so that it is gone before
        // removeDatabase, which Qt expects to be called on a connection no longer in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        Transaction tx(db);
        for (int i = 0; i < 300; ++i)
            exec(db, QStringLiteral("INSERT INTO CardInfo(CardID, CardType, BZ) VALUES(:id, 1, :bz)"),
                 {{QStringLiteral(":id"), QStringLiteral("C%1").arg(i)},
                  {QStringLiteral(":bz"), QString(200, QLatin1Char('x'))}});
        tx.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Second connection that keeps the file busy for the length of a test.
class Locker {
public:
    // A connection that cannot open or lock ends the whole run with qFatal, since the test would
    // prove nothing without the lock. The UPDATE leaves an uncommitted write inside the exclusive
    // transaction, with WAL switched on first in the writer case.
    Locker(const QString &path, bool wal)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name());
        m_db.setDatabaseName(path);
        if (!m_db.open())
            qFatal("locker cannot open");
        QSqlQuery q(m_db);
        if (wal)
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        if (!q.exec(QStringLiteral("BEGIN EXCLUSIVE")))
            qFatal("locker cannot lock");
        q.exec(QStringLiteral("UPDATE sysSet SET SoftBZ='held' WHERE id=1"));
    }
    // The rollback keeps the held change out of the file; the query is destroyed and m_db emptied
    // before removeDatabase, so the connection is no longer in use when it is dropped.
    ~Locker()
    {
        {
            QSqlQuery q(m_db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name());
    }
    // The fixed connection name allows only one Locker at a time.
    static QString name() { return QStringLiteral("locker"); }

private:
    QSqlDatabase m_db;
};

// Another till: a process that holds the lock of the file, as a running
// till does, until it is killed.
class OtherTill {
public:
    // Forks a child that opens the lock file from DatabaseLock::lockPath, creating it if needed,
    // and holds an exclusive flock on it. The child sends one byte through the pipe, '1' on
    // success, and then waits until it is killed, never returning. The parent blocks on that byte,
    // so the lock is held by the time the constructor returns.
    explicit OtherTill(const QString &databasePath)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            qFatal("pipe");
        const QByteArray lockFile = QFile::encodeName(DatabaseLock::lockPath(databasePath));
        m_pid = ::fork();
        if (m_pid == 0) {
            const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT, 0600);
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            for (;;)
                ::pause();
        }
        // If the child ends without writing, read returns nothing and ok stays '0', so the run
        // stops.
        char ok = '0';
        (void)!::read(ready[0], &ok, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        if (ok != '1')
            qFatal("the other till could not take the lock");
    }
    ~OtherTill() { kill(); }
    // As the power going off would: the kernel lets the lock go.
    void kill()
    {
        // m_pid is set to -1 after the first kill, so the destructor does nothing after an
        // explicit kill().
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// user_version is the number the open path compares with schema::kVersion.
void setUserVersion(const QString &path, int version)
{
    const QString name = QStringLiteral("version");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        exec(db, QStringLiteral("PRAGMA user_version=%1").arg(version));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

// Needed so that addColumn<FileKind> and QFETCH can carry the enum through QTest's data table.
Q_DECLARE_METATYPE(FileKind)

class StartUpTest : public QObject {
    Q_OBJECT
private slots:
    void openRefusesUnusableFiles_data();
    void openRefusesUnusableFiles();
    void killedTillLeavesNoLockBehind();
    void indexAtOddsWithItsTableIsFoundAfterStart();
};

void StartUpTest::openRefusesUnusableFiles_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<bool>("opens");
    // What the second line of the message says (any of these).
    QTest::addColumn<QStringList>("reason");
    // For the damaged cases, either of these two texts is accepted.
    const QStringList damaged{QStringLiteral("已损坏"), QStringLiteral("不是数据库文件")};
    QTest::newRow("valid database") << FileKind::Valid << true << QStringList();
    QTest::newRow("missing file") << FileKind::Missing << false << QStringList{QStringLiteral("数据库文件不存在")};
    QTest::newRow("empty file") << FileKind::Empty << false << QStringList{QStringLiteral("数据库文件是空文件")};
    QTest::newRow("cut inside the header")
        << FileKind::HeaderOnly << false << QStringList{QStringLiteral("不是数据库文件")};
    QTest::newRow("cut after two pages") << FileKind::TruncatedAtPage << false << damaged;
    QTest::newRow("cut inside a page") << FileKind::TruncatedMidPage << false << damaged;
    QTest::newRow("text file") << FileKind::TextFile << false << QStringList{QStringLiteral("不是数据库文件")};
    QTest::newRow("header then garbage") << FileKind::GarbageAfterHeader << false << damaged;
    QTest::newRow("held by BEGIN EXCLUSIVE")
        << FileKind::LockedExclusive << false << QStringList{QStringLiteral("正被其他程序占用")};
    QTest::newRow("held by a WAL writer")
        << FileKind::LockedWalWriter << false << QStringList{QStringLiteral("正被其他程序占用")};
    QTest::newRow("another program's database")
        << FileKind::Foreign << false << QStringList{QStringLiteral("不是本系统的数据库文件")};
    QTest::newRow("one byte cut off") << FileKind::OneByteShort << false
                                      << QStringList{QStringLiteral("大小不是整页数")};
    QTest::newRow("a table missing") << FileKind::TableMissing << false
                                     << QStringList{QStringLiteral("数据库文件缺少数据表(CardBill)")};
    // The message carries the file's version first, then the program's.
    QTest::newRow("newer version") << FileKind::NewerVersion << false
                                   << QStringList{QStringLiteral("数据库文件的版本(%1)比本程序的版本(%2)新")
                                                      .arg(schema::kVersion + 1)
                                                      .arg(schema::kVersion)};
    // This file has user_version 0 and lacks the yebd column; the test below expects both to be
    // brought up to date.
    QTest::newRow("written before versions were kept") << FileKind::OlderVersion << true << QStringList();
    QTest::newRow("another till runs on it")
        << FileKind::OtherTill << false << QStringList{QStringLiteral("另一个会员管理程序正在使用此数据库文件")};
}

void StartUpTest::openRefusesUnusableFiles()
{
    QFETCH(FileKind, kind);
    QFETCH(bool, opens);
    QFETCH(QStringList, reason);

    QTemporaryDir dir;
    // The fixed clock sets the current time, and programDir puts databasePath inside the temporary
    // directory, whose data folder must exist before any file is written.
    AppContext ctx(std::make_shared<FixedClock>(QDateTime(QDate(2026, 12, 13), QTime(10, 0))));
    ctx.programDir = dir.path() + QLatin1Char('/');
    QDir().mkpath(ctx.path(QStringLiteral("data")));
    const QString path = ctx.databasePath();

    // Both holders live until the test returns, so the file stays held while DataModule tries to
    // open it.
    std::unique_ptr<Locker> locker;
    std::unique_ptr<OtherTill> otherTill;
    switch (kind) {
    case FileKind::Valid:
        test::TestEnv::createDatabase(path);
        break;
    case FileKind::OneByteShort: {
        test::TestEnv::createDatabase(path);
        const QByteArray full = readAll(path);
        // Dropping the last byte leaves a size that is no longer a whole number of pages.
        writeAll(path, full.left(full.size() - 1));
        break;
    }
    case FileKind::TableMissing:
    case FileKind::NewerVersion:
    case FileKind::OlderVersion: {
        test::TestEnv::createDatabase(path);
        // NewerVersion only raises user_version; the break skips the table changes below.
        if (kind == FileKind::NewerVersion) {
            setUserVersion(path, schema::kVersion + 1);
            break;
        }
        const QString name = QStringLiteral("drop");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            // The first layout: its journal kept no money column.
            exec(db, kind == FileKind::TableMissing ? QStringLiteral("DROP TABLE CardBill")
                                                    : QStringLiteral("ALTER TABLE CardBill DROP COLUMN yebd"));
            db.close();
        }
        // The version is reset on a separate connection after the drop connection is closed, and
        // before that connection's name is removed.
        if (kind == FileKind::OlderVersion)
            setUserVersion(path, 0);
        QSqlDatabase::removeDatabase(name);
        break;
    }
    case FileKind::OtherTill:
        test::TestEnv::createDatabase(path);
        otherTill = std::make_unique<OtherTill>(path);
        break;
    case FileKind::Missing:
        break;
    case FileKind::Empty:
        writeAll(path, {});
        break;
    case FileKind::HeaderOnly:
    case FileKind::TruncatedAtPage:
    case FileKind::TruncatedMidPage: {
        createBigDatabase(path);
        const QByteArray full = readAll(path);
        QVERIFY(full.size() > 16 * 4096);
        // 60 bytes is shorter than SQLite's 100-byte header; 2 * 4096 ends exactly on a page
        // boundary; 5000 ends inside the second page.
        const int keep = kind == FileKind::HeaderOnly ? 60 : kind == FileKind::TruncatedAtPage ? 2 * 4096 : 5000;
        writeAll(path, full.left(keep));
        break;
    }
    case FileKind::TextFile:
        // Repeated so that the file is large but has no SQLite header.
        writeAll(path, QByteArray("[配置]\n标题=会员\n").repeated(300));
        break;
    case FileKind::GarbageAfterHeader: {
        // SQLite's 16-byte header string, with its closing NUL, followed by a fixed computed byte
        // sequence up to 8192 bytes.
        QByteArray bytes("SQLite format 3\0", 16);
        for (int i = 0; bytes.size() < 8192; ++i)
            bytes += char((i * 37 + 11) & 0xff);
        writeAll(path, bytes);
        break;
    }
    case FileKind::LockedExclusive:
    case FileKind::LockedWalWriter:
        test::TestEnv::createDatabase(path);
        locker = std::make_unique<Locker>(path, kind == FileKind::LockedWalWriter);
        break;
    case FileKind::Foreign: {
        // Another program's database, in the rollback-journal mode SQLite starts in.
        const QString name = QStringLiteral("foreign");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            // A sound SQLite file with none of the till's tables, which must be refused as foreign
            // rather than as damaged.
            exec(db, QStringLiteral("CREATE TABLE photos(id INTEGER PRIMARY KEY, name TEXT)"));
            exec(db, QStringLiteral("INSERT INTO photos(name) VALUES('a'), ('b')"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        break;
    }
    }
    // The folder listing, existence and bytes are taken before the open, so that after a refusal
    // the test can show nothing was created, changed or left beside the file.
    QStringList besideBefore = QDir(ctx.path(QStringLiteral("data"))).entryList(QDir::Files);
    const bool existed = QFile::exists(path);
    const QByteArray before = readAll(path);

    DataModule dm(ctx);
    QString settingsError;
    // create's result, connectFailed and the state of the shared connection must all agree with
    // the expected outcome.
    QCOMPARE(dm.create(&settingsError), opens);
    QCOMPARE(dm.connectFailed(), !opens);
    QCOMPARE(Database::get().isOpen(), opens);
    if (opens) {
        QVERIFY2(settingsError.isEmpty(), qPrintable(settingsError));
        // An older file is brought up to this program's version.
        QCOMPARE(scalar(Database::get(), QStringLiteral("PRAGMA user_version")).toInt(), schema::kVersion);
        QCOMPARE(scalar(Database::get(), QStringLiteral("SELECT count(*) FROM pragma_table_info('CardBill')"
                                                        " WHERE name='yebd'"))
                     .toInt(),
                 1);
        return;
    }
    // The reason names the file, on a line of its own under the message.
    const QString text = dm.connectFailedText();
    // The text is the fixed message, a newline, then the reason with the file's path in native
    // form.
    QVERIFY(text.startsWith(DataModule::connectFailedMessage() + QLatin1Char('\n')));
    QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
    bool named = false;
    // Passing needs only one of the accepted reason texts to appear in connectError.
    for (const QString &r : reason)
        named = named || dm.connectError().contains(r);
    QVERIFY2(named, qPrintable(dm.connectError()));
    QCOMPARE(QFile::exists(path), existed);
    // The refused file must be byte for byte what it was before the open.
    QVERIFY(readAll(path) == before);
    // Nothing was made beside it either (no journal, no WAL files; the lock
    // file is the till's own).
    QStringList beside = QDir(ctx.path(QStringLiteral("data"))).entryList(QDir::Files);
    // The lock file is taken out of both listings, since the till may create it whether or not the
    // open succeeds.
    beside.removeAll(QFileInfo(DatabaseLock::lockPath(path)).fileName());
    besideBefore.removeAll(QFileInfo(DatabaseLock::lockPath(path)).fileName());
    // The listings are only compared when no Locker connection is working on the file.
    if (!locker)
        QCOMPARE(beside, besideBefore);
}

void StartUpTest::killedTillLeavesNoLockBehind()
{
    test::TestEnv env;
    // The shared connection opened by the environment is closed first, so that only the other
    // process holds the file.
    Database::close();
    OtherTill other(env.ctx.databasePath());
    DataModule second(env.ctx);
    // While the other process holds the lock, create fails and the reason names the database path.
    QVERIFY(!second.create());
    QVERIFY2(second.connectError().contains(QDir::toNativeSeparators(env.ctx.databasePath())),
             qPrintable(second.connectError()));
    other.kill();
    // Once that process is gone, the lock file it leaves behind does not stop a new start.
    DataModule after(env.ctx);
    QVERIFY2(after.create(), qPrintable(after.connectError()));
}

// An index whose entries no longer match its table passes the quick checks
// at start; the full check behind the running till finds it.
void StartUpTest::indexAtOddsWithItsTableIsFoundAfterStart()
{
    QTemporaryDir dir;
    AppContext ctx(std::make_shared<FixedClock>(QDateTime(QDate(2026, 12, 13), QTime(10, 0))));
    ctx.programDir = dir.path() + QLatin1Char('/');
    QDir().mkpath(ctx.path(QStringLiteral("data")));
    const QString path = ctx.databasePath();
    test::TestEnv::createDatabase(path);
    const QString name = QStringLiteral("spoil");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        // Rows are added before the schema change, so the index holds entries built from jm.
        exec(db, QStringLiteral("INSERT INTO spinfo(spmc, jm) VALUES('衬衫', 'CS'), ('长裤', 'CK')"));
        // The index now claims to cover another column than the one its
        // entries were made from.
        exec(db, QStringLiteral("PRAGMA writable_schema=ON"));
        // writable_schema lets the index's stored definition be replaced without rebuilding its
        // entries.
        exec(db, QStringLiteral("UPDATE sqlite_master SET sql='CREATE INDEX ix_spinfo_jm ON spinfo(spmc)'"
                                " WHERE name='ix_spinfo_jm'"));
        exec(db, QStringLiteral("PRAGMA writable_schema=OFF"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);

    DataModule dm(ctx);
    // The quick checks run at start do not compare index entries with their table, so the open
    // succeeds.
    QVERIFY2(dm.create(), qPrintable(dm.connectError()));
    // startFullCheck reports its finding through the callback, with an empty text when nothing is
    // wrong. The promise carries that text back to the test, and wait_for caps the wait at 30
    // seconds instead of hanging the run.
    std::promise<QString> found;
    dm.startFullCheck([&found](const QString &fault) { found.set_value(fault); });
    auto answer = found.get_future();
    QVERIFY(answer.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
    const QString fault = answer.get();
    // The fault text has to name both the index and the file.
    QVERIFY2(fault.contains(QStringLiteral("ix_spinfo_jm")) && fault.contains(QDir::toNativeSeparators(path)),
             qPrintable(fault));

    // A sound file passes it.
    test::TestEnv sound;
    // The shared connection opened by the second environment is closed, so that the DataModule
    // under test opens it itself.
    Database::close();
    DataModule good(sound.ctx);
    QVERIFY(good.create());
    std::promise<QString> passed;
    good.startFullCheck([&passed](const QString &f) { passed.set_value(f); });
    auto none = passed.get_future();
    QVERIFY(none.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
    // An empty text means the full check found nothing.
    QCOMPARE(none.get(), QString());
}

QTEST_GUILESS_MAIN(StartUpTest)
#include "test_start_up.moc"
