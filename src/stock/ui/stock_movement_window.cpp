/*
 * Builds the receipt or return window: a search box, the goods grid, the pending-lines grid with a
 * footer, and the line buttons. A line is added by opening the line dialog in NewLine mode for a
 * goods id, and edited in EditLine mode for a pending line id. Each accepted dialog, delete or
 * confirm reads the affected grids again. The dialog opener and the prompter are held as members,
 * so tests can replace both the modal line dialog and the message boxes. Both models get their
 * statement before the first select, and the columns are fitted only after the data is loaded.
 */
#include "stock_movement_window.h"

#include "core/app_context.h"
#include "core/db_error.h"
#include "core/query_table_model.h"
#include "stock/ui/movement_line_dialog.h"
#include "widgets/fit_grid_columns.h"
#include "widgets/grid_footer.h"
#include "widgets/message_box_prompter.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace hy {

namespace {

QTableView *makeGrid(QWidget *parent, QueryTableModel *model, const QString &name)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAlternatingRowColors(true);
    grid->setWordWrap(false);
    QHeaderView *rows = grid->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Gives a fixed row height of the font height plus 8, for example 24 pixels for a 16-pixel
    // font.
    rows->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Sizing columns to their contents looks at up to 200 rows.
    grid->horizontalHeader()->setResizeContentsPrecision(200);
    return grid;
}

int currentRow(QTableView *grid)
{
    const QModelIndex idx = grid->currentIndex();
    // Returns -1 when the grid has no current cell, which the callers treat as no selection.
    return idx.isValid() ? idx.row() : -1;
}

} // namespace

