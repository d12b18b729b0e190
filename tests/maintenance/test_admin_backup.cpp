// huiyuan-admin backup / restore / check, and the arguments it refuses, run
// as a shop would run them (from cron while the till works).
#include "fixtures/admin_tool.h"
#include "fixtures/ledger.h"
#include "fixtures/test_env.h"

#include "core/data_module.h"
#include "core/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

using test::admin;
using test::Run;

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// equal to an empty one.
QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every card as id:balance in id order, for comparing whole tables before and after.
QStringList cards(const QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q = exec(db, u"SELECT CardID || ':' || Balance FROM CardInfo ORDER BY CardID"_s);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Inserts a type-1 card and books its opening entry so that the admin check finds the books in
// balance.
void addCard(const QSqlDatabase &db, const QString &id, qint64 balance)
{
    exec(db, u"INSERT INTO CardInfo(CardID, CardType, Balance) VALUES(:id, 1, :b)"_s,
         {{u":id"_s, id}, {u":b"_s, balance}});
    test::bookOpening(db, id); // the books of a checked file must hold
}

// Counts the success rows the restore wrote into OpLog for this exact source path, which the
// description holds in brackets.
int restoreRows(const QSqlDatabase &db, const QString &file)
{
    return scalar(db,
                  u"SELECT count(*) FROM OpLog WHERE PurviewID=4080 AND Result='成功' AND UserID='9999'"
                  " AND Description=:d"_s,
                  {{u":d"_s, u"恢复数据库成功.源数据库名:["_s + file + u"]"_s}})
        .toInt();
}

// Counts the matching failure rows, just as restoreRows counts the success rows.
int failedRestoreRows(const QSqlDatabase &db, const QString &file)
{
    return scalar(db,
                  u"SELECT count(*) FROM OpLog WHERE PurviewID=4080 AND Result='失败' AND UserID='9999'"
                  " AND Description=:d"_s,
                  {{u":d"_s, u"恢复数据库失败.源数据库名:["_s + file + u"]"_s}})
        .toInt();
}

// Files beside `file` that a reader of it may have made.
QStringList journals(const QString &file)
{
    QStringList out;
    // -wal and -shm belong to WAL mode and -journal to rollback mode; none of them may be left
    // beside a backup.
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        if (QFileInfo::exists(file + QString::fromLatin1(suffix)))
            out << file + QString::fromLatin1(suffix);
    return out;
}

// Returns the permission bits of path, including setuid, setgid and sticky, or -1 when stat fails.
int mode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class AdminBackupTest : public QObject {
    Q_OBJECT
private slots:
    void refusesArgumentsItCannotUse_data();
    void refusesArgumentsItCannotUse();
    void programFolderIsPrivateWhateverTheUmask();
    void backupWhileTheTillWritesRestoresTheCommittedData();
    void restoreRefusesATextFile();
    void restoreBringsBackAMissingDatabase();
    void checkNamesAReadOnlyDatabase_data();
    void checkNamesAReadOnlyDatabase();
    void checkProvesTheBooks();
    void oneTillPerFile();
    void aJournalBesideIsNeverMerged();
    void checkFindsAnIndexAtOddsWithItsTable();
};

void AdminBackupTest::refusesArgumentsItCannotUse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");
    // Each row must fail with a message naming the argument it refuses.
    QTest::newRow("members not a number")
        << QStringList{u"init"_s, u"--demo"_s, u"--members"_s, u"abc"_s} << u"--members"_s;
    QTest::newRow("negative goods") << QStringList{u"init"_s, u"--demo"_s, u"--goods"_s, u"-5"_s} << u"--goods"_s;
    // A days count this large is refused, not wrapped round.
    QTest::newRow("absurd days") << QStringList{u"init"_s, u"--demo"_s, u"--days"_s, u"99999999999"_s} << u"--days"_s;
    QTest::newRow("sales without demo") << QStringList{u"init"_s, u"--sales-per-day"_s, u"3"_s} << u"--demo"_s;
    QTest::newRow("init with a file") << QStringList{u"init"_s, u"x"_s} << u"init"_s;
    QTest::newRow("backup without a file") << QStringList{u"backup"_s} << u"backup"_s;
    QTest::newRow("restore with two files") << QStringList{u"restore"_s, u"a.dat"_s, u"b.dat"_s} << u"restore"_s;
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << u"frobnicate"_s;
}

