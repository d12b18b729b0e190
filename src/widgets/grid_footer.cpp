/*
 * Draws a totals row under a grid as a second horizontal header. FooterTexts serves the source's
 * footer texts as the column titles of a zero-row table. GridFooter keeps its sections at the
 * widths and scroll offset of the grid's top header. A source reset resets the texts and resyncs
 * every width, while footer changes only refresh the texts.
 */
#include "grid_footer.h"

#include "core/query_table_model.h"

#include <QAbstractTableModel>
#include <QScrollBar>
#include <QTableView>

namespace hy {

namespace {

// Presents the footer texts as the column titles of an empty table, which
// is what a header view draws.
class FooterTexts : public QAbstractTableModel {
public:
    explicit FooterTexts(QueryTableModel *source, QObject *parent) : QAbstractTableModel(parent), m_source(source)
    {
        // A source reset may change the column count, so the footer model resets too and the
        // header rebuilds its sections.
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            beginResetModel();
            endResetModel();
        });
        connect(source, &QueryTableModel::footerChanged, this, [this] {
            // With no columns there is no range to announce.
            if (columnCount() > 0)
                emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        });
    }
    int rowCount(const QModelIndex & = {}) const override { return 0; }
    int columnCount(const QModelIndex &parent = {}) const override { return m_source->columnCount(parent); }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::DisplayRole)
            return m_source->footerText(section);
        if (role == Qt::TextAlignmentRole) {
            const auto &cols = m_source->columns();
            // Label columns align left; all others, including sections past the spec list, align
            // right.
            if (section >= 0 && section < static_cast<int>(cols.size()) &&
                cols[static_cast<size_t>(section)].footer == FooterKind::Label)
                return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        }
        return {};
    }

private:
    QueryTableModel *m_source;
};

} // namespace

GridFooter::GridFooter(QTableView *grid, QueryTableModel *model, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), m_grid(grid), m_source(model), m_texts(new FooterTexts(model, this))
{
    setModel(m_texts);
    setSectionsClickable(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setHighlightSections(false);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("gridFooter"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Fixed to one text line plus padding, whatever the layout offers.
    setFixedHeight(fontMetrics().height() + 10);

    QHeaderView *top = grid->horizontalHeader();
    // Each width change in the grid's header is copied to the same section here; the footer's own
    // sections are fixed for the user.
    connect(top, &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { resizeSection(logical, size); });
    // Following the grid's horizontal scroll bar keeps the footer columns under the grid's when
    // the grid scrolls sideways.
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) { setOffset(v); });
    connect(m_texts, &QAbstractItemModel::modelReset, this, [this] { syncSections(); });
    connect(model, &QueryTableModel::footerChanged, this, [this] { viewport()->update(); });
    syncSections();
}

QString GridFooter::text(int column) const
{
    return m_source->footerText(column);
}

void GridFooter::syncSections()
{
    if (!m_grid)
        return;
    QHeaderView *top = m_grid->horizontalHeader();
    // Copies every width at once, because sectionResized only reports changes made after this
    // point.
    for (int i = 0; i < count(); ++i)
        resizeSection(i, top->sectionSize(i));
    setOffset(m_grid->horizontalScrollBar()->value());
}

} // namespace hy
