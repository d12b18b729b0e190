/*
 * Serves a SQL statement's result, or rows handed in by a caller, to Qt views as a read-only
 * table. Its columns map onto the result's fields by case-insensitive name. Callers set the
 * columns and the statement, then call select(): openCursor reads a first batch through a direct
 * SQLite cursor or a server cursor, and views pull later batches through fetchMore. Footer counts
 * and sums come from a separate aggregate statement over the whole result, run either here or on a
 * background reader whose answer returns through a queued call. Sorting a query model runs the
 * statement again with a chosen ORDER BY; sorting handed-in rows reorders them in memory.
 */
#include "query_table_model.h"

#include "background_read.h"
#include "chinese_collation.h"
#include "database.h"
#include "server_client.h"
#include "server_schema.h"
#include "sql_text.h"
#include "sqlite_cursor.h"
#include "text_format.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace hy {

namespace {

// These formats align right and sort by value, both in the database and in memory.
bool isNumeric(CellFormat f)
{
    return f == CellFormat::Integer || f == CellFormat::Number || f == CellFormat::Money;
}

bool isDate(CellFormat f)
{
    return f == CellFormat::Date || f == CellFormat::DateTime;
}

// A date or date-time value from what the database or a caller gave.
QDateTime toDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // A bare date counts as midnight of that day.
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return fmt::parseDbDateTime(v.toString());
}

// A result column named in a statement: any name, quoted.
QString quoted(const QString &name)
{
    QString q = name;
    // Embedded quotes are doubled, so a"b becomes "a""b" and cannot close the identifier early.
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Resets the model on every path out of a scope, including a thrown error.
class ResetGuard {
public:
    explicit ResetGuard(std::function<void()> end) : m_end(std::move(end)) {}
    // The callback runs in the destructor, so it fires whether the scope returns or throws.
    ~ResetGuard() { m_end(); }
    ResetGuard(const ResetGuard &) = delete;
    ResetGuard &operator=(const ResetGuard &) = delete;

private:
    std::function<void()> m_end;
};

} // namespace

QueryTableModel::QueryTableModel(QObject *parent) : QAbstractTableModel(parent) {}

QueryTableModel::~QueryTableModel()
{
    // The reading thread stops before the model goes; a queued answer
    // addressed to this model is dropped with it.
    m_reader.reset();
    // Closes whichever cursor is still open, once the reader is gone.
    finishCursor();
}

void QueryTableModel::setColumns(std::vector<ColumnSpec> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    // m_columnField holds each column's position in the current result's fields, or -1 while that
    // field is absent; it is worked out again whenever the fields change.
    m_columnField.assign(m_columns.size(), -1);
    for (size_t c = 0; c < m_columns.size(); ++c)
        m_columnField[c] = fieldIndex(m_columns[c].field);
    m_footer = QVariantList(static_cast<qsizetype>(m_columns.size()));
    endResetModel();
    // Footer values are recomputed only for an open result; otherwise they stay empty.
    if (m_open)
        computeFooter();
}

// Only stores the statement; nothing is read until select(). The split keeps the statement without
// its trailing ORDER BY, and the count, the footer and a chosen sort wrap that base as a subquery.
void QueryTableModel::setQuery(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds)
{
    m_db = db;
    m_sql = sql;
    const StatementOrder split = splitOrderBy(sql);
    m_base = split.base;
    m_baseOrder = split.orderBy;
    m_binds = binds;
}

// Linear, case-insensitive search: "Amount" finds a field named "AMOUNT"; -1 when no field
// matches.
int QueryTableModel::fieldIndex(const QString &field) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void QueryTableModel::finishCursor()
{
    // Only one of the two cursors was opened; closing both covers either case.
    if (m_cursorActive) {
        m_raw.close();
        m_server.close();
        m_cursorActive = false;
    }
}

void QueryTableModel::select()
{
    // Drops any sort a view chose, so the statement's own order applies again.
    m_orderBy.clear();
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_footer = QVariantList(static_cast<qsizetype>(m_columns.size()));
    openCursor();
    computeFooter();
}