void AdminBackupTest::refusesArgumentsItCannotUse()
{
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    QTemporaryDir home;
    const Run r = admin(home.path(), args);
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.out.contains(says), qPrintable(r.out));
    // A refused command must not have created the database.
    QVERIFY(!QFileInfo::exists(home.path() + u"/data/DozIrezIdo.dat"_s));
}

void AdminBackupTest::programFolderIsPrivateWhateverTheUmask()
{
    QTemporaryDir root;
    const QString home = root.path() + u"/shop/till"_s;
    const Run r = admin(home, {u"init"_s}, {}, 0);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out));
    // Folders that init creates on the way must have no group or other write bits (022).
    for (const QString &folder : {root.path() + u"/shop"_s, home})
        QCOMPARE(mode(folder) & 022, 0);
    // The data folder and the database are owner-only: 0700 and 0600.
    QCOMPARE(mode(home + u"/data"_s), 0700);
    QCOMPARE(mode(home + u"/data/DozIrezIdo.dat"_s), 0600);
}

void AdminBackupTest::backupWhileTheTillWritesRestoresTheCommittedData()
{
    test::TestEnv till;
    const QSqlDatabase db = till.db();
    addCard(db, u"A1"_s, 12345);
    addCard(db, u"A2"_s, 99);
    const QStringList committed = cards(db);

    // The till is in the middle of a write when cron starts the backup.
    QVERIFY(QSqlDatabase(db).transaction());
    addCard(db, u"A3"_s, 1);
    exec(db, u"UPDATE CardInfo SET Balance=0 WHERE CardID='A1'"_s);
    const QString file = till.dir.path() + u"/nightly.dat"_s;
    const Run r = admin(till.dir.path(), {u"backup"_s, file});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out));
    QVERIFY(r.out.contains(u"备份数据库文件成功."_s));
    // Committing after the backup shows the tool neither blocked nor rolled back the till's write.
    QVERIFY(QSqlDatabase(db).commit());

    // The same name again is refused, the file kept.
    const QByteArray first = bytes(file);
    const Run again = admin(till.dir.path(), {u"backup"_s, file});
    QVERIFY(again.exitCode != 0);
    QVERIFY2(again.out.contains(u"备份数据库文件失败."_s), qPrintable(again.out));
    QVERIFY(bytes(file) == first);
    // Only a lower-case .dat extension is accepted.
    const Run upper = admin(till.dir.path(), {u"backup"_s, till.dir.path() + u"/x.DAT"_s});
    QVERIFY(upper.exitCode != 0);
    QVERIFY(upper.out.contains(u"文件后辍名称只能为.dat"_s));

    // Restored (the till closed), the data is what had been committed.
    Database::close();
    const Run back = admin(till.dir.path(), {u"restore"_s, file});
    QVERIFY2(back.exitCode == 0, qPrintable(back.out));
    QString why;
    QVERIFY2(Database::open(till.ctx.databasePath(), &why), qPrintable(why));
    QCOMPARE(cards(till.db()), committed);
    // The restore records exactly one success row, in the restored database.
    QCOMPARE(restoreRows(till.db(), file), 1);
    // Restore leaves no journal files beside its source.
    QCOMPARE(journals(file), QStringList());
}

void AdminBackupTest::restoreRefusesATextFile()
{
    test::TestEnv till;
    addCard(till.db(), u"A1"_s, 5);
    const QStringList live = cards(till.db());
    Database::close();
    const QString text = till.dir.path() + u"/notes.dat"_s;
    {
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One line of text repeated 100 times, under a .dat name.
        f.write(QByteArray("not a database\n").repeated(100));
    }
    const Run r = admin(till.dir.path(), {u"restore"_s, text});
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.out.contains(u"恢复数据库失败."_s) && r.out.contains(u"不是数据库文件"_s), qPrintable(r.out));
    QString why;
    QVERIFY2(Database::open(till.ctx.databasePath(), &why), qPrintable(why));
    // The live data survives, and the failure is logged once in it.
    QCOMPARE(cards(till.db()), live);
    QCOMPARE(failedRestoreRows(till.db(), text), 1);
}

