#pragma once

#include <QList>
#include <QString>

#include <utility>

class QGridLayout;
class QLabel;
class QWidget;

namespace hy {

// Captioned fields in a grid, side by side in pairs of columns: the caption
// right-aligned in grid column 2c, its field in 2c + 1. The caption is the
// field's buddy, so its shortcut focuses the field.
class CaptionedGrid {
public:
    CaptionedGrid(QGridLayout *grid, QWidget *captionParent) : m_grid(grid), m_parent(captionParent) {}

    // `field` with its caption at pair column `column` of `row`, spanning
    // `span` grid columns.
    QLabel *add(int row, int column, const QString &caption, QWidget *field, int span = 1);

    // `fields` with their captions two to a row from `row` on; returns the
    // row after the last one filled.
    int addPairs(int row, const QList<std::pair<QString, QWidget *>> &fields);

    QGridLayout *grid() const { return m_grid; }

private:
    QGridLayout *m_grid;
    QWidget *m_parent;
};

} // namespace hy