QString QueryTableModel::orderedSql() const
{
    // E.g. base "SELECT a FROM t" with order CAST("a" AS REAL) DESC gives SELECT * FROM (SELECT a
    // FROM t) AS listed ORDER BY CAST("a" AS REAL) DESC.
    if (m_orderBy.isEmpty())
        return m_sql;
    // The statement's own order gives way to the chosen one.
    return QStringLiteral("SELECT * FROM (") + m_base + QStringLiteral(") AS listed ORDER BY ") + m_orderBy;
}

void QueryTableModel::openCursor()
{
    beginResetModel();
    // Ends the reset on every path, so a throw below leaves no reset open.
    ResetGuard guard([this] { endResetModel(); });
    finishCursor();
    m_rows.clear();
    m_fields.clear();
    m_fieldTypes.clear();
    // Until the first batch is in, the model counts as closed and complete, so a failure leaves
    // nothing to fetch and no footer to read.
    m_open = false;
    m_complete = true;
    m_fromQuery = true;
    m_fetchError.clear();

    if (sqlite3 *handle = SqliteCursor::handleOf(m_db)) {
        // Read straight from the engine: a list reads many rows and nothing
        // else, and the SQL layer's own copying costs as much as the read.
        m_raw.open(handle, orderedSql(), m_binds);
        m_fields = m_raw.fields();
    } else {
        // Any other connection is read through a server cursor, m_batch rows at a time; only this
        // cursor reports field types, which sort() uses.
        m_server.open(m_db, orderedSql(), m_binds, m_batch);
        m_fields = m_server.fields();
        m_fieldTypes = m_server.fieldTypes();
    }
    m_cursorActive = true;
    m_complete = false;
    // The column mapping follows the fields this statement returned.
    for (size_t c = 0; c < m_columns.size(); ++c)
        m_columnField[c] = fieldIndex(m_columns[c].field);
    readBatch(m_batch, m_rows);
    // A failed read leaves the model empty and closed, and passes the error to the caller.
    if (!m_fetchError.isEmpty()) {
        m_rows.clear();
        throw DbError(m_fetchError);
    }
    m_open = true;
}

// Once every row is read, the count is the number of rows held. Otherwise the database counts the
// base statement, SELECT COUNT(*) FROM (base) AS counted, without loading the rows.
qlonglong QueryTableModel::totalRowCount() const
{
    if (!m_open)
        return 0;
    if (m_complete)
        return static_cast<qlonglong>(m_rows.size());
    QSqlQuery q =
        exec(m_db, QStringLiteral("SELECT COUNT(*) FROM (") + m_base + QStringLiteral(") AS counted"), m_binds);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Shows rows supplied by the caller instead of a query: the statement is forgotten, every row
// counts as read, and sorting and footers then work on these rows in memory.
void QueryTableModel::setRows(const QStringList &fields, std::vector<QVariantList> rows)
{
    beginResetModel();
    finishCursor();
    m_sql.clear();
    m_base.clear();
    m_baseOrder.clear();
    m_binds.clear();
    m_orderBy.clear();
    m_fields = fields;
    m_rows = std::move(rows);
    m_open = true;
    m_complete = true;
    m_fromQuery = false;
    m_fetchError.clear();
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    for (size_t c = 0; c < m_columns.size(); ++c)
        m_columnField[c] = fieldIndex(m_columns[c].field);
    endResetModel();
    computeFooter();
}

// Empties the rows and the footer values but keeps the statement and the columns, so select() can
// read again.
void QueryTableModel::clear()
{
    beginResetModel();
    finishCursor();
    dropBackgroundFooter();
    m_footerError.clear();
    m_rows.clear();
    m_open = false;
    m_complete = true;
    m_sortColumn = -1;
    m_footer = QVariantList(static_cast<qsizetype>(m_columns.size()));
    endResetModel();
    emit footerChanged();
}

bool QueryTableModel::hasRows() const
{
    return m_open && !m_rows.empty();
}

// Appends up to max rows to out and returns how many it appended. At the end of the result it
// closes the cursor and marks the model complete. A read error is kept in m_fetchError for the
// caller to check, and rows read before the error stay in out.
int QueryTableModel::readBatch(int max, std::vector<QVariantList> &out)
{
    int read = 0;
    if (!m_cursorActive)
        return 0;
    while (read < max) {
        QVariantList row;
        bool more = false;
        if (m_raw.isOpen()) {
            more = m_raw.next(row);
            if (!more && !m_raw.error().isEmpty())
                m_fetchError = m_raw.error();
        } else {
            more = m_server.next(row);
            if (!more && !m_server.error().isEmpty())
                m_fetchError = m_server.error();
        }
        if (!more) {
            finishCursor();
            m_complete = true;
            break;
        }
        out.push_back(std::move(row));
        ++read;
    }
    return read;
}

bool QueryTableModel::canFetchMore(const QModelIndex &parent) const
{
    // Only the top level has rows, and more are offered only by an open result still being read.
    return !parent.isValid() && m_open && !m_complete;
}

void QueryTableModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !canFetchMore())
        return;
    // Rows are read first, then announced, so the view never sees a row
    // count it cannot fill.
    const auto first = static_cast<int>(m_rows.size());
    std::vector<QVariantList> fresh;
    readBatch(m_batch, fresh);
    if (fresh.empty())
        return;
    // E.g. with 100 rows held and 50 read, rows 100 to 149 are announced.
    beginInsertRows({}, first, first + static_cast<int>(fresh.size()) - 1);
    for (auto &r : fresh)
        m_rows.push_back(std::move(r));
    endInsertRows();
}

