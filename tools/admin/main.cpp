// huiyuan-admin: creates the till's database and looks after it.
#include "cards/ledger.h"
#include "core/app_context.h"
#include "core/database.h"
#include "core/oplog.h"
#include "core/password_hash.h"
#include "core/program_folder.h"
#include "core/prompter.h"
#include "core/schema.h"
#include "core/server_copy.h"
#include "demo/demo_data.h"
#include "devices/till_devices.h"
#include "maintenance/backup_restore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTextStream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Messages of the shared backup and restore steps go to the terminal; the
// command itself is the operator's Yes.
class ConsolePrompter : public hy::Prompter {
public:
    void message(const QString &text, const QString &, hy::Icon) override { err() << text << Qt::endl; }
    bool question(const QString &, const QString &, hy::Icon) override { return true; }
};

// A whole number from `min` to `max` given to `option`; anything else is
// refused with a message naming the option.
bool count(const QCommandLineParser &p, const QString &option, int min, int max, int *out)
{
    bool ok = false;
    const QString text = p.value(option).trimmed();
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < min || v > max) {
        err() << "--" << option << ": expected a whole number from " << min << " to " << max << ", got \"" << text
              << "\"" << Qt::endl;
        return false;
    }
    *out = int(v);
    return true;
}

// config.ini of the program folder: which database the till works on.
hy::Config shopConfig(const hy::AppContext &ctx)
{
    return hy::Config::load(ctx.configPath());
}

// Prints the books' result; 0 when they hold.
int reportBooks(const hy::ledger::Report &books, const QString &what)
{
    QTextStream out(stdout);
    for (const hy::ledger::Disagreement &d : books.disagreements)
        out << d.text() << Qt::endl;
    if (!books.holds()) {
        err() << QStringLiteral("帐目不符: %1 处 (会员卡 %2 张, 流水 %3 条, 单据 %4 张)")
                     .arg(books.disagreements.size())
                     .arg(books.cards)
                     .arg(books.journalRows)
                     .arg(books.sales)
              << Qt::endl;
        return 1;
    }
    out << "ok " << what
        << QStringLiteral(" (会员卡 %1 张, 流水 %2 条, 单据 %3 张帐目相符)")
               .arg(books.cards)
               .arg(books.journalRows)
               .arg(books.sales)
        << Qt::endl;
    return 0;
}

