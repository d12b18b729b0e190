#include "database.h"

#include "chinese_collation.h"
#include "sql_text.h"

#include "schema.h"
#include "server_cursor.h"
#include "server_dump.h"
#include "server_schema.h"
#include "server_statement.h"
#include "shop_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QTimeZone>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hy {

namespace {

void bindAll(QSqlQuery &q, Binds binds)
{
    for (const auto &[name, value] : binds)
        q.bindValue(name, value);
}

} // namespace

bool Database::looksLikeDatabase(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(16);
    return f.size() >= 512 && head == QByteArray("SQLite format 3\0", 16);
}

namespace {

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

DbFileCheck fault(DbFileFault f, const QString &what, const QString &path)
{
    return {f, what + QStringLiteral("：") + shownPath(path)};
}

DbFileCheck classifyCode(int code, const QString &text, const QString &path)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return fault(DbFileFault::Busy, QStringLiteral("数据库文件正被其他程序占用"), path);
    case SQLITE_READONLY:
        return fault(DbFileFault::ReadOnly, QStringLiteral("数据库文件是只读的"), path);
    case SQLITE_NOTADB:
        return fault(DbFileFault::NotDatabase, QStringLiteral("不是数据库文件"), path);
    case SQLITE_CORRUPT:
        return fault(DbFileFault::Damaged, QStringLiteral("数据库文件已损坏"), path);
    default:
        return fault(DbFileFault::Damaged, QStringLiteral("数据库文件已损坏或无法读取(") + text + QLatin1Char(')'),
                     path);
    }
}

DbFileCheck classify(const QSqlError &e, const QString &path)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return classifyCode(ok ? code : SQLITE_ERROR, sqlErrorText(e), path);
}

// The tables whose absence marks a database of another program.
const QStringList &signatureTables()
{
    static const QStringList t = {QStringLiteral("Users"),        QStringLiteral("CardInfo"),
                                  QStringLiteral("CustomerInfo"), QStringLiteral("RebateInfo"),
                                  QStringLiteral("OpLog"),        QStringLiteral("sysSet")};
    return t;
}

// The file's header read as it lies: the page size must be one SQLite
// writes, the file a whole number of pages and, when nobody writes it
// meanwhile (`whole`), no shorter than its header says.
DbFileCheck headerCheck(const QString &path, bool whole)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fault(DbFileFault::Damaged, QStringLiteral("数据库文件无法读取"), path);
    const QByteArray h = f.read(100);
    const qint64 size = f.size();
    if (h.size() < 100)
        return fault(DbFileFault::NotDatabase, QStringLiteral("不是数据库文件"), path);
    auto byte = [&](int i) { return quint32(quint8(h.at(i))); };
    auto word = [&](int i) { return byte(i) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3); };
    qint64 pageSize = byte(16) << 8 | byte(17);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return fault(DbFileFault::NotDatabase, QStringLiteral("不是数据库文件"), path);
    // With a journal beside it the file alone may lack pages the journal
    // still holds (a checkpoint cut short by a crash): opening it for
    // writing replays the journal and makes it whole.
    const QFileInfo wal(path + QStringLiteral("-wal"));
    if (wal.exists() && wal.size() > 0)
        return {};
    if (size % pageSize != 0)
        return fault(DbFileFault::Damaged, QStringLiteral("数据库文件已损坏(大小不是整页数，文件被截断或被改动)"),
                     path);
    // The page count of the header holds when the change counter beside it
    // is that of the last writer.
    const quint32 pages = word(28);
    if (whole && pages > 0 && word(24) == word(92) && size < qint64(pages) * pageSize)
        return fault(DbFileFault::Damaged,
                     QStringLiteral("数据库文件已损坏(只有%1页，应有%2页，文件被截断)").arg(size / pageSize).arg(pages),
                     path);
    return {};
}

// An immutable, read-only URI of `path`: the file is read as it lies, with
// no journal beside it read or made.
QByteArray immutableUri(const QString &path)
{
    return "file:" + QFileInfo(path).absoluteFilePath().toUtf8().toPercentEncoding("/") + "?mode=ro&immutable=1";
}

