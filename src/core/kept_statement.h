#pragma once

#include "database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace hy {

// A statement run often (a sale's writes, the operation log) is prepared once
// per connection and kept: the next run binds and executes it again. Kept
// statements belong to the thread that runs them; those of a connection that
// has been closed are prepared anew.
//
// The handle resets the statement when it goes, so a query read only in part
// holds no read lock on the file.
class KeptQuery {
public:
    KeptQuery(KeptQuery &&other) noexcept;
    KeptQuery &operator=(KeptQuery &&) = delete;
    KeptQuery(const KeptQuery &) = delete;
    KeptQuery &operator=(const KeptQuery &) = delete;
    ~KeptQuery();

    QSqlQuery &query() { return *m_query; }
    QSqlQuery *operator->() { return m_query; }

private:
    friend KeptQuery execKept(const QSqlDatabase &db, const QString &sql, Binds binds);
    KeptQuery(QSqlQuery *query, bool *busy, QSqlQuery owned);

    QSqlQuery *m_query = nullptr;
    bool *m_busy = nullptr; // the slot's flag while the kept statement is lent out
    QSqlQuery m_owned;      // a statement of its own when the kept one is in use, or not kept
};

// As exec(): binds each named value, executes and throws DbError, through the
// statement kept for `sql` on `db` (on SQLite; any other driver prepares it
// each time).
KeptQuery execKept(const QSqlDatabase &db, const QString &sql, Binds binds = {});

} // namespace hy
