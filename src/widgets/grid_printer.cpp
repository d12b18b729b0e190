/*
 * Prints the whole of a QueryTableModel as a paged table on a QPrinter. print() first asks the
 * model for its total row count, then measures column widths over the rows already read and fits
 * them to the paper. It draws a header on each page and then streams every row through forEachRow,
 * starting new pages as they fill. It ends with the footer line and the page number. A DbError at
 * the count stops before anything is drawn; one during streaming ends the table early, and error()
 * then holds its text.
 */
#include "grid_printer.h"

#include "core/db_error.h"
#include "core/query_table_model.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace hy {

GridPrinter::GridPrinter(const QueryTableModel &model, QString title) : m_model(model), m_title(std::move(title)) {}

// Fills the page number and the page count into the fixed footer template.
QString GridPrinter::pageText(int page, int pages)
{
    return QStringLiteral("第 %1 页，共 %2 页").arg(page).arg(pages);
}

void GridPrinter::print(QPrinter *printer) const
{
    // print() is const but records its outcome here, so each run starts from a clear error.
    m_error.clear();
    qlonglong rows = 0;
    try {
        // The count can fail; returning here leaves the printer without any page painted.
        rows = m_model.totalRowCount();
    } catch (const DbError &e) {
        m_error = e.text();
        return;
    }
    QPainter p;
    if (!p.begin(printer))
        return;

    // Only the printable area's size is used: the rect is moved to 0,0 so all drawing below is
    // laid out from the painter's origin.
    const QRectF page = printer->pageLayout()
                            .paintRectPixels(printer->resolution())
                            .translated(-printer->pageLayout().paintRectPixels(printer->resolution()).topLeft());
    const int columns = m_model.columnCount();

    QFont body(QStringLiteral("WenQuanYi Micro Hei"));
    body.setPointSizeF(9);
    QFont bold = body;
    bold.setBold(true);
    QFont titleFont = body;
    titleFont.setPointSizeF(15);
    titleFont.setBold(true);

    const QFontMetricsF bodyFm(body, printer);
    const QFontMetricsF titleFm(titleFont, printer);
    // Row height is 1.6 body lines and the title band two title lines; with an empty title the
    // band is 0, so the column titles start at the top.
    const double rowH = std::ceil(bodyFm.height() * 1.6);
    const double pad = bodyFm.averageCharWidth() * 0.6;
    const double titleH = m_title.isEmpty() ? 0.0 : std::ceil(titleFm.height() * 2.0);
    const double pageNoH = std::ceil(bodyFm.height() * 2.0);

    // Column widths: what the titles and texts need, measured in the paper's
    // font over the rows read; when that is wider than the paper the widest
    // columns give way first; spare width is shared out.
    QList<double> widths;
    const QFontMetricsF boldFm(bold, printer);
    // Widths are measured over at most the first 500 rows the model has already read; longer texts
    // further down are cut with an ellipsis by drawCell.
    const int sample = std::min(m_model.rowCount(), 500);
    for (int c = 0; c < columns; ++c) {
        double w = boldFm.horizontalAdvance(m_model.headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < sample; ++r)
            w = std::max(w, bodyFm.horizontalAdvance(m_model.data(m_model.index(r, c)).toString()));
        if (m_model.hasFooter())
            w = std::max(w, boldFm.horizontalAdvance(m_model.footerText(c)));
        // Each column gets padding on both sides plus one pixel for the grid line.
        widths << w + 2 * pad + 1;
    }
    double natural = 0;
    for (double w : widths)
        natural += w;
    if (natural > page.width() && columns > 0) {
        // Largest cap for which the capped widths still fit.
        double lo = 0, hi = page.width();
        // Forty halvings narrow the cap to a tiny fraction of the page width. Example: page 1000,
        // widths 600, 300, 300 (sum 1200): a cap of 400 gives 400+300+300 = 1000, so the first
        // column shrinks to 400 and the others keep their width.
        for (int i = 0; i < 40; ++i) {
            const double mid = (lo + hi) / 2;
            double sum = 0;
            for (double w : widths)
                sum += std::min(w, mid);
            (sum <= page.width() ? lo : hi) = mid;
        }
        for (double &w : widths)
            w = std::min(w, lo);
    } else if (natural > 0) {
        // A table narrower than the page is stretched in proportion: widths 200 and 300 on a
        // 1000-wide page become 400 and 600.
        for (double &w : widths)
            w *= page.width() / natural;
    }
    double tableW = 0;
    for (double w : widths)
        tableW += w;

    const bool footer = m_model.hasFooter();
    const double bodyTop = titleH + rowH; // below the title and the column titles
    const double bodyBottom = page.height() - pageNoH;
    // At least one row per page even when the title and page number leave no room. Example: 95
    // rows plus a footer is 96 lines; at 40 per page that gives 3 pages.
    const int perPage = std::max(1, static_cast<int>((bodyBottom - bodyTop) / rowH));
    const qlonglong lines = rows + (footer ? 1 : 0);
    const int pages = static_cast<int>(std::max<qlonglong>(1, (lines + perPage - 1) / perPage));

    // x is the sum of the widths to the left, so cells line up with the column titles drawn in
    // startPage.
    auto cellRect = [&](int c, double y) {
        double x = 0;
        for (int i = 0; i < c; ++i)
            x += widths[i];
        return QRectF(x, y, widths[c], rowH);
    };
    auto drawCell = [&](const QRectF &r, const QString &text, Qt::Alignment align, const QFont &font) {
        p.setFont(font);
        const QFontMetricsF fm(font, printer);
        const QRectF inner = r.adjusted(pad, 0, -pad, 0);
        // Text is drawn inside the padding and cut with an ellipsis on the right, so it never runs
        // into the next cell.
        p.drawText(inner, int(align | Qt::AlignVCenter), fm.elidedText(text, Qt::ElideRight, inner.width()));
    };
    // Line width grows with printer resolution, never below one device pixel.
    const QPen gridPen(Qt::black, std::max(1.0, printer->resolution() / 150.0));

    QList<bool> right;
    for (int c = 0; c < columns; ++c) {
        const CellFormat f = m_model.columns()[static_cast<size_t>(c)].format;
        // Integer, number and money columns are right-aligned; every other format is left-aligned.
        right << (f == CellFormat::Integer || f == CellFormat::Number || f == CellFormat::Money);
    }

    int pg = 0;
    int onPage = 0;
    double y = 0;
    auto finishPage = [&] {
        p.setFont(body);
        p.drawText(QRectF(0, page.height() - pageNoH, page.width(), pageNoH), int(Qt::AlignHCenter | Qt::AlignBottom),
                   pageText(pg, std::max(pg, pages)));
    };
    // startPage closes the previous page (page number, then newPage), so the last page is closed
    // separately by finishPage after the loop.
    auto startPage = [&] {
        if (pg > 0) {
            finishPage();
            printer->newPage();
        }
        ++pg;
        onPage = 0;
        if (!m_title.isEmpty()) {
            p.setFont(titleFont);
            p.drawText(QRectF(0, 0, page.width(), titleH), int(Qt::AlignHCenter | Qt::AlignVCenter), m_title);
        }
        y = titleH;
        p.setPen(gridPen);
        // Grey band behind the column titles, repeated on every page.
        p.fillRect(QRectF(0, y, tableW, rowH), QColor(230, 230, 230));
        for (int c = 0; c < columns; ++c) {
            const QRectF r = cellRect(c, y);
            p.drawRect(r);
            drawCell(r, m_model.headerData(c, Qt::Horizontal).toString(), Qt::AlignHCenter, bold);
        }
        y += rowH;
    };
    startPage();
    try {
        m_model.forEachRow([&](const QVariantList &cells) {
            // A full page is noticed only when the next row arrives, so a table that ends exactly
            // on a page boundary adds no empty page.
            if (onPage == perPage)
                startPage();
            for (int c = 0; c < columns; ++c) {
                const QRectF r = cellRect(c, y);
                p.drawRect(r);
                drawCell(r, m_model.formatted(c, cells.value(c)), right[c] ? Qt::AlignRight : Qt::AlignLeft, body);
            }
            y += rowH;
            ++onPage;
            return true;
        });
    } catch (const DbError &e) {
        m_error = e.text();
    }
    // The footer is skipped after a streaming error, so a partial table never shows totals.
    if (footer && m_error.isEmpty()) {
        if (onPage == perPage)
            startPage();
        for (int c = 0; c < columns; ++c) {
            const QRectF r = cellRect(c, y);
            p.drawRect(r);
            // Label footers are left-aligned; all other footer kinds are right-aligned like sums.
            const bool label = m_model.columns()[static_cast<size_t>(c)].footer == FooterKind::Label;
            drawCell(r, m_model.footerText(c), label ? Qt::AlignLeft : Qt::AlignRight, bold);
        }
    }
    finishPage();
    p.end();
}

} // namespace hy
