/*
 * Puts right-aligned caption labels and their fields into a grid's column pairs; addPairs fills
 * the pairs left to right, two to a row.
 */
#include "captioned_grid.h"

#include <QGridLayout>
#include <QLabel>

namespace hy {

QLabel *CaptionedGrid::add(int row, int column, const QString &caption, QWidget *field, int span)
{
    auto *label = new QLabel(caption, m_parent);
    label->setBuddy(field);
    m_grid->addWidget(label, row, column * 2, Qt::AlignRight);
    m_grid->addWidget(field, row, column * 2 + 1, 1, span);
    return label;
}

int CaptionedGrid::addPairs(int row, const QList<std::pair<QString, QWidget *>> &fields)
{
    // Field i goes to row row + i/2 at pair column i%2: five fields from row 0 fill rows 0 to 2,
    // and 3 is returned.
    for (qsizetype i = 0; i < fields.size(); ++i)
        add(row + int(i / 2), int(i % 2), fields[i].first, fields[i].second);
    return row + int((fields.size() + 1) / 2);
}

} // namespace hy
