#pragma once

#include "db_error.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace hy {

using Binds = std::initializer_list<std::pair<QString, QVariant>>;

// The one connection every window shares. Opening never creates a file:
// a missing, empty, truncated or foreign file, or one another process holds
// locked, is refused with the engine's text.
class Database {
public:
    static QString connectionName() { return QStringLiteral("conn"); }
    static QString relativePath() { return QStringLiteral("data/DozIrezIdo.dat"); }

    // Opens `path` as the named connection (default "conn"); on failure the
    // connection is removed again and `error` says why.
    static bool open(const QString &path, QString *error, const QString &name = connectionName(),
                     const QString &password = {});
    static void close(const QString &name = connectionName());
    static QSqlDatabase get(const QString &name = connectionName());

    // True when the file starts with the SQLite header; used before opening
    // so that an empty or foreign file is never turned into a database.
    static bool looksLikeDatabase(const QString &path);

    // Applies the pragmas every connection runs with.
    static void applyPragmas(QSqlDatabase &db);
};

// Prepares `sql`, binds each named value and executes it; throws DbError.
QSqlQuery exec(const QSqlDatabase &db, const QString &sql, Binds binds = {});
QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds);
// First column of the first row, or an invalid QVariant when there is none.
QVariant scalar(const QSqlDatabase &db, const QString &sql, Binds binds = {});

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