// Opens `path` read-only on a connection of its own: immutable, or beside a
// till that writes it (a WAL file then gets its "-wal" and "-shm"
// companions if they are missing; those made here are taken away again on
// close).
class ReadConnection {
public:
    ReadConnection(const QString &path, bool immutable) : m_path(path), m_immutable(immutable)
    {
        m_hadWal = QFileInfo::exists(path + QStringLiteral("-wal"));
        m_hadShm = QFileInfo::exists(path + QStringLiteral("-shm"));
        const QByteArray name = immutable ? immutableUri(path) : QFile::encodeName(path);
        m_rc = sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (m_rc == SQLITE_OK)
            sqlite3_busy_timeout(m_db, 3000);
    }
    ~ReadConnection()
    {
        sqlite3_close(m_db);
        if (m_immutable)
            return;
        const QString wal = m_path + QStringLiteral("-wal");
        if (!m_hadWal && QFileInfo::exists(wal) && QFileInfo(wal).size() == 0) {
            QFile::remove(wal);
            if (!m_hadShm)
                QFile::remove(m_path + QStringLiteral("-shm"));
        }
    }
    ReadConnection(const ReadConnection &) = delete;
    ReadConnection &operator=(const ReadConnection &) = delete;

    sqlite3 *handle() const { return m_db; }
    int openCode() const { return m_rc; }
    QString errorText() const { return QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(m_rc)); }

    // Runs `sql`, handing each row's first column to `row`; returns the
    // engine's result code.
    template <typename Row>
    int each(const char *sql, Row row)
    {
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            row(QString::fromUtf8(text ? text : ""));
            rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

private:
    QString m_path;
    bool m_immutable;
    bool m_hadWal = false;
    bool m_hadShm = false;
    sqlite3 *m_db = nullptr;
    int m_rc = SQLITE_OK;
};

bool fullLevel(DbCheckLevel level)
{
    return level == DbCheckLevel::Full || level == DbCheckLevel::Replacement;
}

// Reads the file: the full integrity check where the level asks for it,
// then the tables and the layout version.
DbFileCheck readCheck(const QString &path, DbCheckLevel level, bool immutable)
{
    if (DbFileCheck h = headerCheck(path, immutable); !h.ok())
        return h;
    ReadConnection c(path, immutable);
    if (c.openCode() != SQLITE_OK)
        return classifyCode(c.openCode(), c.errorText(), path);
    int rc = SQLITE_OK;
    if (fullLevel(level)) {
        QStringList problems;
        rc = c.each("PRAGMA integrity_check(3)", [&](const QString &line) { problems << line; });
        if (rc != SQLITE_OK)
            return classifyCode(rc, c.errorText(), path);
        if (problems != QStringList{QStringLiteral("ok")})
            return fault(DbFileFault::Damaged,
                         QStringLiteral("数据库文件已损坏(") + problems.join(QStringLiteral("; ")) + QLatin1Char(')'),
                         path);
    }
    QSet<QString> present;
    rc = c.each("SELECT lower(name) FROM sqlite_master WHERE type='table'",
                [&](const QString &name) { present.insert(name); });
    if (rc != SQLITE_OK)
        return classifyCode(rc, c.errorText(), path);
    for (const QString &t : signatureTables())
        if (!present.contains(t.toLower()))
            return fault(DbFileFault::Foreign, QStringLiteral("不是本系统的数据库文件"), path);
    QStringList missing;
    for (const QString &t : schema::tableNames())
        if (!present.contains(t.toLower()))
            missing << t;
    if (!missing.isEmpty())
        return fault(DbFileFault::Incomplete,
                     QStringLiteral("数据库文件缺少数据表(") + missing.join(QLatin1Char(',')) + QLatin1Char(')'), path);
    int version = 0;
    rc = c.each("PRAGMA user_version", [&](const QString &v) { version = v.toInt(); });
    if (rc != SQLITE_OK)
        return classifyCode(rc, c.errorText(), path);
    if (version > schema::kVersion)
        return fault(DbFileFault::Newer,
                     QStringLiteral("数据库文件的版本(%1)比本程序的版本(%2)新，请使用新版本的程序")
                         .arg(version)
                         .arg(schema::kVersion),
                     path);
    return {};
}

