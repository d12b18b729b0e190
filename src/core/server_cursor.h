#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <deque>

namespace hy {

// One SELECT on a server database read in batches through a cursor the
// server keeps for this connection, for the lists. A result read row by row
// from the connection itself is cut off by the next statement run on it (an
// operation of the window, a footer); the server's cursor outlives them,
// commits and rollbacks included, and only a batch is ever held here.
// Values come as the SQL layer gives them, but for whole decimals, which
// come as whole numbers (qlonglong), as from a file.
class ServerCursor {
public:
    ServerCursor() = default;
    ~ServerCursor();
    ServerCursor(const ServerCursor &) = delete;
    ServerCursor &operator=(const ServerCursor &) = delete;

    // Runs `sql` with its named values into a new cursor on `db` and reads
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

private:
    bool fetch();

    QSqlDatabase m_db;
    QString m_name;
    int m_batch = 256;
    bool m_atEnd = false;
    std::deque<QVariantList> m_rows;
    QStringList m_fields;
    QList<QMetaType> m_types;
    QString m_error;
};

} // namespace hy
