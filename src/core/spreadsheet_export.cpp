/*
 * Exports a QueryTableModel's rows to an xlsx workbook through libxlsxwriter in constant-memory
 * mode. writeWorkbook writes into a temporary file beside the target and builds the shared
 * Formats. It feeds rows to a SheetWriter, first straight from the SQLite cursor and, when the
 * model cannot stream that way, as QVariant rows. Only after every write and the close succeed is
 * the temporary file renamed over the target. SheetWriter opens a new worksheet with a title row
 * whenever the current sheet is full, and writes each cell according to its column's CellFormat.
 * exportList wraps all this with prompts and can open the result.
 */
#include "spreadsheet_export.h"

#include "db_error.h"
#include "text_format.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hy {

namespace {

// Longest text one cell holds.
constexpr qsizetype maxCellText = 32767;

struct Formats {
    lxw_format *title = nullptr;
    lxw_format *integer = nullptr;
    lxw_format *money = nullptr;
    lxw_format *date = nullptr;
    lxw_format *dateTime = nullptr;
};

// Width in characters: the title's GBK byte length plus 2, so a Chinese character counts as two.
// It is raised to the spec's width and to a minimum for date columns, then capped at 100. Example:
// "金额" gives 4+2=6.
double columnWidth(const ColumnSpec &c)
{
    double w = gbk::byteLength(c.title) + 2;
    if (c.width > 0)
        w = std::max(w, static_cast<double>(c.width));
    if (c.format == CellFormat::Date)
        w = std::max(w, 12.0);
    if (c.format == CellFormat::DateTime)
        w = std::max(w, 20.0);
    return std::min(w, 100.0);
}

lxw_datetime toLxw(const QDateTime &t)
{
    lxw_datetime d{};
    d.year = t.date().year();
    d.month = t.date().month();
    d.day = t.date().day();
    d.hour = t.time().hour();
    d.min = t.time().minute();
    d.sec = t.time().second();
    return d;
}

// Fixed-width decimal reading; any non-digit yields -1, which the callers' range checks reject.
// "2024" with n=4 gives 2024.
int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// The stored forms "YYYY-MM-DD HH:MM:SS" and "YYYY-MM-DD" read straight into
// the sheet's date-time, as the wall-clock time they say. False for any
// other text, which then goes the long way (dateTimeOf).
bool storedDateTime(const char *p, int n, lxw_datetime *out)
{
    // The length alone selects the form: 19 is "2024-03-05 08:09:10", 10 is the date only.
    // Checking n first keeps every index read below inside the text.
    if (n != 19 && n != 10)
        return false;
    if (p[4] != '-' || p[7] != '-')
        return false;
    const int year = digits(p, 4);
    const int month = digits(p + 5, 2);
    const int day = digits(p + 8, 2);
    // digits' -1 for a bad month or day fails QDate::isValid. Years before 1900 are refused, the
    // same bound cell() applies on the long way, since the sheet's dates begin in 1900.
    if (year < 1900 || !QDate::isValid(year, month, day))
        return false;
    int hour = 0, minute = 0, second = 0;
    if (n == 19) {
        if (p[10] != ' ' || p[13] != ':' || p[16] != ':')
            return false;
        hour = digits(p + 11, 2);
        minute = digits(p + 14, 2);
        second = digits(p + 17, 2);
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            return false;
    }
    out->year = year;
    out->month = month;
    out->day = day;
    out->hour = hour;
    out->min = minute;
    out->sec = second;
    return true;
}

// True when `p` holds well-formed UTF-8 (no overlong form, no surrogate,
// nothing past U+10FFFF) and no byte-order mark: the text then reaches the
// sheet byte for byte as it would through a QString.
bool plainUtf8(const unsigned char *p, int n)
{
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return false;
    int i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        // lo and hi bound the second byte. 0xE0 needs 0xA0 or more (no overlong form), 0xED at
        // most 0x9F (no surrogates), 0xF0 0x90 or more, and 0xF4 at most 0x8F (nothing past
        // U+10FFFF). Lead bytes 0x80 to 0xC1 and 0xF5 and above fall to the else branch.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // i+len>n catches a sequence cut off at the end before any byte past it is read.
        if (i + len > n || p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k < len; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        }
        i += len;
    }
    return true;
}

QDateTime dateTimeOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    // Other values, such as text in another form, are parsed as the database's date-time text.
    return fmt::parseDbDateTime(v.toString());
}

class SheetWriter {
public:
    SheetWriter(lxw_workbook *wb, const std::vector<ColumnSpec> &columns, const Formats &f)
        : m_wb(wb), m_columns(columns), m_f(f)
    {
    }

