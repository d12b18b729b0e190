/*
 * Provides the common list dialog: a toolbar whose actions call virtual handlers, a read-only grid
 * over a QueryTableModel with a footer row beneath it, and an empty bottom panel for derived
 * windows. The add, modify and delete handlers run the ListEditing callbacks and re-read the list
 * through openList when a callback reports a change. The list is first opened in the first
 * non-spontaneous showEvent. Column widths are fitted once, after the first successful reload, and
 * widened later when background footer sums arrive. Maximising is intercepted in changeEvent: the
 * window is placed over the context's work area instead, and m_placing keeps the state changes
 * made there from being handled again.
 */
#include "list_window_base.h"

#include "core/db_error.h"
#include "core/spreadsheet_export.h"
#include "desktop_files.h"
#include "grid_footer.h"
#include "grid_printer.h"
#include "list_grid.h"
#include "message_box_prompter.h"

#include <QAction>
#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace hy {

TfrmkyBase::TfrmkyBase(AppContext &ctx, QWidget *parent, const ListWindowConfig &config)
    : QDialog(parent), m_ctx(ctx), m_printTitle(config.printTitle), m_exportFileName(exporting::defaultFileName()),
      m_model(new QueryTableModel(this))
{
    // May be maximised, never minimised.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(900, 600);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setMovable(false);
    QStyle *st = style();
    m_actAdd = m_toolBar->addAction(st->standardIcon(QStyle::SP_FileIcon), QStringLiteral("新增"));
    m_actModify = m_toolBar->addAction(st->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("修改"));
    m_actDelete = m_toolBar->addAction(st->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("删除"));
    m_actExport = m_toolBar->addAction(st->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("导出"));
    m_actPrint = m_toolBar->addAction(st->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("打印"));
    m_separator = m_toolBar->addSeparator();
    m_actReturn = m_toolBar->addAction(st->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("返回"));
    m_actAdd->setObjectName(QStringLiteral("actAdd"));
    m_actModify->setObjectName(QStringLiteral("actModify"));
    m_actDelete->setObjectName(QStringLiteral("actDelete"));
    m_actExport->setObjectName(QStringLiteral("actExport"));
    m_actPrint->setObjectName(QStringLiteral("actPrint"));
    m_actReturn->setObjectName(QStringLiteral("actReturn"));
    // The config's captions and visibility replace the defaults set just above, so the actions
    // must exist first.
    applyConfig(config);
    connect(m_actAdd, &QAction::triggered, this, [this] { onAdd(); });
    connect(m_actModify, &QAction::triggered, this, [this] { onModify(); });
    connect(m_actDelete, &QAction::triggered, this, [this] { onDelete(); });
    connect(m_actExport, &QAction::triggered, this, [this] { onExport(); });
    connect(m_actPrint, &QAction::triggered, this, [this] { onPrint(); });
    connect(m_actReturn, &QAction::triggered, this, &QDialog::close);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(m_model);
    setupResultGrid(m_grid);
    QHeaderView *titles = m_grid->horizontalHeader();
    // Automatic width fitting of a column measures up to 200 rows, not the whole result.
    titles->setResizeContentsPrecision(200);
    connect(titles, &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder order) {
        // A section of -1 is what clearing the indicator reports (setSortable, the reset handler),
        // so it must not trigger a sort.
        if (!m_sortable || section < 0)
            return;
        try {
            m_model->sort(section, order);
        } catch (const DbError &e) {
            prompter().error(e.text());
        }
    });
    // A new statement shows its rows unsorted.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // The indicator is cleared only when the model reports no sort column after a reset.
        if (m_sortable && m_model->sortColumn() < 0)
            m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    });

    auto *gridBox = new QWidget(this);
    auto *gridLayout = new QVBoxLayout(gridBox);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(m_grid, 1);
    m_footer = new GridFooter(m_grid, m_model, gridBox);
    auto *footerRow = new QHBoxLayout;
    // The left margin equals the grid's frame width, so the footer's sections start where the
    // grid's columns start inside the frame.
    footerRow->setContentsMargins(m_grid->frameWidth(), 0, 0, 0);
    footerRow->addWidget(m_footer);
    gridLayout->addLayout(footerRow);
    // Hidden until footerChanged reports that the model has a footer.
    m_footer->hide();
    // Sums over a long list arrive after its first rows, read in another
    // thread; their columns widen when the sums need it.
    m_model->setFooterInBackground(true);
    connect(m_model, &QueryTableModel::footerChanged, this, [this] {
        m_footer->setVisible(m_model->hasFooter());
        // Before fitColumns has run, widths are still default; fitColumns itself calls
        // widenForFooter at its end.
        if (m_columnsFitted)
            widenForFooter();
    });
    connect(m_model, &QueryTableModel::footerFailed, this, [this](const QString &error) { prompter().error(error); });

    m_bottomPanel = new QWidget(this);
    m_bottomPanel->setObjectName(QStringLiteral("bottomPanel"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(4);
    layout->setMenuBar(m_toolBar);
    layout->addWidget(gridBox, 1);
    layout->addWidget(m_bottomPanel);
}

TfrmkyBase::~TfrmkyBase() = default;

void TfrmkyBase::applyConfig(const ListWindowConfig &config)
{
    const auto apply = [](QAction *action, const ListButton &button) {
        action->setText(button.caption);
        action->setVisible(button.visible);
        action->setEnabled(button.enabled);
    };
    apply(m_actAdd, config.add);
    apply(m_actModify, config.modify);
    apply(m_actDelete, config.remove);
    apply(m_actExport, config.exportList);
    apply(m_actPrint, config.print);
    apply(m_actReturn, config.back);
}

void TfrmkyBase::setEditing(ListEditing editing)
{
    // The double click is connected only when modify first becomes set, so repeated setEditing
    // calls never connect it twice; if modify is later cleared, onModify simply returns.
    const bool connectRows = !m_editing.modify && editing.modify;
    m_editing = std::move(editing);
    if (connectRows)
        connect(m_grid, &QTableView::doubleClicked, this, [this] { onModify(); });
}

void TfrmkyBase::onAdd()
{
    // A callback returning true means the list changed and is read again.
    if (m_editing.add && m_editing.add())
        openList();
}

void TfrmkyBase::onModify()
{
    if (!m_editing.modify || currentRow() < 0)
        return;
    if (m_editing.modify(currentValue(m_editing.keyField)))
        openList();
}

void TfrmkyBase::onDelete()
{
    if (!m_editing.remove || currentRow() < 0)
        return;
    if (m_editing.remove(currentValue(m_editing.keyField)))
        openList();
}

QAction *TfrmkyBase::addToolWidget(QWidget *widget)
{
    // Inserted before the separator, so a window's own controls stay to the left of the return
    // button.
    return m_toolBar->insertWidget(m_separator, widget);
}

void TfrmkyBase::setSortable(bool on)
{
    m_sortable = on;
    QHeaderView *titles = m_grid->horizontalHeader();
    titles->setSectionsClickable(on);
    titles->setSortIndicatorShown(on);
    // Switching sorting on or off also clears any marker; the -1 this reports is ignored by the
    // sort handler.
    titles->setSortIndicator(-1, Qt::AscendingOrder);
}

Prompter &TfrmkyBase::prompter() const
{
    return *m_prompter;
}

int TfrmkyBase::currentRow() const
{
    const QModelIndex idx = m_grid->currentIndex();
    return idx.isValid() ? idx.row() : -1;
}

QVariant TfrmkyBase::currentValue(const QString &field) const
{
    return m_model->value(currentRow(), field);
}

QRect TfrmkyBase::maximisedGeometry(const WorkArea &area, int screenWidth)
{
    // Example: work area left 200, top 80, height 700 on a 1920-wide screen gives QRect(200, 80,
    // 1720, 700).
    return QRect(area.left, area.top, screenWidth - area.left, area.height);
}

bool TfrmkyBase::reload()
{
    try {
        // On failure the columns are left unfitted, so a later successful reload still fits them.
        m_model->select();
    } catch (const DbError &e) {
        prompter().error(e.text());
        return false;
    }
    fitColumns();
    return true;
}

void TfrmkyBase::fitColumns()
{
    // Widths are fitted only once per window, so later reloads keep widths the operator changed. A
    // result with no columns does not count, and the next reload tries again.
    if (m_columnsFitted || m_model->columnCount() == 0)
        return;
    m_columnsFitted = true;
    const auto &cols = m_model->columns();
    // A width in characters counts a Chinese character as two, as a digit
    // is one.
    const int charW = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
        const ColumnSpec &spec = cols[static_cast<size_t>(c)];
        // Example: width 10 with a digit 7 pixels wide gives 82, unless the column title needs
        // more.
        if (spec.width > 0)
            m_grid->setColumnWidth(c,
                                   std::max(spec.width * charW + 12, m_grid->horizontalHeader()->sectionSizeHint(c)));
        else
            m_grid->resizeColumnToContents(c);
    }
    widenForFooter();
}

