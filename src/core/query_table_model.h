#pragma once

#include "server_cursor.h"
#include "sqlite_cursor.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace hy {

class BackgroundRead;
class BackgroundReadJob;

// How a column's values are shown, sorted and exported.
enum class CellFormat {
    Text,     // as read
    Integer,  // whole number
    Number,   // general number form (9.5, 12.34, 100)
    Money,    // "0.00"
    Date,     // "yyyy-MM-dd"
    DateTime, // "yyyy-MM-dd HH:mm:ss"
};

// What the footer row shows under a column.
enum class FooterKind {
    None,
    Sum,   // sum of the field over the whole result (from a sum query)
    Count, // number of rows of the whole result
    Label, // a fixed text (footerText), e.g. "合计"
};

// One grid column. Only the listed columns are shown and exported; every
// other field of the query (IDs ...) stays readable through value().
struct ColumnSpec {
    QString field;                                          // result column the cell comes from
    QString title;                                          // grid title, printed and exported header
    CellFormat format = CellFormat::Text;                   // display, sort and export form
    int width = 0;                                          // initial width in characters; 0 fits the content
    std::function<QVariant(const QVariant &)> compute = {}; // value derived from the field's value
    FooterKind footer = FooterKind::None;
    QString footerText = {}; // for FooterKind::Label
};

// A read-only table over one SELECT with bound values, read on demand in
// batches (large results are never read at once), or over rows given by the
// caller. Grids, print and export all read through it.
class QueryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The untransformed value of a cell (after compute), for export and sort.
    static constexpr int RawRole = Qt::UserRole + 1;

    struct Query {
        QString sql;
        QVariantMap binds;
    };

    explicit QueryTableModel(QObject *parent = nullptr);
    ~QueryTableModel() override;

    // Recomputes the footer of an open list: throws DbError.
    void setColumns(std::vector<ColumnSpec> columns);
    const std::vector<ColumnSpec> &columns() const { return m_columns; }

    // Sets the statement; it is run by select().
    void setQuery(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds = {});
    void setQuery(const QSqlDatabase &db, const Query &query) { setQuery(db, query.sql, query.binds); }
    bool hasQuery() const { return !m_sql.isEmpty(); }
    const QString &sql() const { return m_sql; }
    const QVariantMap &binds() const { return m_binds; }

    // Runs the statement (again), reads the first batch and recomputes the
    // footer. Clears any sort. Throws DbError; on error the list is closed.
    void select();
    // Number of rows of the whole result, read or not. Throws DbError.
    qlonglong totalRowCount() const;
    // Shows the given rows instead of a query result; `fields` names the
    // values of each row. The footer is computed from these rows.
    void setRows(const QStringList &fields, std::vector<QVariantList> rows);
    // Empties the list and closes it.
    void clear();

    // True after a successful select() or setRows(), until clear().
    bool isOpen() const { return m_open; }
    // True when open and the result has at least one row.
    bool hasRows() const;
    // Reads every row that is still unread.
    void fetchAll();
    bool allFetched() const { return m_complete; }
    void setFetchBatch(int rows) { m_batch = rows > 0 ? rows : 1; }

    // Value of `field` (shown or not) in model row `row`.
    QVariant value(int row, const QString &field) const;
    // Replaces the value of `field` in model row `row` once the window wrote
    // it to the database (an editable grid), and reads the footer again.
    // Throws DbError when the footer cannot be read.
    void setValue(int row, const QString &field, const QVariant &value);
    // The value a column shows, before formatting (compute applied).
    QVariant cellValue(int row, int column) const;
    // The text a column shows for `value`.
    QString formatted(int column, const QVariant &value) const;

    // Footer text under `column` ("" when none, and for sums and counts
    // still being read). Sums and counts cover the whole result, read by a
    // sum query over the same statement without its order.
    QString footerText(int column) const;
    QVariant footerValue(int column) const;
    bool hasFooter() const;

    // Reads the footer's sums and counts on a connection of its own in
    // another thread, so a list over millions of rows shows its first rows
    // at once; footerChanged() follows when they are there. For a database
    // file, and for a server when the window's connection is not inside a
    // transaction of its own (whose writes the sums must count); otherwise
    // they are read at once. Off by default.
    void setFooterInBackground(bool on);
    // True while the footer's sums and counts are being read.
    bool footerPending() const;
    // Waits for the footer being read (printing needs it whole). Throws
    // DbError when it could not be read.
    void waitForFooter();
    // Why the last footer could not be read ("" when it was).
    const QString &footerError() const { return m_footerError; }

    // Calls `fn` with the shown values of every row of the result, in the
    // grid's order. When rows are still unread the statement (with its sort)
    // is run again forward-only, so a large list is streamed rather than
    // held. Throws DbError. `fn` returns false to stop.
    void forEachRow(const std::function<bool(const QVariantList &cells)> &fn) const;

    // The same rows as forEachRow, for a writer that reads the engine's
    // values itself: when the rows still unread come straight from SQLite
    // and no column computes its value, calls `fn` with the cursor standing
    // on each row and the result column of every shown column (-1 when the
    // result lacks it), and returns true. Otherwise calls nothing and
    // returns false. Throws DbError.
    bool
    forEachEngineRow(const std::function<bool(const SqliteCursor &row, const std::vector<int> &columnField)> &fn) const;

    // The current sort (column -1 when unsorted).
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;
    // Orders the whole result by `column`. A query result is read again in
    // that order (ORDER BY in the database: text in pinyin order, numbers by
    // value, dates as stored; a computed column sorts by its field), so
    // nothing beyond the first batch is read; given rows are reordered in
    // memory (equal values keep their order). Throws DbError for a query
    // result.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The statement as run, with the current sort.
    QString orderedSql() const;

    // Last error met while reading further rows ("" when none).
    const QString &fetchError() const { return m_fetchError; }

