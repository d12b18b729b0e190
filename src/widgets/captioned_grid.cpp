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

} // namespace hy
