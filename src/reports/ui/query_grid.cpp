#include "query_grid.h"

#include "core/db_error.h"
#include "widgets/grid_footer.h"
#include "widgets/list_grid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace hy {

// A result grid: a table view over its own QueryTableModel with a GridFooter below it. Header
// clicks sort through the model only while sorting is on, sort errors and footer errors from the
// background are passed on through failed, and each model reset clears the sort mark.
QueryGrid::QueryGrid(QWidget *parent)
    : QWidget(parent), m_model(new QueryTableModel(this)), m_view(new QTableView(this))
{
    m_view->setObjectName(QStringLiteral("grid"));
    m_view->setModel(m_model);
    setupResultGrid(m_view);
    QHeaderView *titles = m_view->horizontalHeader();
    connect(titles, &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder order) {
        // A section of -1 means the sort mark was cleared, as the reset handler below does, so
        // nothing is sorted.
        if (!m_sortable || section < 0)
            return;
        try {
            // Sorting may raise a DbError, so it is reported through failed instead of leaving the
            // slot.
            m_model->sort(section, order);
        } catch (const DbError &e) {
            emit failed(e.text());
        }
    });
    // The footer's sums are computed in the background, and their failures reach the same failed
    // signal.
    m_model->setFooterInBackground(true);
    connect(m_model, &QueryTableModel::footerFailed, this, &QueryGrid::failed);
    // A new result shows its rows unsorted.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_sortable)
            m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    m_footer = new GridFooter(m_view, m_model, this);
    auto *footerRow = new QHBoxLayout;
    // The left margin equals the view's frame width, so the footer cells line up with the grid's
    // columns.
    footerRow->setContentsMargins(m_view->frameWidth(), 0, 0, 0);
    footerRow->addWidget(m_footer);
    layout->addLayout(footerRow);
}

void QueryGrid::setColumns(std::vector<ColumnSpec> columns)
{
    m_model->setColumns(std::move(columns));
    const int charWidth = fontMetrics().horizontalAdvance(QStringLiteral("0"));
    const auto &cols = m_model->columns();
    for (size_t c = 0; c < cols.size(); ++c) {
        const int titleWidth = fontMetrics().horizontalAdvance(cols[c].title) + 16;
        // Each column takes the wider of its title and its width in digits. For example, width 10
        // at 7 pixels per digit gives 82, which beats a 40-pixel title plus 16.
        m_view->setColumnWidth(static_cast<int>(c), std::max(titleWidth, cols[c].width * charWidth + 12));
    }
}

void QueryGrid::setSortable(bool on)
{
    m_sortable = on;
    m_view->horizontalHeader()->setSectionsClickable(on);
    m_view->horizontalHeader()->setSortIndicatorShown(on);
    // Turning sorting on or off also clears any sort mark already shown.
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

} // namespace hy