// What can be told without reading the database: the file is there, is a
// file, has bytes, can be read, starts as a database and, for the till's
// own file, can be written with its folder.
DbFileCheck fileCheck(const QString &path, DbCheckLevel level)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return fault(DbFileFault::Missing, QStringLiteral("数据库文件不存在"), path);
    if (!fi.isFile())
        return fault(DbFileFault::NotDatabase, QStringLiteral("不是数据库文件"), path);
    if (fi.size() == 0)
        return fault(DbFileFault::Empty, QStringLiteral("数据库文件是空文件"), path);
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return fault(DbFileFault::Damaged, QStringLiteral("数据库文件无法读取"), path);
    }
    if (!Database::looksLikeDatabase(path))
        return fault(DbFileFault::NotDatabase, QStringLiteral("不是数据库文件"), path);
    if (level == DbCheckLevel::Live || level == DbCheckLevel::Full) {
        // The engine writes the file and makes its journal beside it.
        if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
            return fault(DbFileFault::ReadOnly, QStringLiteral("数据库文件是只读的"), path);
        const QString folder = fi.absolutePath();
        if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
            return fault(DbFileFault::ReadOnly, QStringLiteral("数据库文件所在的文件夹是只读的"), folder);
    }
    return {};
}

DbFileCheck inUse(const QString &path)
{
    return fault(DbFileFault::InUse, QStringLiteral("另一个会员管理程序正在使用此数据库文件"), path);
}

// A file about to replace the live data stands alone: a journal beside it
// holds changes the file itself does not, and reading them (as opening it
// normally would) mixes another state into it; a till running on it is
// still changing it.
DbFileCheck sourceCheck(const QString &path)
{
    for (const char *suffix : {"-wal", "-journal"}) {
        const QFileInfo journal(path + QString::fromLatin1(suffix));
        if (journal.exists() && journal.size() > 0)
            return fault(DbFileFault::Journal,
                         QStringLiteral("数据库文件旁有日志文件%1，其中的改动不属于此文件，不能用它恢复")
                             .arg(journal.fileName()),
                         path);
    }
    if (DatabaseLock::isHeld(path))
        return inUse(path);
    return {};
}

struct HeldLock {
    int fd = -1;
    int count = 0;
};

// These two are never destroyed: the locks of connections still open at
// exit are let go while the program's statics are destroyed, in whatever
// order.
std::mutex &lockMutex()
{
    static auto *m = new std::mutex;
    return *m;
}

QHash<QString, HeldLock> &heldLocks()
{
    static auto *h = new QHash<QString, HeldLock>;
    return *h;
}

QString lockKey(const QString &databasePath)
{
    const QFileInfo fi(databasePath);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
}

// The lock of each open connection, by connection name.
QHash<QString, std::shared_ptr<DatabaseLock>> &connectionLocks()
{
    static QHash<QString, std::shared_ptr<DatabaseLock>> h;
    return h;
}

} // namespace

QString DatabaseLock::lockPath(const QString &databasePath)
{
    return databasePath + QStringLiteral(".lock");
}

DatabaseLock::DatabaseLock(const QString &databasePath) : m_key(lockKey(databasePath))
{
    std::lock_guard guard(lockMutex());
    auto it = heldLocks().find(m_key);
    if (it != heldLocks().end()) {
        ++it->count;
        m_held = true;
        return;
    }
    const QByteArray file = QFile::encodeName(lockPath(m_key));
    int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral("：") + shownPath(lockPath(m_key));
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        m_elsewhere = e == EWOULDBLOCK;
        m_error = m_elsewhere
                      ? inUse(m_key).reason
                      : QString::fromLocal8Bit(std::strerror(e)) + QStringLiteral("：") + shownPath(lockPath(m_key));
        return;
    }
    heldLocks().insert(m_key, {fd, 1});
    m_held = true;
    m_sole = true;
}

