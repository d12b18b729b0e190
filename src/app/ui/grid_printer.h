#pragma once

#include <QString>

class QPrinter;

namespace hy
{

class QueryTableModel;

// Prints every row of a list model as a table: the title centred at the top
// of each page (no title line when it is empty), the column titles repeated
// on each page, the footer sums after the last row and the page number at
// the bottom.
class GridPrinter
{
public:
    GridPrinter(const QueryTableModel &model, QString title);

    void print(QPrinter *printer) const;

    static QString pageText(int page, int pages);

private:
    const QueryTableModel &m_model;
    QString m_title;
};

} // namespace hy
