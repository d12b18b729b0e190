#pragma once

#include "config.h"
#include "db_error.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace hy {

using Binds = std::initializer_list<std::pair<QString, QVariant>>;

// What is wrong with a database file, found without changing a byte of it.
enum class DbFileFault {
    None,
    Missing,     // no such file
    Empty,       // a file of no bytes
    NotDatabase, // not a database file at all (a text file, a folder ...)
    Damaged,     // a database file that fails the integrity check or cannot be read
    Foreign,     // a database of another program: none of this system's tables
    Incomplete,  // a database of this system with tables missing
    ReadOnly,    // the file or its folder cannot be written
    Busy,        // another program holds the file locked
    InUse,       // another till runs on the file
    Newer,       // written by a newer version of this system
    Journal,     // a journal lies beside it that is not part of it
};

// The outcome of checking a database file; `reason` says in Chinese what is
// wrong, with the path, for the operator.
struct DbFileCheck {
    DbFileFault fault = DbFileFault::None;
    QString reason;
    bool ok() const { return fault == DbFileFault::None; }
};

// How much a database file must offer to pass the check. Every level reads
// the header (a whole number of pages, no fewer than it says), the tables of
// this system and the layout version; only the full ones read every page.
enum class DbCheckLevel {
    // The till's own file at start-up: writable as well.
    Live,
    // A file only read (a backup's source).
    ReadOnly,
    // The till's own file checked in full (huiyuan-admin check): writable,
    // every page and every index entry read.
    Full,
    // A file about to replace the live database: every page and index entry
    // read, and refused when a journal lies beside it or a till runs on it.
    Replacement,
};

// The lock a till holds on its database for as long as it runs: an OS lock
// on the file "<database>.lock" beside it, which the kernel lets go when the
// process ends, however it ends. Within one process the connections to one
// file share it.
class DatabaseLock {
public:
    explicit DatabaseLock(const QString &databasePath);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock &) = delete;
    DatabaseLock &operator=(const DatabaseLock &) = delete;

    static QString lockPath(const QString &databasePath);
    // True when some process (this one included) holds the lock of the
    // file; a file with no lock file beside it is not held. Makes nothing.
    static bool isHeld(const QString &databasePath);

    bool held() const { return m_held; }
    // Held, and by no other connection of this process either: nobody else
    // writes the file while this lock lives.
    bool sole() const { return m_sole; }
    // Another process holds it.
    bool heldElsewhere() const { return m_elsewhere; }
    // Why the lock could not be taken, with the path ("" when held).
    QString error() const { return m_error; }

private:
    QString m_key;
    bool m_held = false;
    bool m_sole = false;
    bool m_elsewhere = false;
    QString m_error;
};

// The one connection every window shares. Opening never creates a file and
// never changes one that fails the check: a missing, empty, damaged or
// foreign file, one of a newer version, a read-only one, one another till
// runs on or another process holds locked, is refused with the reason in
// Chinese. The connection holds the file's DatabaseLock until it is closed;
// a file of an older version is brought up to this one.
class Database {
public:
    static QString connectionName() { return QStringLiteral("conn"); }
    static QString relativePath() { return QStringLiteral("data/DozIrezIdo.dat"); }

    // Opens `path` as the named connection (default "conn"); on failure the
    // connection is removed again and `error` says why.
    static bool open(const QString &path, QString *error, const QString &name = connectionName(),
                     const QString &password = {});
    // Opens the server database `server` names as the named connection: the
    // password (from its file, readable by this user only) is handed to the
    // driver and never shown; the session keeps local time; the database
    // must be this system's (a database of an older version is brought up to
    // this one). On failure `error` says why, never with the password.
    // `programDir` is what a relative password file is found in.
    static bool openServer(const Config::Server &server, const QString &programDir, QString *error,
                           const QString &name = connectionName());
    // Only the connection, on any database of the server (an empty one
    // about to be made this system's): nothing is checked.
    static bool connectServer(const Config::Server &server, const QString &programDir, QString *error,
                              const QString &name = connectionName());
    // A further session, as connection `name` of the calling thread, on the
    // server database the connection `connection` is open on, set up as that
    // one (the password is the driver's own copy). Nothing is checked and no
    // lock is taken. False (`error` says why) when the server refuses it.
    static bool openServerSession(const QString &connection, const QString &name, QString *error);
    // The password in `path` (its first line), refused (false, `error` says
    // why) unless the file belongs to this user and nobody else may read it.
    static bool readPasswordFile(const QString &path, QString *password, QString *error);
    // What is wrong with the open server database `db`: this system's
    // tables, its layout version.
    static DbFileCheck checkServer(const QSqlDatabase &db);
    // A name for the server database, for messages ("库名@主机:端口").
    static QString serverLabel(const Config::Server &server);
    static void close(const QString &name = connectionName());
    static QSqlDatabase get(const QString &name = connectionName());

    // True when the file starts with the SQLite header; used before opening
    // so that an empty or foreign file is never turned into a database.
    static bool looksLikeDatabase(const QString &path);

    // Checks that `path` is a sound database of this system, reading it on a
    // read-only connection of its own: nothing is written to the file or
    // beside it (but the lock file). While no till runs on the file it is
    // read as it lies, immutable, so that no journal beside it is merged
    // into it; beside a running till it is read as the till sees it.
    static DbFileCheck check(const QString &path, DbCheckLevel level);

    // Writes a consistent copy of the database of `db` (a snapshot taken in
    // one read transaction, so a writer in another process cannot mix old
    // and new pages into it) to the new file `target`, which stands alone
    // (no journal beside it). An existing file is never replaced. On failure
    // nothing is left at `target` and `error` says why.
    // The copy is accepted only when it passes the full check.
    static bool backupTo(const QSqlDatabase &db, const QString &target, QString *error);
    // The same from the file `source`, read immutable (check it first).
    static bool copyFile(const QString &source, const QString &target, QString *error);

    // Replaces the whole content of the database of `db` by the database in
    // file `source`, in one write transaction on that same connection: either
    // every page is replaced or none is, and no journal of the old content
    // is left to be replayed onto the new. `source` is read immutable; a
    // file of an older version is brought up to this one. Check it first.
    static bool restoreFrom(const QSqlDatabase &db, const QString &source, QString *error);
};

// Runs `sql` with each named value bound on `q`, on either engine: forward
// only on a file, received whole from a server (other statements may run
// while it is read); throws DbError.
void runQuery(QSqlQuery &q, const QSqlDatabase &db, const QString &sql, Binds binds);
void runQuery(QSqlQuery &q, const QSqlDatabase &db, const QString &sql, const QVariantMap &binds);
// Prepares `sql`, binds each named value and executes it; throws DbError.
QSqlQuery exec(const QSqlDatabase &db, const QString &sql, Binds binds = {});
QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds);
// First column of the first row, or an invalid QVariant when there is none.
QVariant scalar(const QSqlDatabase &db, const QString &sql, Binds binds = {});
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds);

// One transaction per operation. Begins in the constructor (committing any
// transaction left open, as the windows have always done), rolls back in the
// destructor unless commit() was called. Throws DbError when it cannot begin
// or commit.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();
    bool active() const { return m_active; }

private:
    QSqlDatabase m_db;
    bool m_active = false;
};

} // namespace hy