void QueryTableModel::fetchAll()
{
    while (canFetchMore()) {
        const auto before = m_rows.size();
        const int batch = m_batch;
        // Each round reads at least 4096 rows; the caller's batch size is put back after the
        // round.
        m_batch = std::max(batch, 4096);
        fetchMore();
        m_batch = batch;
        // Stops the loop if a round reads nothing yet the model still offers more.
        if (m_rows.size() == before && !canFetchMore())
            break;
    }
}

// Gives the stored field value, before any column compute; a row out of range or an unknown field
// gives a null QVariant.
QVariant QueryTableModel::value(int row, const QString &field) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return {};
    const int f = fieldIndex(field);
    return f < 0 ? QVariant() : m_rows[static_cast<size_t>(row)].value(f);
}

void QueryTableModel::setValue(int row, const QString &field, const QVariant &value)
{
    const int f = fieldIndex(field);
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || f < 0)
        return;
    m_rows[static_cast<size_t>(row)][f] = value;
    // The whole row is announced, because a computed column may depend on this field.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    // For a query model the footer is read again from the database, so it reflects stored data
    // rather than this edit; for handed-in rows the edit counts.
    computeFooter();
}

QVariant QueryTableModel::cellFromRow(const QVariantList &row, int column) const
{
    const auto c = static_cast<size_t>(column);
    const int f = m_columnField[c];
    // A column whose field is absent passes a null value to its compute function, if it has one.
    const QVariant raw = f < 0 ? QVariant() : row.value(f);
    const ColumnSpec &spec = m_columns[c];
    return spec.compute ? spec.compute(raw) : raw;
}

QVariant QueryTableModel::cellValue(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 || column >= static_cast<int>(m_columns.size()))
        return {};
    return cellFromRow(m_rows[static_cast<size_t>(row)], column);
}

QString QueryTableModel::formatted(int column, const QVariant &v) const
{
    // Null and invalid values show as empty text, whatever the format.
    if (column < 0 || column >= static_cast<int>(m_columns.size()) || v.isNull() || !v.isValid())
        return {};
    switch (m_columns[static_cast<size_t>(column)].format) {
    case CellFormat::Text:
        return v.toString();
    case CellFormat::Integer: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        // Text that is not a whole number is rounded: "2.5" fails toLongLong, reads as 2.5 and
        // shows as 3. Text that is no number at all shows unchanged.
        if (ok)
            return QString::number(n);
        const double d = v.toDouble(&ok);
        return ok ? QString::number(static_cast<qlonglong>(std::llround(d))) : v.toString();
    }
    case CellFormat::Number: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? fmt::general(d) : v.toString();
    }
    case CellFormat::Money: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? fmt::fixed2(d) : v.toString();
    }
    case CellFormat::Date: {
        const QDateTime t = toDateTime(v);
        return t.isValid() ? fmt::date(t.date()) : v.toString();
    }
    case CellFormat::DateTime: {
        const QDateTime t = toDateTime(v);
        return t.isValid() ? fmt::dbDateTime(t) : v.toString();
    }
    }
    return v.toString();
}

int QueryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int QueryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant QueryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()) ||
        index.column() >= static_cast<int>(m_columns.size()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return formatted(index.column(), cellValue(index.row(), index.column()));
    case Qt::EditRole:
    // Both roles give the value before formatting.
    case RawRole:
        return cellValue(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const bool right = isNumeric(m_columns[static_cast<size_t>(index.column())].format);
        return QVariant::fromValue(Qt::Alignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < static_cast<int>(m_columns.size())) {
        if (role == Qt::DisplayRole)
            return m_columns[static_cast<size_t>(section)].title;
        if (role == Qt::InitialSortOrderRole) // a column's first sort is ascending
            return int(Qt::AscendingOrder);
        return {};
    }
    // Row headers count from 1.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

Qt::ItemFlags QueryTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every cell is selectable but never editable through a view.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void QueryTableModel::computeFooter()
{
    // A new request replaces any background footer still pending.
    dropBackgroundFooter();
    m_footerError.clear();
    m_footer = QVariantList(static_cast<qsizetype>(m_columns.size()));
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].footer == FooterKind::Label)
            m_footer[static_cast<qsizetype>(c)] = m_columns[c].footerText;
    }
    // A closed model shows only the labels.
    if (!m_open) {
        emit footerChanged();
        return;
    }
    if (!m_fromQuery) {
        computeFooterFromRows();
        emit footerChanged();
        return;
    }
    // Sums and counts come from the database over the whole result, never
    // from the rows read so far. The order of the rows does not change a
    // sum: leaving it out lets the engine read the tables straight.
    QString sql = QStringLiteral("SELECT COUNT(*)");
    m_sumColumns.clear();
    bool wanted = false;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const ColumnSpec &spec = m_columns[c];
        // A Count column alone still needs the statement, whose first value is COUNT(*).
        if (spec.footer == FooterKind::Count)
            wanted = true;
        if (spec.footer != FooterKind::Sum)
            continue;
        wanted = true;
        // Only a field of this very result goes into the statement text,
        // by the name the result gives it, quoted.
        const int f = m_columnField[c];
        // A sum over a field the result lacks is an error, not a silent zero.
        if (f < 0)
            throw DbError(QStringLiteral("合计的字段不在查询结果中: ") + spec.field);
        // A server's own sum keeps a running total in place, several times
        // faster than adding up new values row by row; no rows give 0, as
        // with TOTAL.
        sql += isServer(m_db) ? QStringLiteral(", coalesce(sum(") + quoted(m_fields[f]) + QStringLiteral("), 0)")
                              : QStringLiteral(", TOTAL(") + quoted(m_fields[f]) + QLatin1Char(')');
        // Sum i is the statement's value i+1. E.g. a Count column and a Sum over "amt" on SQLite
        // give SELECT COUNT(*), TOTAL("amt") FROM (base) AS summed.
        m_sumColumns.push_back(c);
    }
    if (!wanted) {
        emit footerChanged();
        return;
    }
    sql += QStringLiteral(" FROM (") + m_base + QStringLiteral(") AS summed");
    const QString path = m_db.databaseName();
    const bool server = isServer(m_db);
    // On a server, what the window's open transaction wrote counts too: the
    // sums are then read here.
    if (m_footerInBackground &&
        (server ? !serverInTransaction(m_db)
                : m_db.driverName() == QLatin1String("QSQLITE") && BackgroundRead::canRead(path))) {
        // A connection's name may come to stand for another database.
        const QString source = server ? m_db.connectionName() + QLatin1Char('\n') + m_db.hostName() + QLatin1Char(':') +
                                            QString::number(m_db.port()) + QLatin1Char('\n') + m_db.userName() +
                                            QLatin1Char('@') + path
                                      : path;
        // The reader is kept while the source text stays the same, and rebuilt once the connection
        // points somewhere else.
        if (!m_reader || m_readerSource != source) {
            m_reader = server ? std::make_unique<BackgroundRead>(BackgroundRead::Server{m_db.connectionName()})
                              : std::make_unique<BackgroundRead>(path);
            m_readerSource = source;
        }
        // The callback only queues takeBackgroundFooter onto the model's thread, so the values are
        // applied there.
        m_footerJob = m_reader->start(sql, m_binds, [this] {
            QMetaObject::invokeMethod(
                this, [this] { takeBackgroundFooter(); }, Qt::QueuedConnection);
        });
        // Views get the labels now, and the counts and sums when the answer arrives.
        emit footerChanged();
        return;
    }
    // Read on this connection, in place; a DbError goes to the caller.
    applyFooter(readFooter(sql));
}

