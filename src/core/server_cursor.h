#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <deque>

namespace hy {

// One SELECT on a server database, read in batches through a cursor on the
// server, for the lists. The cursor lives in a read-only transaction on a
// session of its own (kept for the next list once this one is done), so the
// server hands out rows as it finds them: the first rows of a list over a
// whole table show at once, and what the window runs meanwhile on its own
// connection (an operation, a footer, a commit or a rollback) cannot touch
// it. The rows are those committed when the list is opened. Inside a
// transaction of the window's connection, whose own writes the list must
// see, or when the server refuses a further session, the cursor is made on
// that connection and held past its transaction (the server then works the
// whole result out first). Only a batch is ever held here. Values come as
// the SQL layer gives them, but for whole decimals, which come as whole
// numbers (qlonglong), as from a file.
class ServerCursor {
public:
    ServerCursor() = default;
    ~ServerCursor();
    ServerCursor(const ServerCursor &) = delete;
    ServerCursor &operator=(const ServerCursor &) = delete;

    // Runs `sql` with its named values into a new cursor for `db` and reads
    // the first batch of `batch` rows. Throws DbError.
    void open(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds, int batch = 256);
    // The next row into `row` (cleared first); false at the end or on an
    // error, which error() then tells.
    bool next(QVariantList &row);
    // Drops the cursor; it can be opened again.
    void close();

    bool isOpen() const { return !m_name.isEmpty(); }
    const QStringList &fields() const { return m_fields; }
    // The type each field's values come as (QString for text).
    const QList<QMetaType> &fieldTypes() const { return m_types; }
    const QString &error() const { return m_error; }

    // Ends the reading sessions of the connection `connection` in this
    // thread: before its data is replaced as a whole (a list's locks would
    // hold that up) and when it closes. A list still reading on one hears
    // that its rows were cut off.
    static void endSessions(const QString &connection);

private:
    bool fetch();
    bool take(QSqlQuery &q);
    void interrupt();

    QSqlDatabase m_db; // where the cursor is
    QString m_session; // its session's connection name, "" when on the window's own
    QString m_name;
    int m_batch = 256;
    bool m_atEnd = false;
    std::deque<QVariantList> m_rows;
    QStringList m_fields;
    QList<QMetaType> m_types;
    QString m_error;
};

} // namespace hy
