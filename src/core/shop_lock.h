#pragma once

#include <QSqlDatabase>
#include <QString>

namespace hy {

// On a server several tills work at once. Each till's session holds the
// shop's lock shared for as long as it is connected (taken when it opens);
// an operation that needs the whole shop alone (restore, reset, confirming
// a stock-take) takes it exclusively for its own duration, and is refused
// while another till is connected. On a file one till runs at a time (its
// file lock), so the lock is always had.
class ShopLock {
public:
    explicit ShopLock(QSqlDatabase db);
    ~ShopLock();
    ShopLock(const ShopLock &) = delete;
    ShopLock &operator=(const ShopLock &) = delete;

    bool held() const { return m_held; }
    // Why it is not held, for the operator.
    QString error() const { return m_error; }

    // Taken by each till session when it connects: false (and `error`)
    // while another till has the whole shop. Throws DbError.
    static bool shareForSession(const QSqlDatabase &db, QString *error);

private:
    QSqlDatabase m_db;
    bool m_held = false;
    bool m_locked = false;
    QString m_error;
};

// A pending sale belongs to the till that opened it: on a server the till's
// session holds a lock on its number until the sale is settled or dropped,
// and only sales nobody holds (left by a till that stopped) are cleared by
// another. A released sale's lock goes with the next sale's statement (it
// is no longer pending, so holding it a little longer keeps nothing from
// anyone). No-ops on a file.
void holdPendingSale(const QSqlDatabase &db, qint64 sale);
void releasePendingSale(const QSqlDatabase &db, qint64 sale);
// A condition on the sale number `column` (with a leading " AND "): the
// sale is held by no other till. Empty on a file.
QString notHeldByAnotherTill(const QSqlDatabase &db, const QString &column);

// " FOR UPDATE" on a server, where the rows a statement reads are to be
// locked against the other tills until the transaction ends; empty on a
// file (one till, which locks the whole file when it writes).
QString forUpdate(const QSqlDatabase &db);

} // namespace hy
