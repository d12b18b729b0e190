#pragma once

#include <QString>

class QPrinter;

namespace hy {

class QueryTableModel;

// Prints every row of a list model as a table: the title centred at the top
// of each page (no title line when it is empty), the column titles repeated
// on each page, the footer sums after the last row and the page number at
// the bottom. Rows the model has not read are streamed from the database
// while the pages are drawn.
class GridPrinter {
public:
    GridPrinter(const QueryTableModel &model, QString title);

    // A database error stops the printout; error() then tells it.
    void print(QPrinter *printer) const;
    const QString &error() const { return m_error; }

    static QString pageText(int page, int pages);

private:
    const QueryTableModel &m_model;
    QString m_title;
    mutable QString m_error;
};

} // namespace hy