// The check of a server database: this system's tables, its layout
// version, then the books.
int checkServer(const hy::AppContext &ctx, const hy::Config &config)
{
    QString why;
    if (!hy::Database::openServer(config.database, ctx.programDir, &why)) {
        err() << QStringLiteral("数据库检查未通过") << Qt::endl << why << Qt::endl;
        return 1;
    }
    hy::ledger::Report books;
    try {
        // One snapshot for the three tables, as tills go on writing.
        QSqlDatabase db = hy::Database::get();
        hy::exec(db, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
        books = hy::ledger::check(db);
        hy::exec(db, QStringLiteral("COMMIT"));
    } catch (const hy::DbError &e) {
        hy::Database::close();
        err() << QStringLiteral("数据库检查未通过") << Qt::endl << e.text() << Qt::endl;
        return 1;
    }
    hy::Database::close();
    return reportBooks(books, hy::Database::serverLabel(config.database));
}

// The full check of the till's database: every page and index entry, the
// tables and the layout version. It writes nothing: while no till runs the
// file is read as it lies (a journal beside it is not merged), beside a
// running till as the till sees it.
int check()
{
    hy::AppContext ctx;
    ctx.programDir = hy::AppContext::defaultProgramDir();
    const hy::Config config = shopConfig(ctx);
    if (config.database.isServer())
        return checkServer(ctx, config);
    const QString path = ctx.databasePath();
    const hy::DbFileCheck checked = hy::Database::check(path, hy::DbCheckLevel::Full);
    if (!checked.ok()) {
        err() << QStringLiteral("数据库检查未通过") << Qt::endl << checked.reason << Qt::endl;
        return 1;
    }
    const bool tillRuns = hy::DatabaseLock::isHeld(path);
    const QFileInfo wal(path + QStringLiteral("-wal"));
    if (!tillRuns && wal.exists() && wal.size() > 0)
        QTextStream(stdout) << QStringLiteral("注意：数据库文件旁的日志文件未检查，也未并入：")
                            << wal.absoluteFilePath() << Qt::endl;
    // Then the books, read as the file was checked: as it lies while no till
    // runs, as the till sees it beside a running one.
    hy::ledger::Report books;
    QString failed;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ledger"));
        if (tillRuns) {
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            db.setDatabaseName(path);
        } else {
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
            db.setDatabaseName(QStringLiteral("file:") +
                               QString::fromLatin1(QFileInfo(path).absoluteFilePath().toUtf8().toPercentEncoding("/")) +
                               QStringLiteral("?mode=ro&immutable=1"));
        }
        if (!db.open()) {
            failed = db.lastError().text();
        } else {
            try {
                books = hy::ledger::check(db);
            } catch (const hy::DbError &e) {
                failed = e.text();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ledger"));
    if (!failed.isEmpty()) {
        err() << QStringLiteral("数据库检查未通过") << Qt::endl << failed << Qt::endl;
        return 1;
    }
    return reportBooks(books, path);
}

// Runs `step` on the configured server database; 0 when it worked.
template <typename Step>
int onServer(hy::AppContext &ctx, Step step)
{
    QString why;
    if (!hy::Database::openServer(ctx.config().database, ctx.programDir, &why)) {
        err() << QStringLiteral("连接数据库失败") << Qt::endl << why << Qt::endl;
        return 1;
    }
    ConsolePrompter prompter;
    const bool ok = step(prompter);
    hy::Database::close();
    return ok ? 0 : 1;
}

// A backup only reads: it opens the live file read-only after the same
// check, so it runs while the till holds a write transaction.
int backup(const QString &file)
{
    hy::AppContext ctx;
    hy::useNoDevices(ctx);
    ctx.programDir = hy::AppContext::defaultProgramDir();
    ctx.setConfig(shopConfig(ctx));
    if (ctx.config().database.isServer())
        return onServer(ctx, [&](hy::Prompter &prompter) {
            hy::maintenance::BackupInput in;
            in.fileName = file;
            in.byOperator = false;
            return hy::maintenance::backupDatabase(ctx, prompter, in).ok;
        });
    const hy::DbFileCheck checked = hy::Database::check(ctx.databasePath(), hy::DbCheckLevel::ReadOnly);
    if (!checked.ok()) {
        err() << QStringLiteral("连接数据库失败") << Qt::endl << checked.reason << Qt::endl;
        return 1;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), hy::Database::connectionName());
        db.setDatabaseName(ctx.databasePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=3000"));
        if (!db.open()) {
            err() << QStringLiteral("连接数据库失败") << Qt::endl << db.lastError().text() << Qt::endl;
            hy::Database::close();
            return 1;
        }
    }
    ConsolePrompter prompter;
    hy::maintenance::BackupInput in;
    in.fileName = file;
    in.byOperator = false;
    const bool ok = hy::maintenance::backupDatabase(ctx, prompter, in).ok;
    hy::Database::close();
    return ok ? 0 : 1;
}

// A shop whose database file is gone gets it back from the backup: the
// checked file is copied into place as a new file. A file that is there but
// fails the check is left for the owner to move aside; it is never replaced.
int restoreMissing(hy::AppContext &ctx, const QString &file)
{
    auto fail = [](const QString &why) {
        err() << QStringLiteral("恢复数据库失败.") << Qt::endl << why << Qt::endl;
        return 1;
    };
    const hy::DbFileCheck checked = hy::Database::check(file, hy::DbCheckLevel::Replacement);
    if (!checked.ok())
        return fail(checked.reason);
    const QString dataDir = QFileInfo(ctx.databasePath()).absolutePath();
    if (!QDir().mkpath(dataDir))
        return fail(QStringLiteral("cannot create ") + dataDir);
    ::chmod(QFile::encodeName(dataDir).constData(), 0700);
    // No till may start on the file while it is being put in place.
    const hy::DatabaseLock lock(ctx.databasePath());
    if (!lock.held())
        return fail(lock.error());
    QString why;
    if (!hy::Database::copyFile(file, ctx.databasePath(), &why))
        return fail(why);
    if (!hy::Database::open(ctx.databasePath(), &why))
        return fail(why);
    try {
        hy::WriteOpLog(ctx.db(), ctx.operatorId, hy::maintenance::kRestorePurview, hy::resultSuccess(),
                       QStringLiteral("恢复数据库成功.源数据库名:[") + file + QLatin1Char(']'));
    } catch (const hy::DbError &) {
        // The data is back; only its log row is missing.
    }
    hy::Database::close();
    err() << QStringLiteral("恢复数据库文件成功.") << Qt::endl;
    return 0;
}

int restore(const QString &file)
{
    hy::AppContext ctx;
    hy::useNoDevices(ctx);
    ctx.programDir = hy::AppContext::defaultProgramDir();
    // The owner runs the tool with every right; the log rows name the superuser.
    ctx.operatorId = hy::AppContext::superuserId();
    ctx.setConfig(shopConfig(ctx));
    if (ctx.config().database.isServer())
        return onServer(ctx, [&](hy::Prompter &prompter) {
            hy::maintenance::RestoreInput in;
            in.fileName = file;
            in.byOperator = false;
            return hy::maintenance::restoreDatabase(ctx, prompter, in).ok;
        });
    if (!QFileInfo::exists(ctx.databasePath()))
        return restoreMissing(ctx, file);
    QString why;
    if (!hy::Database::open(ctx.databasePath(), &why)) {
        err() << QStringLiteral("恢复数据库失败.") << Qt::endl << why << Qt::endl;
        return 1;
    }
    ConsolePrompter prompter;
    hy::maintenance::RestoreInput in;
    in.fileName = file;
    in.byOperator = false;
    const bool ok = hy::maintenance::restoreDatabase(ctx, prompter, in).ok;
    hy::Database::close();
    return ok ? 0 : 1;
}

// Makes a new shop in the empty file `tmp`: the tables, the starting rows,
// the demo shop when asked, the indexes.
bool makeShopFile(const QString &tmp, bool demo, const hy::demo::Options &o)
{
    const QString conn = QStringLiteral("init");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(tmp);
        if (!db.open()) {
            err() << "cannot open " << tmp << Qt::endl;
            ok = false;
        } else {
            try {
                hy::exec(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
                hy::schema::createTables(db);
                hy::schema::seed(db, hy::password::hash(QString()));
                if (demo) {
                    // A large demo builds its indexes faster with a bigger cache.
                    hy::exec(db, QStringLiteral("PRAGMA cache_size=-131072"));
                    const hy::demo::Summary s = hy::demo::populate(db, o);
                    QTextStream(stdout) << "demo shop: " << s.members << " members, " << s.goods << " goods, "
                                        << s.sales << " sales, " << s.recharges << " recharges" << Qt::endl;
                }
                hy::schema::createIndexes(db);
                if (demo)
                    hy::exec(db, QStringLiteral("ANALYZE"));
                hy::exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
            } catch (const hy::DbError &e) {
                err() << e.text() << Qt::endl;
                ok = false;
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

// Copies the shop in the file `file` into the configured, empty server
// database, then proves the copy with the ledger check. A file of an older
// layout is brought up to this one in a copy of its own first; the file
// itself is only read.
int copyToServer(const hy::AppContext &ctx, const hy::Config &config, const QString &file)
{
    auto fail = [](const QString &why) {
        err() << QStringLiteral("迁移数据库失败.") << Qt::endl << why << Qt::endl;
        return 1;
    };
    const hy::DbFileCheck checked = hy::Database::check(file, hy::DbCheckLevel::ReadOnly);
    if (!checked.ok())
        return fail(checked.reason);
    QTemporaryDir work;
    if (!work.isValid())
        return fail(QStringLiteral("cannot make a temporary folder"));
    const QString copy = work.filePath(QStringLiteral("shop.dat"));
    QString why;
    if (!hy::Database::copyFile(file, copy, &why))
        return fail(why);
    const QString fileConn = QStringLiteral("migrate-file");
    const QString serverConn = QStringLiteral("migrate-server");
    if (!hy::Database::open(copy, &why, fileConn))
        return fail(why);
    if (!hy::Database::connectServer(config.database, ctx.programDir, &why, serverConn)) {
        hy::Database::close(fileConn);
        return fail(why);
    }
    try {
        QSqlDatabase server = hy::Database::get(serverConn);
        if (!hy::serverDatabaseIsEmpty(server))
            throw hy::DbError(QStringLiteral("目标数据库已有本系统的数据表，只能迁移到新建的空数据库：") +
                              hy::Database::serverLabel(config.database));
        hy::copyShopToServer(hy::Database::get(fileConn), server, [](const QString &table, qlonglong rows) {
            if (rows > 0)
                QTextStream(stdout) << table << ": " << rows << Qt::endl;
        });
    } catch (const hy::DbError &e) {
        why = e.text();
    }
    hy::Database::close(serverConn);
    hy::Database::close(fileConn);
    if (!why.isEmpty())
        return fail(why);
    return checkServer(ctx, config);
}

int migrate(const QString &file)
{
    hy::AppContext ctx;
    ctx.programDir = hy::AppContext::defaultProgramDir();
    const hy::Config config = shopConfig(ctx);
    if (!config.database.isServer()) {
        err() << "migrate copies into a PostgreSQL database: set 类型=postgresql in the [数据库] section of "
              << ctx.configPath() << Qt::endl;
        return 2;
    }
    return copyToServer(ctx, config, file);
}

// A new shop on the server: made as a file in a temporary folder (with the
// demo shop when asked), then copied in, all or nothing.
int initServer(const hy::AppContext &ctx, const hy::Config &config, bool demo, const hy::demo::Options &o)
{
    QTemporaryDir work;
    if (!work.isValid()) {
        err() << "cannot make a temporary folder" << Qt::endl;
        return 1;
    }
    const QString file = work.filePath(QStringLiteral("shop.dat"));
    if (!makeShopFile(file, demo, o))
        return 1;
    const int rc = copyToServer(ctx, config, file);
    if (rc == 0)
        QTextStream(stdout) << "created " << hy::Database::serverLabel(config.database) << Qt::endl;
    return rc;
}

int init(const QCommandLineParser &p)
{
    hy::demo::Options o;
    if (p.isSet(QStringLiteral("demo"))) {
        if (!count(p, QStringLiteral("members"), 0, 10000000, &o.members) ||
            !count(p, QStringLiteral("goods"), 0, 1000000, &o.goods) ||
            !count(p, QStringLiteral("days"), 0, 3660, &o.days) ||
            !count(p, QStringLiteral("sales-per-day"), 0, 100000, &o.salesPerDay))
            return 2;
    }
    const QString home = hy::AppContext::defaultProgramDir();
    {
        hy::AppContext ctx;
        ctx.programDir = home;
        const hy::Config config = shopConfig(ctx);
        if (config.database.isServer())
            return initServer(ctx, config, p.isSet(QStringLiteral("demo")), o);
    }
    const QString dataDir = home + QStringLiteral("data");
    const QString path = home + hy::Database::relativePath();
    if (QFileInfo::exists(path)) {
        err() << "refusing to overwrite " << path << Qt::endl;
        return 2;
    }
    // The shop's folder and its data folder are the owner's alone when init
    // makes them (an installed till's folder in the user's data folder too).
    QString why;
    if (!hy::program_folder::make(home, &why) || !hy::program_folder::make(dataDir, &why)) {
        err() << why << Qt::endl;
        return 1;
    }
    ::chmod(QFile::encodeName(dataDir).constData(), 0700);

    // Build the file under a temporary name, then move it into place, so a
    // failed init never leaves a half-made database behind.
    const QString tmp = path + QStringLiteral(".new");
    QFile::remove(tmp);
    {
        // Owner-only from the first byte; SQLite gives its journal and WAL
        // files the same mode.
        const int fd = ::open(QFile::encodeName(tmp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            err() << "cannot write " << tmp << Qt::endl;
            return 1;
        }
        ::close(fd);
    }
    const bool ok = makeShopFile(tmp, p.isSet(QStringLiteral("demo")), o);
    if (!ok || !QFile::rename(tmp, path)) {
        QFile::remove(tmp);
        QFile::remove(tmp + QStringLiteral("-wal"));
        QFile::remove(tmp + QStringLiteral("-shm"));
        return 1;
    }
    QFile::remove(tmp + QStringLiteral("-wal"));
    QFile::remove(tmp + QStringLiteral("-shm"));
    QTextStream(stdout) << "created " << path << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Nothing this tool makes (the program folder holds config.ini) is
    // writable by group or others, whatever umask it was started with.
    ::umask(::umask(0) | 022);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("huiyuan-admin"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("huiyuan database administration"));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("command"),
                            QStringLiteral("init | check | backup FILE | restore FILE | migrate FILE"));
    p.addOption({QStringLiteral("demo"), QStringLiteral("add a small demo shop")});
    p.addOption({QStringLiteral("members"), QStringLiteral("demo members (each with one card)"), QStringLiteral("n"),
                 QStringLiteral("12")});
    p.addOption({QStringLiteral("goods"), QStringLiteral("demo goods"), QStringLiteral("n"), QStringLiteral("20")});
    p.addOption({QStringLiteral("days"), QStringLiteral("days of demo sales history"), QStringLiteral("n"),
                 QStringLiteral("7")});
    p.addOption({QStringLiteral("sales-per-day"), QStringLiteral("demo sales per day"), QStringLiteral("n"),
                 QStringLiteral("5")});
    p.process(app);
    const QStringList args = p.positionalArguments();
    const QString command = args.value(0);
    const bool demoOptions = p.isSet(QStringLiteral("demo")) || p.isSet(QStringLiteral("members")) ||
                             p.isSet(QStringLiteral("goods")) || p.isSet(QStringLiteral("days")) ||
                             p.isSet(QStringLiteral("sales-per-day"));
    if (command == QStringLiteral("init")) {
        if (args.size() != 1) {
            err() << "init takes no further arguments" << Qt::endl;
            return 2;
        }
        if (demoOptions && !p.isSet(QStringLiteral("demo"))) {
            err() << "--members, --goods, --days and --sales-per-day go with --demo" << Qt::endl;
            return 2;
        }
        return init(p);
    }
    if (command == QStringLiteral("check")) {
        if (args.size() != 1 || demoOptions) {
            err() << "check takes no arguments" << Qt::endl;
            return 2;
        }
        return check();
    }
    if (command == QStringLiteral("migrate")) {
        if (args.size() != 2 || args.at(1).trimmed().isEmpty() || demoOptions) {
            err() << "migrate takes one database file" << Qt::endl;
            return 2;
        }
        return migrate(args.at(1));
    }
    if (command == QStringLiteral("backup") || command == QStringLiteral("restore")) {
        if (args.size() != 2 || args.at(1).trimmed().isEmpty()) {
            err() << command << " takes one file name" << Qt::endl;
            return 2;
        }
        if (demoOptions) {
            err() << command << " takes no options" << Qt::endl;
            return 2;
        }
        return command == QStringLiteral("backup") ? backup(args.at(1)) : restore(args.at(1));
    }
    if (!command.isEmpty())
        err() << "unknown command: " << command << Qt::endl;
    p.showHelp(2);
}