DatabaseLock::~DatabaseLock()
{
    if (!m_held)
        return;
    std::lock_guard guard(lockMutex());
    auto it = heldLocks().find(m_key);
    if (it != heldLocks().end() && --it->count == 0) {
        ::close(it->fd);
        heldLocks().erase(it);
    }
}

bool DatabaseLock::isHeld(const QString &databasePath)
{
    const QString key = lockKey(databasePath);
    {
        std::lock_guard guard(lockMutex());
        if (heldLocks().contains(key))
            return true;
    }
    const int fd = ::open(QFile::encodeName(lockPath(key)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

DbFileCheck Database::check(const QString &path, DbCheckLevel level)
{
    if (DbFileCheck f = fileCheck(path, level); !f.ok())
        return f;
    if (level == DbCheckLevel::Replacement) {
        if (DbFileCheck f = sourceCheck(path); !f.ok())
            return f;
        return readCheck(path, level, true);
    }
    // Held here, nobody writes the file: it is read as it lies. Beside a
    // till it is read as the till sees it.
    DatabaseLock lock(path);
    return readCheck(path, level, lock.sole() || (!lock.held() && !lock.heldElsewhere()));
}

bool Database::open(const QString &path, QString *error, const QString &name, const QString &password)
{
    auto fail = [&](const QString &why) {
        close(name);
        if (error)
            *error = why;
        return false;
    };
    close(name);
    if (DbFileCheck f = fileCheck(path, DbCheckLevel::Live); !f.ok())
        return fail(f.reason);
    auto lock = std::make_shared<DatabaseLock>(path);
    if (!lock->held())
        return fail(lock->error());
    if (DbFileCheck f = readCheck(path, DbCheckLevel::Live, lock->sole()); !f.ok())
        return fail(f.reason);
    connectionLocks().insert(name, lock);
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setPassword(password);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        if (!db.open()) {
            why = classify(db.lastError(), path).reason;
        } else {
            // A write lock must be obtainable within the busy timeout: in WAL
            // mode another process's open write transaction does not stop
            // readers, so reading alone would let the till start on a file
            // it cannot change. Only then come the pragmas.
            QSqlQuery q(db);
            for (const char *sql : {"BEGIN IMMEDIATE", "ROLLBACK", "PRAGMA busy_timeout=3000",
                                    "PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=OFF"}) {
                if (!q.exec(QString::fromLatin1(sql))) {
                    why = classify(q.lastError(), path).reason;
                    break;
                }
            }
            if (why.isEmpty()) {
                try {
                    registerChineseCollation(db);
                    const int version = schema::fileVersion(db);
                    if (version < schema::kVersion || scalar(db, QStringLiteral("PRAGMA user_version")).toInt() == 0)
                        schema::upgrade(db, version);
                } catch (const DbError &e) {
                    why = e.text();
                }
            }
        }
    }
    if (!why.isEmpty())
        return fail(why);
    return true;
}

QString Database::serverLabel(const Config::Server &server)
{
    return server.name + QLatin1Char('@') + (server.host.isEmpty() ? QStringLiteral("localhost") : server.host) +
           QLatin1Char(':') + QString::number(server.port);
}

bool Database::readPasswordFile(const QString &path, QString *password, QString *error)
{
    const QString shown = shownPath(path);
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0) {
        *error = QStringLiteral("找不到数据库密码文件：") + shown;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = QStringLiteral("数据库密码文件不是文件：") + shown;
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        *error = QStringLiteral("数据库密码文件不属于运行本程序的用户：") + shown;
        return false;
    }
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        *error = QStringLiteral("数据库密码文件可被其他用户读取，请改为只有本用户可读写(chmod 600)：") + shown;
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取数据库密码文件：") + shown;
        return false;
    }
    QByteArray line = f.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    *password = QString::fromUtf8(line);
    return true;
}