void AdminBackupTest::restoreBringsBackAMissingDatabase()
{
    test::TestEnv till;
    addCard(till.db(), u"A1"_s, 5);
    const QStringList saved = cards(till.db());
    const QString file = till.dir.path() + u"/saved.dat"_s;
    QVERIFY(admin(till.dir.path(), {u"backup"_s, file}).exitCode == 0);
    Database::close();
    // The whole data folder is gone.
    QVERIFY(QDir(QFileInfo(till.ctx.databasePath()).absolutePath()).removeRecursively());

    const Run r = admin(till.dir.path(), {u"restore"_s, file});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out));
    // Restore recreates the folder and the file with the same private modes as init.
    QCOMPARE(mode(QFileInfo(till.ctx.databasePath()).absolutePath()), 0700);
    QCOMPARE(mode(till.ctx.databasePath()), 0600);
    QCOMPARE(journals(file), QStringList());
    QString why;
    QVERIFY2(Database::open(till.ctx.databasePath(), &why), qPrintable(why));
    QCOMPARE(cards(till.db()), saved);
    QCOMPARE(restoreRows(till.db(), file), 1);
}

void AdminBackupTest::checkNamesAReadOnlyDatabase_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("read-only file") << false;
    QTest::newRow("read-only folder") << true;
}

void AdminBackupTest::checkNamesAReadOnlyDatabase()
{
    QFETCH(bool, folder);
    QTemporaryDir root;
    const QString home = root.path() + u"/till"_s;
    // init followed by check shows that the fresh database passes while it is still writable.
    QVERIFY(admin(home, {u"init"_s}).exitCode == 0);
    const QString data = home + u"/data"_s;
    const QString file = data + u"/DozIrezIdo.dat"_s;
    QVERIFY(admin(home, {u"check"_s}).exitCode == 0);

    // Root may write anything: the check then runs as an ordinary user who
    // owns the files.
    QStringList prefix;
    // Root ignores file modes, so a read-only file would still open for writing; the checks below
    // run as another user instead.
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
        if (setpriv.isEmpty())
            QSKIP("running as root without setpriv");
        prefix = {setpriv, u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s};
        ::chmod(QFile::encodeName(root.path()).constData(), 0755);
        for (const QString &p : {home, data, file})
            QVERIFY(::chown(QFile::encodeName(p).constData(), 65534, 65534) == 0);
        // Before the modes change, the check must pass as that user, so only the read-only step
        // makes the later check fail.
        QVERIFY2(admin(home, {u"check"_s}, prefix).exitCode == 0, "the owner can open it");
    }
    // 0500 leaves the folder readable but allows no new files in it; 0400 leaves the file readable
    // only.
    if (folder)
        QVERIFY(::chmod(QFile::encodeName(data).constData(), 0500) == 0);
    else
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0400) == 0);
    const QByteArray before = bytes(file);
    const Run r = admin(home, {u"check"_s}, prefix);
    QVERIFY(r.exitCode != 0);
    // The message names whichever is read-only, with its full path.
    const QString expected = folder ? u"数据库文件所在的文件夹是只读的："_s + data : u"数据库文件是只读的："_s + file;
    QVERIFY2(r.out.contains(expected), qPrintable(r.out));
    // The check must not have written to the file.
    QVERIFY(bytes(file) == before);
    ::chmod(QFile::encodeName(data).constData(), 0700);
}