    lxw_error row(const QVariantList &cells)
    {
        // A new sheet starts when there is none or the current one has reached LXW_ROW_MAX, so a
        // long list continues on further sheets, each with its own titles.
        if (!m_sheet || m_row >= LXW_ROW_MAX) {
            if (lxw_error e = startSheet())
                return e;
        }
        for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
            // value(c) gives an invalid QVariant past the end of a short row, which cell() leaves
            // empty.
            if (lxw_error e = cell(static_cast<lxw_col_t>(c), m_columns[static_cast<size_t>(c)], cells.value(c)))
                return e;
        }
        ++m_row;
        return LXW_NO_ERROR;
    }

    // One row read straight from the engine: stored texts, numbers and
    // times go to the sheet without a QVariant or QString in between; any
    // other value takes the way of row(), so the sheet is the same.
    lxw_error row(const SqliteCursor &cursor, const std::vector<int> &columnField)
    {
        if (!m_sheet || m_row >= LXW_ROW_MAX) {
            if (lxw_error e = startSheet())
                return e;
        }
        sqlite3_stmt *st = cursor.statement();
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const int f = columnField[c];
            // A negative index means the column has no engine field, so its cell stays empty.
            if (f < 0)
                continue;
            if (lxw_error e = engineCell(st, static_cast<lxw_col_t>(c), m_columns[c], f, cursor))
                return e;
        }
        ++m_row;
        return LXW_NO_ERROR;
    }

    lxw_error finish()
    {
        // An empty list still gets its titles.
        return m_sheet ? LXW_NO_ERROR : startSheet();
    }

private:
    lxw_error startSheet()
    {
        m_sheet = workbook_add_worksheet(m_wb, nullptr);
        if (!m_sheet)
            return LXW_ERROR_MEMORY_MALLOC_FAILED;
        m_row = 0;
        for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            worksheet_set_column(m_sheet, col, col, columnWidth(m_columns[static_cast<size_t>(c)]), nullptr);
        }
        for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
            const QByteArray t = m_columns[static_cast<size_t>(c)].title.toUtf8();
            if (lxw_error e = worksheet_write_string(m_sheet, 0, static_cast<lxw_col_t>(c), t.constData(), m_f.title))
                return e;
        }
        // Row 0 holds the titles, so data starts at row 1.
        m_row = 1;
        return LXW_NO_ERROR;
    }

    lxw_error text(lxw_col_t col, const QString &s)
    {
        if (s.isEmpty())
            return LXW_NO_ERROR;
        // Text is cut to maxCellText UTF-16 units before encoding. An empty text writes no cell at
        // all.
        const QByteArray t = s.left(maxCellText).toUtf8();
        return worksheet_write_string(m_sheet, m_row, col, t.constData(), nullptr);
    }

    lxw_error engineCell(sqlite3_stmt *st, lxw_col_t col, const ColumnSpec &spec, int f, const SqliteCursor &cursor)
    {
        const int type = sqlite3_column_type(st, f);
        if (type == SQLITE_NULL)
            return LXW_NO_ERROR;
        switch (spec.format) {
        case CellFormat::Text:
            if (type == SQLITE_TEXT) {
                const auto *p = sqlite3_column_text(st, f);
                const int n = sqlite3_column_bytes(st, f);
                if (n == 0)
                    return LXW_NO_ERROR;
                // Fewer bytes than the cell's limit are fewer characters too.
                if (n <= maxCellText && plainUtf8(p, n))
                    return worksheet_write_string(m_sheet, m_row, col, reinterpret_cast<const char *>(p), nullptr);
            }
            // Each break falls through to cell() with the cursor's QVariant, so a value the fast
            // way cannot take looks the same as it would through row(QVariantList).
            break;
        case CellFormat::Integer:
        case CellFormat::Number:
        case CellFormat::Money:
            if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
                const double d = type == SQLITE_INTEGER ? static_cast<double>(sqlite3_column_int64(st, f))
                                                        : sqlite3_column_double(st, f);
                return worksheet_write_number(m_sheet, m_row, col, d, numberFormat(spec.format));
            }
            break;
        case CellFormat::Date:
        case CellFormat::DateTime:
            if (type == SQLITE_TEXT) {
                const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, f));
                lxw_datetime d{};
                if (storedDateTime(p, sqlite3_column_bytes(st, f), &d))
                    return worksheet_write_datetime(m_sheet, m_row, col, &d,
                                                    spec.format == CellFormat::Date ? m_f.date : m_f.dateTime);
            }
            break;
        }
        return cell(col, spec, cursor.value(f));
    }

    lxw_format *numberFormat(CellFormat format) const
    {
        // Number gets no format of its own, so the sheet shows it in its default form.
        return format == CellFormat::Money ? m_f.money : format == CellFormat::Integer ? m_f.integer : nullptr;
    }

    lxw_error cell(lxw_col_t col, const ColumnSpec &spec, const QVariant &v)
    {
        if (!v.isValid() || v.isNull())
            return LXW_NO_ERROR;
        bool ok = false;
        switch (spec.format) {
        case CellFormat::Text:
            return text(col, v.toString());
        case CellFormat::Integer:
        case CellFormat::Number:
        case CellFormat::Money: {
            const double d = v.toDouble(&ok);
            if (!ok)
                return text(col, v.toString());
            return worksheet_write_number(m_sheet, m_row, col, d, numberFormat(spec.format));
        }
        case CellFormat::Date:
        case CellFormat::DateTime: {
            // The same fast parse the engine path uses, so a stored date text looks alike on both
            // paths.
            if (v.typeId() == QMetaType::QString) {
                const QByteArray b = v.toString().toUtf8();
                lxw_datetime d{};
                if (storedDateTime(b.constData(), static_cast<int>(b.size()), &d))
                    return worksheet_write_datetime(m_sheet, m_row, col, &d,
                                                    spec.format == CellFormat::Date ? m_f.date : m_f.dateTime);
            }
            const QDateTime t = dateTimeOf(v);
            // Unreadable or pre-1900 values are written as their text.
            if (!t.isValid() || t.date().year() < 1900)
                return text(col, v.toString());
            lxw_datetime d = toLxw(t);
            return worksheet_write_datetime(m_sheet, m_row, col, &d,
                                            spec.format == CellFormat::Date ? m_f.date : m_f.dateTime);
        }
        }
        return LXW_NO_ERROR;
    }

    lxw_workbook *m_wb;
    // Both are references: the vector and the Formats passed in must outlive the writer.
    const std::vector<ColumnSpec> &m_columns;
    const Formats &m_f;
    lxw_worksheet *m_sheet = nullptr;
    lxw_row_t m_row = 0;
};

