#pragma once

// What every benchmark shares: two sides timed in turn, the machine's load,
// and the plain spreadsheet writer the exports are measured against.

#include "core/database.h"
#include "core/prompter.h"
#include "core/query_table_model.h"
#include "core/text_format.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace bench {

// Opens the shop a bench reads as the shared connection: a database file,
// or "postgresql:NAME", a server database that the libpq environment finds
// (PGHOST, PGPORT, PGUSER).
inline bool openShop(const QString &where, QString *error)
{
    const QString server = QStringLiteral("postgresql:");
    if (!where.startsWith(server))
        return hy::Database::open(where, error);
    hy::Config::Server s;
    s.engine = hy::Config::Server::Engine::Postgres;
    s.host = qEnvironmentVariable("PGHOST");
    s.port = qEnvironmentVariableIsSet("PGPORT") ? qEnvironmentVariableIntValue("PGPORT") : 5432;
    s.user = qEnvironmentVariable("PGUSER");
    s.name = where.mid(server.size());
    return hy::Database::openServer(s, QString(), error);
}

// Answers every question with Yes and prints any message.
class YesPrompter : public hy::Prompter {
public:
    void message(const QString &text, const QString &, hy::Icon) override
    {
        std::fprintf(stdout, "message: %s\n", text.toUtf8().constData());
    }
    bool question(const QString &, const QString &, hy::Icon) override { return true; }
};

// The load averages over 1, 5 and 15 minutes.
inline QString load()
{
    double avg[3] = {0, 0, 0};
    if (::getloadavg(avg, 3) != 3)
        return QStringLiteral("?");
    return QStringLiteral("%1 %2 %3").arg(avg[0], 0, 'f', 2).arg(avg[1], 0, 'f', 2).arg(avg[2], 0, 'f', 2);
}

inline QString loadLine()
{
    return QStringLiteral("load average: ") + load();
}

inline double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The times of each run of two sides. Run i lets `a` go first when i is
// even and `b` when it is odd, so neither always meets the cache the other
// warmed or the flush the other left.
struct Sides {
    std::vector<double> a, b;
};

inline Sides inTurn(int runs, const std::function<void(int run)> &a, const std::function<void(int run)> &b)
{
    Sides s;
    for (int i = 0; i < runs; ++i) {
        for (int side = 0; side < 2; ++side) {
            const bool first = side == 0;
            const bool runA = (i % 2 == 0) == first;
            QElapsedTimer t;
            t.start();
            if (runA) {
                a(i);
                s.a.push_back(msSince(t));
            } else {
                b(i);
                s.b.push_back(msSince(t));
            }
        }
    }
    return s;
}

inline double best(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

inline double mean(const std::vector<double> &v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return (v[v.size() / 2] + v[(v.size() - 1) / 2]) / 2;
}

inline double worst(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// How the plain writer puts one column in the sheet.
enum class Kind { Text, Integer, Number, Money, Date, DateTime };

struct PlainColumn {
    QByteArray title; // UTF-8
    double width;     // the sheet's column width
    Kind kind;
};

// The plain writer's columns for a list's columns: the same titles, widths
// and cell kinds as the program's export gives them.
inline std::vector<PlainColumn> plainColumns(const std::vector<hy::ColumnSpec> &columns)
{
    std::vector<PlainColumn> out;
    for (const hy::ColumnSpec &c : columns) {
        double w = hy::gbk::byteLength(c.title) + 2;
        if (c.width > 0)
            w = std::max(w, static_cast<double>(c.width));
        if (c.format == hy::CellFormat::Date)
            w = std::max(w, 12.0);
        if (c.format == hy::CellFormat::DateTime)
            w = std::max(w, 20.0);
        w = std::min(w, 100.0);
        Kind k = Kind::Text;
        switch (c.format) {
        case hy::CellFormat::Text:
            k = Kind::Text;
            break;
        case hy::CellFormat::Integer:
            k = Kind::Integer;
            break;
        case hy::CellFormat::Number:
            k = Kind::Number;
            break;
        case hy::CellFormat::Money:
            k = Kind::Money;
            break;
        case hy::CellFormat::Date:
            k = Kind::Date;
            break;
        case hy::CellFormat::DateTime:
            k = Kind::DateTime;
            break;
        }
        out.push_back({c.title.toUtf8(), w, k});
    }
    return out;
}

// The first worksheet of a workbook, as stored in it.
inline QByteArray sheetBytes(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")});
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

// The plainest program writing a workbook from one statement: sqlite3 and
// libxlsxwriter in constant-memory mode, one worksheet, a bold title row,
// numbers with the program's formats, stored times as date-times. The
// statement gives the columns in order. Returns the rows written, -1 on an
// error.
inline long long plainExport(sqlite3 *db, const char *sql, const std::vector<PlainColumn> &columns, const char *file)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(file, &options);
    if (!wb)
        return -1;
    lxw_format *title = workbook_add_format(wb);
    format_set_bold(title);
    lxw_format *integer = workbook_add_format(wb);
    format_set_num_format(integer, "0");
    lxw_format *money = workbook_add_format(wb);
    format_set_num_format(money, "0.00");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format *dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    const auto n = static_cast<lxw_col_t>(columns.size());
    for (lxw_col_t c = 0; c < n; ++c)
        worksheet_set_column(ws, c, c, columns[c].width, nullptr);
    for (lxw_col_t c = 0; c < n; ++c)
        worksheet_write_string(ws, 0, c, columns[c].title.constData(), title);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        workbook_close(wb);
        return -1;
    }
    lxw_row_t row = 1;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (lxw_col_t c = 0; c < n; ++c) {
            const int type = sqlite3_column_type(st, c);
            if (type == SQLITE_NULL)
                continue;
            switch (columns[c].kind) {
            case Kind::Text: {
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                if (*t)
                    worksheet_write_string(ws, row, c, t, nullptr);
                break;
            }
            case Kind::Integer:
            case Kind::Number:
            case Kind::Money:
                worksheet_write_number(ws, row, c, sqlite3_column_double(st, c),
                                       columns[c].kind == Kind::Money     ? money
                                       : columns[c].kind == Kind::Integer ? integer
                                                                          : nullptr);
                break;
            case Kind::Date:
            case Kind::DateTime: {
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                lxw_datetime d{};
                if (std::sscanf(t, "%4d-%2d-%2d %2d:%2d", &d.year, &d.month, &d.day, &d.hour, &d.min) >= 3) {
                    int sec = 0;
                    if (std::strlen(t) >= 19)
                        sec = std::atoi(t + 17);
                    d.sec = sec;
                    worksheet_write_datetime(ws, row, c, &d, columns[c].kind == Kind::Date ? date : dateTime);
                }
                break;
            }
            }
        }
        ++row;
    }
    sqlite3_finalize(st);
    if (workbook_close(wb) != LXW_NO_ERROR)
        return -1;
    return row - 1;
}

} // namespace bench