DbFileCheck Database::checkServer(const QSqlDatabase &db)
{
    const QString where = db.databaseName();
    auto fault = [&](DbFileFault f, const QString &what) {
        return DbFileCheck{f, what + QStringLiteral("：") + where};
    };
    QSet<QString> present;
    try {
        QSqlQuery q = exec(db, QStringLiteral("SELECT table_name FROM information_schema.tables"
                                              " WHERE table_schema=current_schema()"));
        while (q.next())
            present.insert(q.value(0).toString().toLower());
    } catch (const DbError &e) {
        return fault(DbFileFault::Damaged, e.text());
    }
    for (const QString &t : signatureTables())
        if (!present.contains(t.toLower()))
            return fault(DbFileFault::Foreign, QStringLiteral("不是本系统的数据库"));
    QStringList missing;
    for (const QString &t : schema::tableNames() + QStringList{QLatin1String(schema::kServerVersionTable)})
        if (!present.contains(t.toLower()))
            missing << t;
    if (!missing.isEmpty())
        return fault(DbFileFault::Incomplete,
                     QStringLiteral("数据库缺少数据表(") + missing.join(QLatin1Char(',')) + QLatin1Char(')'));
    int version = 0;
    try {
        version = schema::fileVersion(db);
    } catch (const DbError &e) {
        return fault(DbFileFault::Damaged, e.text());
    }
    if (version > schema::kVersion)
        return fault(DbFileFault::Newer, QStringLiteral("数据库的版本(%1)比本程序的版本(%2)新，请使用新版本的程序")
                                             .arg(version)
                                             .arg(schema::kVersion));
    return {};
}

namespace {

// Sets up a new session on a server; "" when it is ready, else why not.
QString startServerSession(const QSqlDatabase &db)
{
    try {
        // Times are written and compared as this till's local time.
        exec(db,
             QStringLiteral("SET TimeZone TO ") + serverLiteral(db, QString::fromUtf8(QTimeZone::systemTimeZoneId())));
        exec(db, QStringLiteral("SET client_min_messages TO error"));
    } catch (const DbError &e) {
        return e.text();
    }
    return {};
}

} // namespace

bool Database::openServerSession(const QString &connection, const QString &name, QString *error)
{
    QString why;
    {
        QSqlDatabase copy = QSqlDatabase::cloneDatabase(connection, name);
        if (!copy.open())
            why = copy.lastError().databaseText().trimmed();
        else
            why = startServerSession(copy);
    }
    if (why.isEmpty())
        return true;
    close(name);
    if (error)
        *error = why;
    return false;
}

bool Database::connectServer(const Config::Server &server, const QString &programDir, QString *error,
                             const QString &name)
{
    auto fail = [&](const QString &why) {
        close(name);
        if (error)
            *error = why;
        return false;
    };
    close(name);
    QString password;
    if (!server.passwordFile.isEmpty()) {
        const QString path = QDir::isAbsolutePath(server.passwordFile) ? server.passwordFile
                                                                       : QDir(programDir).filePath(server.passwordFile);
        QString why;
        if (!readPasswordFile(path, &password, &why))
            return fail(why);
    }
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        if (!db.isValid())
            return fail(QStringLiteral("本机缺少PostgreSQL数据库驱动(Qt的QPSQL驱动)"));
        if (!server.host.isEmpty())
            db.setHostName(server.host);
        db.setPort(server.port);
        db.setDatabaseName(server.name);
        if (!server.user.isEmpty())
            db.setUserName(server.user);
        if (!password.isEmpty())
            db.setPassword(password);
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=huiyuan"));
        if (!db.open()) {
            why = QStringLiteral("无法连接数据库服务器(") + serverLabel(server) + QStringLiteral(")：") +
                  db.lastError().databaseText().trimmed();
        } else {
            why = startServerSession(db);
        }
        // The driver keeps its own copy for reconnecting; ours goes.
        password.fill(QLatin1Char(' '));
    }
    if (!why.isEmpty())
        return fail(why);
    return true;
}

bool Database::openServer(const Config::Server &server, const QString &programDir, QString *error, const QString &name)
{
    if (!connectServer(server, programDir, error, name))
        return false;
    QString why;
    try {
        QSqlDatabase db = get(name);
        const DbFileCheck checked = checkServer(db);
        if (!checked.ok()) {
            why = checked.reason;
        } else if (ShopLock::shareForSession(db, &why)) {
            const int version = schema::fileVersion(db);
            if (version < schema::kVersion)
                schema::upgrade(db, version);
        }
    } catch (const DbError &e) {
        why = e.text();
    }
    if (why.isEmpty())
        return true;
    close(name);
    if (error)
        *error = why;
    return false;
}