QString lxwText(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

} // namespace

bool writeWorkbook(const QueryTableModel &model, const QString &path, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };

    // The workbook is written beside the target and renamed over it when
    // complete, so a failed export never leaves half a file under its name.
    const QFileInfo target(path);
    // QTemporaryFile fills in the XXXXXX. The file sits in the target's own folder so the final
    // rename stays within one file system.
    QTemporaryFile tmp(target.absolutePath() + QLatin1Char('/') + target.fileName() + QStringLiteral(".XXXXXX"));
    // The file is handed to libxlsxwriter by name after it is closed, so it must survive; each
    // failure path below removes it by hand.
    tmp.setAutoRemove(false);
    if (!tmp.open())
        return fail(tmp.errorString());
    const QString tmpPath = tmp.fileName();
    tmp.close();
    const QByteArray tmpName = QFile::encodeName(tmpPath);

    lxw_workbook_options options{};
    // In constant-memory mode each row is flushed as it is written, so rows must arrive in order.
    // SheetWriter only ever moves forward.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(tmpName.constData(), &options);
    if (!wb) {
        QFile::remove(tmpPath);
        return fail(QStringLiteral("无法创建文件 ") + tmpPath);
    }

    Formats f;
    f.title = workbook_add_format(wb);
    format_set_bold(f.title);
    f.integer = workbook_add_format(wb);
    format_set_num_format(f.integer, "0");
    f.money = workbook_add_format(wb);
    format_set_num_format(f.money, "0.00");
    f.date = workbook_add_format(wb);
    format_set_num_format(f.date, "yyyy-mm-dd");
    f.dateTime = workbook_add_format(wb);
    format_set_num_format(f.dateTime, "yyyy-mm-dd hh:mm:ss");

    SheetWriter writer(wb, model.columns(), f);
    lxw_error failed = LXW_NO_ERROR;
    QString readError;
    try {
        // The callback returns false once a write fails, and `failed` keeps that error. When the
        // model does not stream engine rows, the same writer takes its rows as QVariant lists.
        const bool streamed = model.forEachEngineRow([&](const SqliteCursor &row, const std::vector<int> &fields) {
            failed = writer.row(row, fields);
            return failed == LXW_NO_ERROR;
        });
        if (!streamed) {
            model.forEachRow([&](const QVariantList &cells) {
                failed = writer.row(cells);
                return failed == LXW_NO_ERROR;
            });
        }
    } catch (const DbError &e) {
        readError = e.text();
    }
    // finish runs only on success; it gives an empty list its title row.
    if (failed == LXW_NO_ERROR && readError.isEmpty())
        failed = writer.finish();
    // The workbook is closed even after a failure, so its resources are freed before the temporary
    // file is removed.
    const lxw_error closed = workbook_close(wb);
    if (!readError.isEmpty() || failed != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        QFile::remove(tmpPath);
        // A read error takes precedence over any write or close error.
        if (!readError.isEmpty())
            return fail(readError);
        return fail(lxwText(failed != LXW_NO_ERROR ? failed : closed));
    }
    // rename() replaces an existing file in one step.
    if (std::rename(tmpName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        // errno is read before QFile::remove can change it.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(tmpPath);
        return fail(why);
    }
    return true;
}

Outcome exportList(const QueryTableModel &model, const AppContext &ctx, Prompter &prompter, const FileOpener &open,
                   const QString &fileName)
{
    if (!model.isOpen() || !model.hasRows()) {
        prompter.info(exporting::nothingToExport());
        return Outcome::refused();
    }
    if (!prompter.ask(exporting::confirmExport(), Prompter::sysCaption(), Icon::Question))
        return Outcome::refused();
    // The file name is resolved against the program folder.
    const QString path = ctx.path(fileName);
    QString error;
    if (!writeWorkbook(model, path, &error)) {
        prompter.error(exporting::exportFailed() + error);
        return Outcome::refused();
    }
    // Opening is optional: an empty FileOpener skips it.
    if (open)
        open(path);
    return Outcome::success();
}

} // namespace hy