StockMovementWindow::StockMovementWindow(AppContext &ctx, movement::Kind kind, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_kind(kind)
{
    setWindowTitle(kind == movement::Kind::Receipt ? QStringLiteral("商品进货") : QStringLiteral("商品退货"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // The default opener shows the modal line dialog of this window's kind; setDialogOpener
    // replaces it.
    m_openDialog = [this](movement::LineMode mode, int id) {
        return openMovementLineDialog(m_ctx, this, m_kind, mode, id);
    };
    buildUi();
    m_goods->setQuery(ctx.db(), movement::goodsStatement());
    m_pending->setQuery(ctx.db(), movement::pendingStatement(kind));
    reloadGoods();
    reloadPending();
    // Fitted after the first reload, so the widths follow the loaded rows.
    fitGridColumns(m_goodsGrid, m_goods);
    fitGridColumns(m_pendingGrid, m_pending);
    m_search->setFocus();
}

StockMovementWindow::~StockMovementWindow() = default;

Prompter &StockMovementWindow::prompter()
{
    // Returns whatever the WindowPrompter holds: its default for this window, or the prompter
    // given to setPrompter.
    return *m_prompter;
}

void StockMovementWindow::buildUi()
{
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("fedtSearch"));
    m_query = new QPushButton(QStringLiteral("查询(&F)"), this);
    m_query->setAutoDefault(false);
    auto *searchLabel = new QLabel(QStringLiteral("商品编号或名称:"), this);
    searchLabel->setBuddy(m_search);
    auto *top = new QHBoxLayout;
    top->addWidget(searchLabel);
    top->addWidget(m_search, 1);
    top->addWidget(m_query);
    top->addStretch(1);

    m_goods = new QueryTableModel(this);
    m_goods->setColumns(movement::goodsColumns(m_kind));
    m_pending = new QueryTableModel(this);
    m_pending->setColumns(movement::pendingColumns());

    auto *goodsBox = new QGroupBox(QStringLiteral("商品"), this);
    m_goodsGrid = makeGrid(goodsBox, m_goods, QStringLiteral("gridGoods"));
    auto *goodsLayout = new QVBoxLayout(goodsBox);
    goodsLayout->addWidget(m_goodsGrid);

    auto *pendingBox = new QGroupBox(
        m_kind == movement::Kind::Receipt ? QStringLiteral("进货商品") : QStringLiteral("退货商品"), this);
    m_pendingGrid = makeGrid(pendingBox, m_pending, QStringLiteral("gridPending"));
    // The footer sits under the pending grid with no spacing and works on the pending model.
    m_footer = new GridFooter(m_pendingGrid, m_pending, pendingBox);
    auto *pendingLayout = new QVBoxLayout(pendingBox);
    pendingLayout->setSpacing(0);
    pendingLayout->addWidget(m_pendingGrid, 1);
    pendingLayout->addWidget(m_footer);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(goodsBox);
    split->addWidget(pendingBox);
    // The goods side takes three fifths of any extra width and the pending side two fifths.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto button = [this](const QString &caption, const QString &name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *add = button(QStringLiteral("增加(&A)"), QStringLiteral("fbtnAdd"));
    QPushButton *modify = button(QStringLiteral("修改(&M)"), QStringLiteral("fbtnModify"));
    QPushButton *remove = button(QStringLiteral("删除(&D)"), QStringLiteral("fbtnDelete"));
    QPushButton *ok = button(QStringLiteral("确定(&O)"), QStringLiteral("fbtnOk"));
    QPushButton *cancel = button(QStringLiteral("取消(&C)"), QStringLiteral("fbtnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {add, modify, remove, ok, cancel})
        buttons->addWidget(b);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(split, 1);
    outer->addLayout(buttons);
    resize(1100, 620);

    connect(m_query, &QPushButton::clicked, this, &StockMovementWindow::search);
    connect(m_search, &QLineEdit::returnPressed, this, &StockMovementWindow::search);
    connect(add, &QPushButton::clicked, this, &StockMovementWindow::addLine);
    connect(modify, &QPushButton::clicked, this, &StockMovementWindow::modifyLine);
    connect(remove, &QPushButton::clicked, this, &StockMovementWindow::deleteLine);
    connect(ok, &QPushButton::clicked, this, &StockMovementWindow::confirmLines);
    connect(cancel, &QPushButton::clicked, this, &StockMovementWindow::cancelLines);
    connect(m_goodsGrid, &QTableView::doubleClicked, this,
            [this](const QModelIndex &idx) { openForGoods(idx.row(), true); });
    connect(m_pendingGrid, &QTableView::doubleClicked, this, [this] { modifyLine(); });
}

void StockMovementWindow::reloadGoods()
{
    try {
        m_goods->select();
    } catch (const DbError &e) {
        // A failed select is reported, and the current row is still set if the model has rows.
        prompter().error(e.text());
    }
    if (m_goods->hasRows())
        m_goodsGrid->setCurrentIndex(m_goods->index(0, 0));
}

void StockMovementWindow::reloadPending()
{
    try {
        m_pending->select();
    } catch (const DbError &e) {
        prompter().error(e.text());
    }
    if (m_pending->hasRows())
        m_pendingGrid->setCurrentIndex(m_pending->index(m_pending->rowCount() - 1, 0));
}

void StockMovementWindow::search()
{
    // Replaces the goods statement, so the grid stays filtered by this text until the next search.
    m_goods->setQuery(m_ctx.db(), movement::searchStatement(m_kind, m_search->text()));
    reloadGoods();
}

void StockMovementWindow::openForGoods(int row, bool clearSearch)
{
    if (row < 0 || !m_goods->hasRows())
        return;
    if (m_openDialog(movement::LineMode::NewLine, m_goods->value(row, QStringLiteral("id")).toInt()) ==
        QDialog::Accepted)
        reloadPending();
    // The search box is cleared and focused whether or not the dialog was accepted.
    if (clearSearch) {
        m_search->clear();
        m_search->setFocus();
    }
}

void StockMovementWindow::addLine()
{
    if (m_kind == movement::Kind::Return) {
        // Returns look the typed text up first and take the first goods found.
        search();
        // clearSearch is false, so the looked-up text stays in the box; when no goods are found,
        // nothing opens.
        openForGoods(0, false);
        return;
    }
    // Receipts use the current goods row, or -1 when there is none.
    openForGoods(currentRow(m_goodsGrid), true);
}

void StockMovementWindow::modifyLine()
{
    const int row = currentRow(m_pendingGrid);
    if (row < 0 || !m_pending->hasRows())
        return;
    // Edits the current pending line by its id; the pending grid is read again only when the
    // dialog is accepted.
    if (m_openDialog(movement::LineMode::EditLine, m_pending->value(row, QStringLiteral("id")).toInt()) ==
        QDialog::Accepted)
        reloadPending();
}

void StockMovementWindow::deleteLine()
{
    const int row = currentRow(m_pendingGrid);
    if (row < 0 || !m_pending->hasRows())
        return;
    // The pending list is read again only when movement::deleteLine reports success.
    if (movement::deleteLine(m_ctx, prompter(), m_pending->value(row, QStringLiteral("id")).toInt()))
        reloadPending();
}

void StockMovementWindow::confirmLines()
{
    if (movement::confirm(m_ctx, prompter(), m_kind)) {
        // Both lists are read again after a confirm, the pending one first.
        reloadPending();
        reloadGoods();
    }
}

void StockMovementWindow::cancelLines()
{
    movement::cancelPending(m_ctx, prompter(), m_kind);
    // The window closes whatever cancelPending does.
    close();
}

void openStockReceipts(AppContext &ctx, QWidget *parent)
{
    // Runs the window modally on the stack; the window is gone when exec returns.
    Tfrmxf_jh window(ctx, parent);
    window.exec();
}

void openSupplierReturns(AppContext &ctx, QWidget *parent)
{
    Tfrmxf_th window(ctx, parent);
    window.exec();
}

} // namespace hy