namespace {

sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

QString engineText(sqlite3 *db, int rc)
{
    const char *msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return QString::fromUtf8(msg ? msg : sqlite3_errstr(rc));
}

// Copies every page of `from` into `to` in one step; a reader or writer
// elsewhere holding a lock is waited for a few seconds.
int copyPages(sqlite3 *to, sqlite3 *from, QString *error)
{
    sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) {
        *error = engineText(to, sqlite3_errcode(to));
        return sqlite3_errcode(to);
    }
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < 60; ++attempt) {
        rc = sqlite3_backup_step(b, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        QThread::msleep(50);
    }
    const int finished = sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE)
        rc = finished;
    if (rc != SQLITE_OK)
        *error = QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(" (") + engineText(to, rc) + QLatin1Char(')');
    return rc;
}

} // namespace

namespace {

// Copies the database of `source` into the new file `target`, made here
// exclusively: an existing file is never replaced. The copy stands alone
// and is kept only when it passes the full check; on failure nothing is
// left at `target`.
bool copyInto(sqlite3 *source, const QString &target, QString *error)
{
    QString why;
    const QByteArray file = QFile::encodeName(target);
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int e = errno;
        if (e == EEXIST)
            *error = QStringLiteral("文件已存在：") + shownPath(target);
        else if (e == ENOENT)
            *error = QStringLiteral("文件夹不存在：") + shownPath(QFileInfo(target).absolutePath());
        else
            *error = QString::fromLocal8Bit(std::strerror(e)) + QStringLiteral("：") + shownPath(target);
        return false;
    }
    ::close(fd);
    sqlite3 *copy = nullptr;
    int rc = sqlite3_open_v2(file.constData(), &copy, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = copyPages(copy, source, &why);
    else
        why = engineText(copy, rc);
    if (rc == SQLITE_OK) {
        // The copy carries the live file's WAL mark; a backup stands alone.
        char *msg = nullptr;
        rc = sqlite3_exec(copy, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &msg);
        if (rc != SQLITE_OK)
            why = QString::fromUtf8(msg ? msg : sqlite3_errstr(rc));
        sqlite3_free(msg);
    }
    const int closed = sqlite3_close(copy);
    if (closed != SQLITE_OK && rc == SQLITE_OK) {
        rc = closed;
        why = QString::fromUtf8(sqlite3_errstr(closed));
    }
    if (rc == SQLITE_OK) {
        const DbFileCheck checked = readCheck(target, DbCheckLevel::Replacement, true);
        if (!checked.ok()) {
            rc = SQLITE_CORRUPT;
            why = QStringLiteral("备份文件未通过检查：") + checked.reason;
        }
    }
    if (rc != SQLITE_OK) {
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(target + QString::fromLatin1(suffix));
        *error = why;
        return false;
    }
    return true;
}

// Opens `path` read-only and immutable for copying its pages.
sqlite3 *openImmutable(const QString &path, QString *error)
{
    sqlite3 *db = nullptr;
    const int rc =
        sqlite3_open_v2(immutableUri(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        *error = engineText(db, rc);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

} // namespace

bool Database::backupTo(const QSqlDatabase &db, const QString &target, QString *error)
{
    if (isServer(db))
        return dumpServer(db, target, error);
    sqlite3 *source = handleOf(db);
    if (!source) {
        *error = QStringLiteral("数据库未连接");
        return false;
    }
    return copyInto(source, target, error);
}

bool Database::copyFile(const QString &source, const QString &target, QString *error)
{
    sqlite3 *from = openImmutable(source, error);
    if (!from)
        return false;
    const bool ok = copyInto(from, target, error);
    sqlite3_close(from);
    return ok;
}

bool Database::restoreFrom(const QSqlDatabase &db, const QString &source, QString *error)
{
    if (isServer(db))
        return restoreServer(db, source, error);
    sqlite3 *live = handleOf(db);
    if (!live) {
        *error = QStringLiteral("数据库未连接");
        return false;
    }
    QString why;
    sqlite3 *from = openImmutable(source, &why);
    int rc = from ? copyPages(live, from, &why) : SQLITE_CANTOPEN;
    sqlite3_close(from);
    if (rc == SQLITE_OK) {
        // A backup of an older version is brought up to this one.
        try {
            QSqlDatabase d(db);
            if (scalar(d, QStringLiteral("PRAGMA user_version")).toInt() < schema::kVersion)
                schema::upgrade(d, schema::fileVersion(d));
        } catch (const DbError &e) {
            why = e.text();
            rc = SQLITE_ERROR;
        }
    }
    if (rc != SQLITE_OK) {
        *error = why;
        return false;
    }
    return true;
}

void Database::close(const QString &name)
{
    ServerCursor::endSessions(name);
    if (!QSqlDatabase::contains(name)) {
        connectionLocks().remove(name);
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    connectionLocks().remove(name);
}

QSqlDatabase Database::get(const QString &name)
{
    return QSqlDatabase::database(name, false);
}

namespace {

QHash<QString, QVariant> namedValues(Binds binds)
{
    QHash<QString, QVariant> out;
    for (const auto &[name, value] : binds)
        out.insert(name, value);
    return out;
}

QHash<QString, QVariant> namedValues(const QVariantMap &binds)
{
    QHash<QString, QVariant> out;
    for (auto it = binds.begin(); it != binds.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

void runOnServer(QSqlQuery &q, const QSqlDatabase &db, const QString &sql, const QHash<QString, QVariant> &named)
{
    // The whole result is received at once: a result read row by row from
    // the connection is cut off by the next statement run on it, and an
    // operation writes while it reads (each line of a sale it takes back).
    // The lists, which read many rows, read through a server cursor.
    q.setForwardOnly(false);
    if (!q.exec(serverStatement(db, sql, named)))
        throw DbError(sqlErrorText(q.lastError()), q.lastError().nativeErrorCode());
}

} // namespace

void runQuery(QSqlQuery &q, const QSqlDatabase &db, const QString &sql, Binds binds)
{
    if (isServer(db))
        return runOnServer(q, db, sql, namedValues(binds));
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(sqlErrorText(q.lastError()));
    bindAll(q, binds);
    if (!q.exec())
        throw DbError(sqlErrorText(q.lastError()));
}

void runQuery(QSqlQuery &q, const QSqlDatabase &db, const QString &sql, const QVariantMap &binds)
{
    if (isServer(db))
        return runOnServer(q, db, sql, namedValues(binds));
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(sqlErrorText(q.lastError()));
    for (auto it = binds.begin(); it != binds.end(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec())
        throw DbError(sqlErrorText(q.lastError()));
}

QSqlQuery exec(const QSqlDatabase &db, const QString &sql, Binds binds)
{
    QSqlQuery q(db);
    runQuery(q, db, sql, binds);
    return q;
}

QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds)
{
    QSqlQuery q(db);
    runQuery(q, db, sql, binds);
    return q;
}

QVariant scalar(const QSqlDatabase &db, const QString &sql, Binds binds)
{
    QSqlQuery q = exec(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds)
{
    QSqlQuery q = exec(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db))
{
    if (!m_db.transaction()) {
        // A transaction left open by an earlier handler is committed first.
        m_db.commit();
        if (!m_db.transaction())
            throw DbError(sqlErrorText(m_db.lastError()));
    }
    m_active = true;
}

Transaction::~Transaction()
{
    if (m_active)
        m_db.rollback();
}

void Transaction::commit()
{
    if (!m_active)
        return;
    if (!m_db.commit()) {
        const QSqlError e = m_db.lastError();
        m_db.rollback();
        m_active = false;
        throw DbError(sqlErrorText(e), e.nativeErrorCode());
    }
    m_active = false;
}

void Transaction::rollback()
{
    if (m_active)
        m_db.rollback();
    m_active = false;
}

} // namespace hy