void QueryTableModel::applyFooter(const QVariantList &values)
{
    // When there is no result row, the columns stay empty rather than showing zero.
    if (!values.isEmpty()) {
        for (size_t c = 0; c < m_columns.size(); ++c) {
            if (m_columns[c].footer == FooterKind::Count)
                m_footer[static_cast<qsizetype>(c)] = values.value(0).toLongLong();
        }
        for (size_t i = 0; i < m_sumColumns.size(); ++i)
            m_footer[static_cast<qsizetype>(m_sumColumns[i])] = values.value(static_cast<int>(i) + 1).toDouble();
    }
    emit footerChanged();
}

void QueryTableModel::setFooterInBackground(bool on)
{
    m_footerInBackground = on;
}

bool QueryTableModel::footerPending() const
{
    // True from a background start until its answer is taken or dropped.
    return m_footerJob != nullptr;
}

void QueryTableModel::takeBackgroundFooter()
{
    // An answer to a request that a newer one replaced is not this one's.
    if (!m_footerJob || !m_footerJob->done())
        return;
    const BackgroundReadResult r = m_footerJob->wait();
    // The statement is taken before reset releases the job.
    const QString sql = m_footerJob->statement();
    m_footerJob.reset();
    if (r.error.isEmpty()) {
        applyFooter(r.values);
        return;
    }
    // What the other connection could not read (a table only this one
    // sees, a busy file) is read here after all; only an error here too
    // leaves the footer empty.
    try {
        applyFooter(readFooter(sql));
    } catch (const DbError &e) {
        m_footerError = e.text();
        emit footerChanged();
        emit footerFailed(e.text());
    }
}

QVariantList QueryTableModel::readFooter(const QString &sql) const
{
    QSqlQuery q = exec(m_db, sql, m_binds);
    QVariantList values;
    if (q.next()) {
        // One value for the count plus one per summed column, in the order computeFooter built
        // them.
        for (int i = 0; i <= static_cast<int>(m_sumColumns.size()); ++i)
            values << q.value(i);
    }
    return values;
}

// Blocks until a pending background footer is in and applied, then throws any footer error still
// recorded.
void QueryTableModel::waitForFooter()
{
    if (m_footerJob) {
        m_footerJob->wait();
        takeBackgroundFooter();
    }
    if (!m_footerError.isEmpty())
        throw DbError(m_footerError);
}

void QueryTableModel::dropBackgroundFooter()
{
    // The reader is cancelled only when a job was pending; the reader itself is kept for the next
    // request.
    if (m_footerJob) {
        m_footerJob.reset();
        if (m_reader)
            m_reader->cancel();
    }
}

// Used for handed-in rows: Count is the number of rows, and Sum adds each field as a double, so
// text that is no number adds 0.
void QueryTableModel::computeFooterFromRows()
{
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const ColumnSpec &spec = m_columns[c];
        if (spec.footer == FooterKind::Count) {
            m_footer[static_cast<qsizetype>(c)] = static_cast<qlonglong>(m_rows.size());
        } else if (spec.footer == FooterKind::Sum) {
            const int f = m_columnField[c];
            if (f < 0)
                throw DbError(QStringLiteral("合计的字段不在查询结果中: ") + spec.field);
            double sum = 0;
            for (const QVariantList &r : m_rows)
                sum += r.value(f).toDouble();
            m_footer[static_cast<qsizetype>(c)] = sum;
        }
    }
}

QVariant QueryTableModel::footerValue(int column) const
{
    return m_footer.value(column);
}

