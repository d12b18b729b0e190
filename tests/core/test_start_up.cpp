// Opening the database at start: every file that is not a usable database is
// refused without being touched; a usable one with a table missing opens and
// the settings load reports the engine's error.
#include "fixtures/test_env.h"

#include "core/data_module.h"
#include "core/database.h"

#include <QFile>
#include <QSqlQuery>

using namespace hy;

namespace {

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
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A database of several pages, so that cutting it short loses real data.
void createBigDatabase(const QString &path)
{
    test::TestEnv::createDatabase(path);
    const QString name = QStringLiteral("filler");
    {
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
    static QString name() { return QStringLiteral("locker"); }

private:
    QSqlDatabase m_db;
};

} // namespace

Q_DECLARE_METATYPE(FileKind)

class StartUpTest : public QObject {
    Q_OBJECT
private slots:
    void openRefusesUnusableFiles_data();
    void openRefusesUnusableFiles();
    void missingTableReachesSettingsLoad_data();
    void missingTableReachesSettingsLoad();
};

void StartUpTest::openRefusesUnusableFiles_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<bool>("opens");
    // What the second line of the message says (any of these).
    QTest::addColumn<QStringList>("reason");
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
}

void StartUpTest::openRefusesUnusableFiles()
{
    QFETCH(FileKind, kind);
    QFETCH(bool, opens);
    QFETCH(QStringList, reason);

    QTemporaryDir dir;
    AppContext ctx(std::make_shared<FixedClock>(QDateTime(QDate(2026, 12, 13), QTime(10, 0))));
    ctx.programDir = dir.path() + QLatin1Char('/');
    QDir().mkpath(ctx.path(QStringLiteral("data")));
    const QString path = ctx.databasePath();

    std::unique_ptr<Locker> locker;
    switch (kind) {
    case FileKind::Valid:
        test::TestEnv::createDatabase(path);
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
        const int keep = kind == FileKind::HeaderOnly ? 60 : kind == FileKind::TruncatedAtPage ? 2 * 4096 : 5000;
        writeAll(path, full.left(keep));
        break;
    }
    case FileKind::TextFile:
        writeAll(path, QByteArray("[配置]\n标题=会员\n").repeated(300));
        break;
    case FileKind::GarbageAfterHeader: {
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
            exec(db, QStringLiteral("CREATE TABLE photos(id INTEGER PRIMARY KEY, name TEXT)"));
            exec(db, QStringLiteral("INSERT INTO photos(name) VALUES('a'), ('b')"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        break;
    }
    }
    const QStringList besideBefore = QDir(ctx.path(QStringLiteral("data"))).entryList(QDir::Files);
    const bool existed = QFile::exists(path);
    const QByteArray before = readAll(path);

    DataModule dm(ctx);
    QString settingsError;
    QCOMPARE(dm.create(&settingsError), opens);
    QCOMPARE(dm.connectFailed(), !opens);
    QCOMPARE(Database::get().isOpen(), opens);
    if (opens) {
        QVERIFY2(settingsError.isEmpty(), qPrintable(settingsError));
        return;
    }
    // The reason names the file, on a line of its own under the message.
    const QString text = dm.connectFailedText();
    QVERIFY(text.startsWith(DataModule::connectFailedMessage() + QLatin1Char('\n')));
    QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
    bool named = false;
    for (const QString &r : reason)
        named = named || dm.connectError().contains(r);
    QVERIFY2(named, qPrintable(dm.connectError()));
    QCOMPARE(QFile::exists(path), existed);
    QVERIFY(readAll(path) == before);
    // Nothing was made beside it either (no journal, no WAL files).
    if (!locker)
        QCOMPARE(QDir(ctx.path(QStringLiteral("data"))).entryList(QDir::Files), besideBefore);
}

void StartUpTest::missingTableReachesSettingsLoad_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("SMS account") << QStringLiteral("smsuser");
    QTest::newRow("settings") << QStringLiteral("SysParameters");
    QTest::newRow("branch") << QStringLiteral("BM");
}

void StartUpTest::missingTableReachesSettingsLoad()
{
    QFETCH(QString, table);
    test::TestEnv env;
    // The table name comes from the fixed list above.
    exec(env.db(), QStringLiteral("DROP TABLE ") + table);
    Database::close();

    DataModule dm(env.ctx);
    QString settingsError;
    QVERIFY(dm.create(&settingsError));
    QVERIFY(!dm.connectFailed());
    QVERIFY(settingsError.contains(table, Qt::CaseInsensitive));
}

QTEST_GUILESS_MAIN(StartUpTest)
#include "test_start_up.moc"