signals:
    void footerChanged();
    // The footer read in the background could not be read.
    void footerFailed(const QString &error);

private:
    int fieldIndex(const QString &field) const;
    QVariant cellFromRow(const QVariantList &row, int column) const;
    void openCursor();
    void sortRows(int column, Qt::SortOrder order);
    int readBatch(int max, std::vector<QVariantList> &out);
    void finishCursor();
    void computeFooter();
    void computeFooterFromRows();
    QVariantList readFooter(const QString &sql) const;
    void applyFooter(const QVariantList &values);
    void takeBackgroundFooter();
    void dropBackgroundFooter();

    std::vector<ColumnSpec> m_columns;
    std::vector<int> m_columnField; // field index of each column, -1 when missing
    QSqlDatabase m_db;
    QString m_sql;
    QString m_base;      // m_sql without its own final ORDER BY
    QString m_baseOrder; // the terms of that ORDER BY, "" when none
    QVariantMap m_binds;
    QString m_orderBy;     // ORDER BY text of the current sort, "" when none
    SqliteCursor m_raw;    // the open statement on an SQLite connection
    ServerCursor m_server; // the open statement on a server
    bool m_cursorActive = false;
    QStringList m_fields;
    QList<QMetaType> m_fieldTypes; // of a server's result, for its sort
    std::vector<QVariantList> m_rows;
    bool m_open = false;
    bool m_complete = true;
    bool m_fromQuery = false;
    int m_batch = 256;
    QString m_fetchError;
    QVariantList m_footer; // one value per column
    bool m_footerInBackground = false;
    std::unique_ptr<BackgroundRead> m_reader;
    QString m_readerSource;                         // the database it reads
    std::shared_ptr<BackgroundReadJob> m_footerJob; // the background read under way
    std::vector<size_t> m_sumColumns;               // the columns of its sums, in order
    QString m_footerError;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace hy