QString QueryTableModel::footerText(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return {};
    const ColumnSpec &spec = m_columns[static_cast<size_t>(column)];
    const QVariant v = m_footer.value(column);
    if (!v.isValid() || v.isNull())
        return {};
    switch (spec.footer) {
    case FooterKind::None:
        return {};
    case FooterKind::Label:
        return v.toString();
    case FooterKind::Count:
        return QString::number(v.toLongLong());
    case FooterKind::Sum:
        // Integer sums are rounded for display, so 12.5 shows as 13; Money shows two decimals.
        if (spec.format == CellFormat::Money)
            return fmt::fixed2(v.toDouble());
        if (spec.format == CellFormat::Integer)
            return QString::number(static_cast<qlonglong>(std::llround(v.toDouble())));
        return fmt::general(v.toDouble());
    }
    return {};
}

bool QueryTableModel::hasFooter() const
{
    return std::any_of(m_columns.begin(), m_columns.end(),
                       [](const ColumnSpec &c) { return c.footer != FooterKind::None; });
}

// Lets a caller walk the whole result as SQLite cursor values, without building QVariant rows. It
// returns false and does nothing when the model is closed, already fully read, has a computed
// column, or is not on SQLite. Otherwise a fresh cursor reads every row from the start,
// independent of the rows loaded, and fn returning false stops it early while still returning
// true.
bool QueryTableModel::forEachEngineRow(
    const std::function<bool(const SqliteCursor &row, const std::vector<int> &columnField)> &fn) const
{
    if (!m_open || m_complete)
        return false;
    for (const ColumnSpec &spec : m_columns) {
        if (spec.compute)
            return false;
    }
    sqlite3 *handle = SqliteCursor::handleOf(m_db);
    if (!handle)
        return false;
    SqliteCursor cursor;
    cursor.open(handle, orderedSql(), m_binds);
    while (cursor.step()) {
        if (!fn(cursor, m_columnField))
            return true;
    }
    if (!cursor.error().isEmpty())
        throw DbError(cursor.error());
    return true;
}

void QueryTableModel::forEachRow(const std::function<bool(const QVariantList &cells)> &fn) const
{
    if (!m_open)
        return;
    const int columns = static_cast<int>(m_columns.size());
    auto emitRow = [&](const QVariantList &row) {
        QVariantList cells;
        cells.reserve(columns);
        for (int c = 0; c < columns; ++c)
            cells << cellFromRow(row, c);
        return fn(cells);
    };
    // Once every row is read, the loaded rows serve. Otherwise a fresh cursor reads the whole
    // ordered result again, so rows not yet fetched are included without being kept.
    if (m_complete) {
        for (const QVariantList &row : m_rows) {
            if (!emitRow(row))
                return;
        }
        return;
    }
    QVariantList row;
    if (sqlite3 *handle = SqliteCursor::handleOf(m_db)) {
        SqliteCursor cursor;
        cursor.open(handle, orderedSql(), m_binds);
        while (cursor.next(row)) {
            if (!emitRow(row))
                return;
        }
        if (!cursor.error().isEmpty())
            throw DbError(cursor.error());
        return;
    }
    // On a server through a cursor of its own: what `fn` runs on the
    // connection meanwhile cannot cut the rows short.
    ServerCursor cursor;
    // Reads in batches of at least 4096 rows.
    cursor.open(m_db, orderedSql(), m_binds, std::max(m_batch, 4096));
    while (cursor.next(row)) {
        if (!emitRow(row))
            return;
    }
    if (!cursor.error().isEmpty())
        throw DbError(cursor.error());
}

void QueryTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= static_cast<int>(m_columns.size()) || !m_open)
        return;
    if (!m_fromQuery) {
        // Handed-in rows have no statement to run again.
        sortRows(column, order);
        return;
    }
    const int f = m_columnField[static_cast<size_t>(column)];
    // A column whose field is absent has nothing to order by.
    if (f < 0)
        return;
    // The database orders the whole result; rows with equal values come in
    // the order it reads them.
    const QString field = quoted(m_fields[f]);
    const CellFormat format = m_columns[static_cast<size_t>(column)].format;
    QString key;
    const bool server = isServer(m_db);
    // Numeric columns are cast, so digits stored as text order by value: "9" comes before "10".
    if (isNumeric(format))
        key = QStringLiteral("CAST(") + field +
              (server ? QStringLiteral(" AS double precision)") : QStringLiteral(" AS REAL)"));
    else if (isDate(format))
        key = field;
    else if (server && m_fieldTypes.value(f).id() != QMetaType::QString)
        key = field; // numbers in a text column sort as numbers, as in a file
    else
        key = chineseOrder(m_db, field);
    // Kept so that a failed read can restore the previous sort before rethrowing.
    const QString previous = m_orderBy;
    const int previousColumn = m_sortColumn;
    const Qt::SortOrder previousOrder = m_sortOrder;
    // Set before the rows are read again: views see the sort with the reset.
    m_orderBy = order == Qt::AscendingOrder ? key : key + QStringLiteral(" DESC");
    // Empty values come first, as a file orders them.
    if (server)
        m_orderBy += order == Qt::AscendingOrder ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
    // E.g. a Money column on "amt", sorted descending on a server, orders by CAST("amt" AS double
    // precision) DESC NULLS LAST.
    m_sortColumn = column;
    m_sortOrder = order;
    try {
        // Reads again from the first row and resets the views; the footer is not recomputed,
        // because the order of the rows does not change a sum.
        openCursor();
    } catch (const DbError &) {
        m_orderBy = previous;
        m_sortColumn = previousColumn;
        m_sortOrder = previousOrder;
        throw;
    }
}

// Sorts handed-in rows in memory by each row's computed value in the column.
void QueryTableModel::sortRows(int column, Qt::SortOrder order)
{
    const size_t n = m_rows.size();
    const CellFormat format = m_columns[static_cast<size_t>(column)].format;

    // One key per row, worked out once.
    struct Key {
        bool null = true;
        double number = 0;
        QString text;
    };
    std::vector<Key> keys(n);
    std::vector<QCollatorSortKey> textKeys;
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    // Text columns compare by Chinese-locale collation keys, made once per row; date keys compare
    // as formatted date-time text.
    const bool byCollator = !isNumeric(format) && !isDate(format);
    if (byCollator)
        textKeys.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const QVariant v = cellFromRow(m_rows[i], column);
        Key &k = keys[i];
        k.null = v.isNull() || !v.isValid();
        if (isNumeric(format)) {
            k.number = v.toDouble();
        } else if (isDate(format)) {
            const QDateTime t = toDateTime(v);
            k.text = t.isValid() ? fmt::dbDateTime(t) : v.toString();
        } else {
            k.text = v.toString();
        }
        if (byCollator)
            textKeys.push_back(collator.sortKey(k.text));
    }
    auto less = [&](size_t a, size_t b) {
        const Key &ka = keys[a];
        const Key &kb = keys[b];
        if (ka.null != kb.null)
            return ka.null; // empty values first
        if (ka.null)
            return false;
        if (isNumeric(format))
            return ka.number < kb.number;
        if (byCollator)
            return textKeys[a].compare(textKeys[b]) < 0;
        return ka.text < kb.text;
    };
    std::vector<size_t> perm(n);
    std::iota(perm.begin(), perm.end(), size_t{0});
    // Stable sorts keep equal rows in their current order. Descending swaps the arguments, which
    // also puts empty values last.
    if (order == Qt::AscendingOrder)
        std::stable_sort(perm.begin(), perm.end(), less);
    else
        std::stable_sort(perm.begin(), perm.end(), [&](size_t a, size_t b) { return less(b, a); });

    // A layout change rather than a reset, so selections and the current index follow their rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(n);
    std::vector<QVariantList> sorted;
    sorted.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // newRowOf maps each old row to its new position, for the persistent indexes below.
        newRowOf[perm[i]] = static_cast<int>(i);
        sorted.push_back(std::move(m_rows[perm[i]]));
    }
    m_rows.swap(sorted);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &idx : from) {
        // Indexes outside the rows become invalid.
        if (idx.row() >= 0 && static_cast<size_t>(idx.row()) < n)
            to << index(newRowOf[static_cast<size_t>(idx.row())], idx.column());
        else
            to << QModelIndex();
    }
    changePersistentIndexList(from, to);
    m_sortColumn = column;
    m_sortOrder = order;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace hy
