#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace hy {

// One statement read row by row through the engine's own interface, for the
// lists, which read many rows and nothing else. Values come as the program's
// SQL layer gives them: whole numbers as qlonglong, reals as double, text as
// QString, blobs as QByteArray and NULL as a null QString.
class SqliteCursor {
public:
    SqliteCursor() = default;
    ~SqliteCursor();
    SqliteCursor(const SqliteCursor &) = delete;
    SqliteCursor &operator=(const SqliteCursor &) = delete;

    // The engine's connection behind `db`, nullptr when it is not an open
    // SQLite connection.
    static sqlite3 *handleOf(const QSqlDatabase &db);

    // Prepares `sql` on `db` and binds the values by name (":name"; names
    // the statement does not have are left out). Throws DbError.
    void open(sqlite3 *db, const QString &sql, const QVariantMap &binds);
    // Reads the next row into `row` (cleared first); false at the end or on
    // an error, which error() then tells.
    bool next(QVariantList &row);
    // Steps to the next row without reading it (the statement's values are
    // then read with value() or straight from statement()); false at the end
    // or on an error, which error() then tells.
    bool step();
    // Value `column` of the current row, as next() gives it.
    QVariant value(int column) const;
    // The open statement, positioned on the row of the last step().
    sqlite3_stmt *statement() const { return m_stmt; }
    // Finishes the statement; the cursor can be opened again.
    void close();

    bool isOpen() const { return m_stmt != nullptr; }
    const QStringList &fields() const { return m_fields; }
    const QString &error() const { return m_error; }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QStringList m_fields;
    QString m_error;
};

// Every row of `sql`, read as the lists read them (through the engine on
// SQLite, else through the SQL layer); `fields` gets the result's column
// names. Throws DbError.
std::vector<QVariantList> readRows(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds,
                                   QStringList *fields);

} // namespace hy