void TfrmkyBase::widenForFooter()
{
    // The sum under a column is as readable as its rows.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // Footer text plus 16 pixels; a column is only ever widened here, never narrowed.
        const int footerW = m_footer->fontMetrics().horizontalAdvance(m_model->footerText(c)) + 16;
        if (m_grid->columnWidth(c) < footerW)
            m_grid->setColumnWidth(c, footerW);
    }
}

void TfrmkyBase::openList()
{
    // A window that has not been given a statement stays empty.
    if (m_model->hasQuery())
        reload();
}

void TfrmkyBase::onExport()
{
    exportGrid();
}

void TfrmkyBase::onPrint()
{
    printPreview();
}

void TfrmkyBase::exportGrid()
{
    exportList(*m_model, m_ctx, prompter(), desktopFileOpener(), m_exportFileName);
}

void TfrmkyBase::printPreview()
{
    // The printout covers the whole list; the rows not read yet are streamed
    // from the database page by page, never held at once. Its last line is
    // the footer, which may still be being read.
    try {
        // The printed footer needs the final sums; failing to read them cancels the preview.
        m_model->waitForFooter();
    } catch (const DbError &e) {
        prompter().error(e.text());
        return;
    }
    // The printer lives on this stack frame and the lambda captures it by reference, which holds
    // because exec() below blocks until the preview closes.
    const GridPrinter printer(*m_model, m_printTitle);
    QPrinter device(QPrinter::HighResolution);
    device.setDocName(windowTitle());
    QPrintPreviewDialog preview(&device, this);
    preview.setWindowTitle(QStringLiteral("打印预览"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&printer](QPrinter *p) { printer.print(p); });
    // Without a window manager a maximised state is not honoured, so the
    // preview also gets most of the screen as its normal size.
    if (const QScreen *scr = screen()) {
        const QRect area = scr->availableGeometry();
        // Example: an available area of 1920x1040 gives a 1728x936 preview, centred in that area.
        preview.resize(area.width() * 9 / 10, area.height() * 9 / 10);
        preview.move(area.center() - preview.rect().center());
    }
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
    // The error shown is the one left by the last time print() ran for the preview.
    if (!printer.error().isEmpty())
        prompter().error(printer.error());
}