// The check proves the books after the file: a demo shop holds; money put
// on a card behind the journal's back is named, and the check fails.
void AdminBackupTest::checkProvesTheBooks()
{
    QTemporaryDir root;
    const QString home = root.path() + u"/till"_s;
    QVERIFY(admin(home, {u"init"_s, u"--demo"_s}).exitCode == 0);
    Run r = admin(home, {u"check"_s});
    QVERIFY2(r.exitCode == 0 && r.out.contains(u"帐目相符"_s), qPrintable(r.out));

    QString card;
    {
        // A separate named connection edits the file directly, with no journal entry behind the
        // change.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"tamper"_s);
        db.setDatabaseName(home + u"/data/DozIrezIdo.dat"_s);
        QVERIFY(db.open());
        // Picks the smallest CardID whose CardState is 正使用.
        card = scalar(db, u"SELECT min(CardID) FROM CardInfo WHERE CardState='正使用'"_s).toString();
        exec(db, u"UPDATE CardInfo SET Balance=Balance+100000 WHERE CardID=:c"_s, {{u":c"_s, card}});
        db.close();
    }
    // removeDatabase runs after db has gone out of scope, so no handle to the connection is still
    // alive.
    QSqlDatabase::removeDatabase(u"tamper"_s);
    r = admin(home, {u"check"_s});
    // Exit code 1 marks a failed check, and the report names the tampered card and one mismatch.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(u"会员卡["_s + card + u"] Balance(卡内余额)"_s), qPrintable(r.out));
    QVERIFY2(r.out.contains(u"帐目不符: 1 处"_s), qPrintable(r.out));
}

// A till runs on the file until it is killed: a second till is refused, so
// is a restore under it; a backup and the check read beside it. Killed, it
// leaves no lock behind.
void AdminBackupTest::oneTillPerFile()
{
    test::TestEnv shop;
    addCard(shop.db(), u"A1"_s, 500);
    Database::close();
    const QString live = shop.ctx.databasePath();
    // HUIYUAN_TILL must name the till program; the test fails rather than skips when it is unset.
    const QString program = qEnvironmentVariable("HUIYUAN_TILL");
    QVERIFY2(!program.isEmpty(), "HUIYUAN_TILL does not name the till program");

    QProcess till;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HUIYUAN_HOME"_s, shop.dir.path());
    // The offscreen platform lets the GUI program run without a display.
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    till.setProcessEnvironment(env);
    till.start(program, {});
    QVERIFY2(till.waitForStarted(), qPrintable(till.errorString()));
    // It holds the file once it waits at its login.
    for (int i = 0; i < 300 && !DatabaseLock::isHeld(live); ++i)
        QTest::qWait(100);
    // The loop above waits up to 300 × 100 ms, 30 seconds, for the till to take the lock.
    QVERIFY2(DatabaseLock::isHeld(live), "the till never took its database");

    // The expected message carries the path with native separators.
    const QString inUse = u"另一个会员管理程序正在使用此数据库文件："_s + QDir::toNativeSeparators(live);
    DataModule second(shop.ctx);
    // A second DataModule on the same file is refused with that message.
    QVERIFY(!second.create());
    QVERIFY2(second.connectFailedText().contains(inUse), qPrintable(second.connectFailedText()));

    const QString file = shop.dir.path() + u"/during.dat"_s;
    // Backup and check only read, so they run while the till holds the lock; restore would replace
    // the file and is refused.
    const Run back = admin(shop.dir.path(), {u"backup"_s, file});
    QVERIFY2(back.exitCode == 0, qPrintable(back.out));
    const Run check = admin(shop.dir.path(), {u"check"_s});
    QVERIFY2(check.exitCode == 0, qPrintable(check.out));
    const Run refused = admin(shop.dir.path(), {u"restore"_s, file});
    QVERIFY(refused.exitCode != 0);
    QVERIFY2(refused.out.contains(inUse), qPrintable(refused.out));

    // kill gives the till no chance to release anything, yet the restore after it must still
    // succeed.
    till.kill();
    QVERIFY(till.waitForFinished());
    const Run restored = admin(shop.dir.path(), {u"restore"_s, file});
    QVERIFY2(restored.exitCode == 0, qPrintable(restored.out));
    DataModule after(shop.ctx);
    QVERIFY2(after.create(), qPrintable(after.connectError()));
    // The restored file is the backup made while the till ran.
    QCOMPARE(cards(shop.db()), QStringList{u"A1:500"_s});
}

