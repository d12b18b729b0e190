#include "spreadsheet_export.h"

#include "db_error.h"
#include "text_format.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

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

QDateTime dateTimeOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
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
        if (!m_sheet || m_row >= LXW_ROW_MAX) {
            if (lxw_error e = startSheet())
                return e;
        }
        for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
            if (lxw_error e = cell(static_cast<lxw_col_t>(c), m_columns[static_cast<size_t>(c)], cells.value(c)))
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
        m_row = 1;
        return LXW_NO_ERROR;
    }

    lxw_error text(lxw_col_t col, const QString &s)
    {
        if (s.isEmpty())
            return LXW_NO_ERROR;
        const QByteArray t = s.left(maxCellText).toUtf8();
        return worksheet_write_string(m_sheet, m_row, col, t.constData(), nullptr);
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
            lxw_format *f = spec.format == CellFormat::Money     ? m_f.money
                            : spec.format == CellFormat::Integer ? m_f.integer
                                                                 : nullptr;
            return worksheet_write_number(m_sheet, m_row, col, d, f);
        }
        case CellFormat::Date:
        case CellFormat::DateTime: {
            const QDateTime t = dateTimeOf(v);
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
    QTemporaryFile tmp(target.absolutePath() + QLatin1Char('/') + target.fileName() + QStringLiteral(".XXXXXX"));
    tmp.setAutoRemove(false);
    if (!tmp.open())
        return fail(tmp.errorString());
    const QString tmpPath = tmp.fileName();
    tmp.close();
    const QByteArray tmpName = QFile::encodeName(tmpPath);

    lxw_workbook_options options{};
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
        model.forEachRow([&](const QVariantList &cells) {
            failed = writer.row(cells);
            return failed == LXW_NO_ERROR;
        });
    } catch (const DbError &e) {
        readError = e.text();
    }
    if (failed == LXW_NO_ERROR && readError.isEmpty())
        failed = writer.finish();
    const lxw_error closed = workbook_close(wb);
    if (!readError.isEmpty() || failed != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        QFile::remove(tmpPath);
        if (!readError.isEmpty())
            return fail(readError);
        return fail(lxwText(failed != LXW_NO_ERROR ? failed : closed));
    }
    // rename() replaces an existing file in one step.
    if (std::rename(tmpName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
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
    const QString path = ctx.path(fileName);
    QString error;
    if (!writeWorkbook(model, path, &error)) {
        prompter.error(exporting::exportFailed() + error);
        return Outcome::refused();
    }
    if (open)
        open(path);
    return Outcome::success();
}

} // namespace hy