void TfrmkyBase::showEvent(QShowEvent *event)
{
    // Spontaneous show events, such as the window system re-showing the window, are ignored; only
    // the first programmatic show places the window and opens the list.
    if (!m_shownOnce && !event->spontaneous()) {
        m_shownOnce = true;
        if (!(windowState() & Qt::WindowMaximized) && !m_listMaximised) {
            if (QScreen *s = screen()) {
                // Activating the layout first settles the window's size, so the frame geometry
                // centred below is the one it opens with.
                if (layout())
                    layout()->activate(); // the size the window opens with
                QRect r = frameGeometry();
                r.moveCenter(s->availableGeometry().center());
                move(r.topLeft());
            }
        }
        openList();
    }
    QDialog::showEvent(event);
}

void TfrmkyBase::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // placeMaximised and restoreFromMaximised change the window state themselves; m_placing keeps
    // those changes from re-entering this logic.
    if (event->type() != QEvent::WindowStateChange || m_placing)
        return;
    // Without a known work area the ordinary maximise is left as it is.
    if (!(windowState() & Qt::WindowMaximized) || m_ctx.workArea.height <= 0)
        return;
    // Maximising keeps the main window's top panel and quick lookup group
    // in sight: the list fills the work area instead of the screen. A second
    // maximise request brings the window back to its normal place.
    if (m_listMaximised) {
        restoreFromMaximised();
        return;
    }
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    // The normal geometry is saved only when coming from a non-maximised state, so a second
    // maximise does not overwrite it with the work-area placement.
    if (!(change->oldState() & Qt::WindowMaximized))
        m_normalGeometry = normalGeometry().isValid() ? normalGeometry() : geometry();
    placeMaximised();
    // Placement is repeated once pending events have run, unless the window was restored in
    // between.
    QTimer::singleShot(0, this, [this] {
        if (m_listMaximised)
            placeMaximised();
    });
}

void TfrmkyBase::placeMaximised()
{
    m_placing = true;
    // The maximised flag is dropped so the window keeps the explicit geometry set below rather
    // than one chosen by the window system.
    setWindowState(windowState() & ~Qt::WindowMaximized);
    const int screenWidth = screen() ? screen()->geometry().width() : 0;
    const QRect outer = maximisedGeometry(m_ctx.workArea, screenWidth);
    // The frame counts towards the size, as the main window measured it.
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    // While hidden no frame size is deducted, as frame and client geometry are not yet set apart.
    const int extraW = isVisible() ? frame.width() - inner.width() : 0;
    const int extraH = isVisible() ? frame.height() - inner.height() : 0;
    move(outer.topLeft());
    // Example: a 1720x700 area with a frame adding 16 wide and 39 high gives a 1704x661 client
    // area.
    resize(outer.width() - extraW, outer.height() - extraH);
    m_listMaximised = true;
    m_placing = false;
}

void TfrmkyBase::restoreFromMaximised()
{
    m_placing = true;
    setWindowState(windowState() & ~Qt::WindowMaximized);
    m_listMaximised = false;
    // Without a saved geometry the window keeps whatever size it has after leaving the maximised
    // state.
    if (m_normalGeometry.isValid())
        setGeometry(m_normalGeometry);
    m_placing = false;
}

} // namespace hy