// An old backup with a newer journal beside it: reading both would put the
// journal's changes into the old data. The restore refuses it, the check of
// a live file with such a journal merges nothing, and neither writes a byte.
void AdminBackupTest::aJournalBesideIsNeverMerged()
{
    test::TestEnv shop;
    addCard(shop.db(), u"A1"_s, 500);
    const QString old = shop.dir.path() + u"/old.dat"_s;
    QVERIFY(admin(shop.dir.path(), {u"backup"_s, old}).exitCode == 0);
    // A journal of the same data some changes later, still unmerged.
    const QString later = shop.dir.path() + u"/later.dat"_s;
    QVERIFY(QFile::copy(old, later));
    const QString name = u"later"_s;
    QByteArray journal;
    {
        // WAL mode with autocheckpoint 0 keeps the update in later.dat-wal instead of merging it
        // into the main file.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(later);
        QVERIFY(db.open());
        exec(db, u"PRAGMA journal_mode=WAL"_s);
        exec(db, u"PRAGMA wal_autocheckpoint=0"_s);
        exec(db, u"UPDATE CardInfo SET Balance=Balance+100000"_s);
        // The journal is copied before close, since closing the last connection checkpoints it
        // into the file and removes it.
        journal = bytes(later + u"-wal"_s);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    QVERIFY(journal.size() > 0);
    // Writes that journal as the -wal file of another database, giving an old file with a newer
    // journal beside it.
    auto putBeside = [&](const QString &file) {
        QFile f(file + u"-wal"_s);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(journal);
    };
    putBeside(old);
    // The live connection is closed first, as the restore needs.
    Database::close();
    const QByteArray oldBytes = bytes(old);

    const Run r = admin(shop.dir.path(), {u"restore"_s, old});
    // Restore refuses and names the journal file.
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.out.contains(u"数据库文件旁有日志文件old.dat-wal"_s), qPrintable(r.out));
    // Neither the backup nor its journal may change.
    QVERIFY(bytes(old) == oldBytes);
    QVERIFY(bytes(old + u"-wal"_s) == journal);
    // The live data is as it was, with the failure in its log.
    QString why;
    QVERIFY2(Database::open(shop.ctx.databasePath(), &why), qPrintable(why));
    QCOMPARE(cards(shop.db()), QStringList{u"A1:500"_s});
    QCOMPARE(failedRestoreRows(shop.db(), old), 1);
    Database::close();

    // The same journal beside the live file while no till runs: the check
    // reads the file as it lies and merges nothing into it.
    const QString live = shop.ctx.databasePath();
    // The live file and its journals are cleared, then replaced by the old copy with the same
    // journal beside it.
    QFile::remove(live + u"-shm"_s);
    QFile::remove(live + u"-wal"_s);
    QFile::remove(live);
    QVERIFY(QFile::copy(old, live));
    putBeside(live);
    const QByteArray liveFile = bytes(live);
    const Run c = admin(shop.dir.path(), {u"check"_s});
    QVERIFY2(c.exitCode == 0, qPrintable(c.out));
    // The check succeeds but reports that the journal was neither checked nor merged.
    QVERIFY2(c.out.contains(u"日志文件未检查，也未并入"_s), qPrintable(c.out));
    QVERIFY(bytes(live) == liveFile);
    QVERIFY(bytes(live + u"-wal"_s) == journal);
}

// Only the full check reads every index entry.
void AdminBackupTest::checkFindsAnIndexAtOddsWithItsTable()
{
    test::TestEnv shop;
    // Two rows give the index entries something to disagree with.
    exec(shop.db(), u"INSERT INTO spinfo(spmc, jm) VALUES('衬衫', 'CS'), ('长裤', 'CK')"_s);
    exec(shop.db(), u"PRAGMA writable_schema=ON"_s);
    // Rewriting sqlite_master changes the declared column of ix_spinfo_jm without rebuilding it,
    // so entries built on the old definition no longer match spmc.
    exec(shop.db(),
         u"UPDATE sqlite_master SET sql='CREATE INDEX ix_spinfo_jm ON spinfo(spmc)' WHERE name='ix_spinfo_jm'"_s);
    exec(shop.db(), u"PRAGMA writable_schema=OFF"_s);
    Database::close();
    // The file is compared after the check to show that the check did not modify it.
    const QByteArray before = bytes(shop.ctx.databasePath());
    const Run r = admin(shop.dir.path(), {u"check"_s});
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.out.contains(u"数据库文件已损坏("_s) && r.out.contains(u"ix_spinfo_jm"_s), qPrintable(r.out));
    QVERIFY(bytes(shop.ctx.databasePath()) == before);
}

QTEST_GUILESS_MAIN(AdminBackupTest)
#include "test_admin_backup.moc"
