/*
 * Builds the stock-take list window, whose grid is edited in place through StockTakeGridModel and
 * CountDelegate. Each count or remark edit reaches writeBack, which saves it with
 * stocktake::saveCount and copies the saved values and the returned difference into the list's
 * model. Each action first commits any editor still open, so a count being typed is saved before
 * the list is queried again, exported or closed. Goods are added, modified and deleted through the
 * goods dialog and goods::remove.
 */
#include "stock_take_window.h"

#include "core/db_error.h"
#include "stock/goods_editor.h"
#include "stock/stock_take.h"
#include "stock/ui/goods_dialog.h"
#include "stock/ui/stock_take_grid_model.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace hy {

namespace {

QLabel *buddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

Tfrmxf_sppd::Tfrmxf_sppd(AppContext &ctx, QWidget *parent)
    : TfrmkyBase(ctx, parent, ListWindowConfig::editable(QStringLiteral("消费项目信息")))
{
    setObjectName(QStringLiteral("Tfrmxf_sppd"));
    setWindowTitle(QStringLiteral("库存盘点"));
    resize(1100, 640);

    actAdd()->setText(QStringLiteral("新增(&A)"));
    actModify()->setText(QStringLiteral("修改(&M)"));
    actDelete()->setText(QStringLiteral("删除(&D)"));
    actExport()->setText(QStringLiteral("导出(&O)"));
    actExport()->setVisible(true);
    actPrint()->setVisible(false);
    actReturn()->setText(QStringLiteral("返回(&R)"));

    // The default opener shows the modal goods dialog; onAdd passes -1 as the id.
    m_openDialog = [this](EditMode mode, int id) { return openGoodsDialog(context(), this, mode, id); };

    buildPanel();
    model()->setColumns(stocktake::columns());
    // The model starts on the empty statement, so the grid stays empty until counting starts or a
    // query runs.
    model()->setQuery(ctx.db(), stocktake::emptyStatement());
    setSortable(true);

    m_gridModel = new StockTakeGridModel(
        model(), [this](int row, const QString &field, const QVariant &value) { return writeBack(row, field, value); },
        this);
    grid()->setModel(m_gridModel);
    m_delegate = new CountDelegate(grid());
    grid()->setItemDelegate(m_delegate);
    // Pressing any key starts an edit, so a count can be typed straight over the current cell.
    grid()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
}

Tfrmxf_sppd::~Tfrmxf_sppd() = default;

void Tfrmxf_sppd::buildPanel()
{
    QWidget *panel = bottomPanel();
    m_fedtCode = new QLineEdit(panel);
    m_fedtCode->setObjectName(QStringLiteral("fedtCode"));
    m_fedtName = new QLineEdit(panel);
    m_fedtName->setObjectName(QStringLiteral("fedtName"));
    m_cbDifference = new QComboBox(panel);
    m_cbDifference->addItems(stocktake::differenceEntries());
    m_cbStatus = new QComboBox(panel);
    m_cbStatus->addItems(stocktake::statusEntries());
    auto button = [panel](const QString &caption, const QString &name) {
        auto *b = new QPushButton(caption, panel);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    m_fbtnQuery = button(QStringLiteral("查询(&F)"), QStringLiteral("fbtnQuery"));
    m_fbtnStart = button(QStringLiteral("开始盘点"), QStringLiteral("fbtnStart"));
    m_fbtnConfirm = button(QStringLiteral("确定盘点"), QStringLiteral("fbtnConfirm"));

    auto *layout = new QGridLayout(panel);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setHorizontalSpacing(8);
    layout->addWidget(buddyLabel(QStringLiteral("编号"), m_fedtCode, panel), 0, 0);
    layout->addWidget(m_fedtCode, 0, 1);
    layout->addWidget(buddyLabel(QStringLiteral("名称"), m_fedtName, panel), 0, 2);
    layout->addWidget(m_fedtName, 0, 3);
    layout->addWidget(buddyLabel(QStringLiteral("盈亏类型"), m_cbDifference, panel), 0, 4);
    layout->addWidget(m_cbDifference, 0, 5);
    layout->addWidget(buddyLabel(QStringLiteral("状态"), m_cbStatus, panel), 0, 6);
    layout->addWidget(m_cbStatus, 0, 7);
    layout->addWidget(m_fbtnQuery, 0, 8);
    // The stretch in column 9 pushes the start and confirm buttons to the right end.
    layout->setColumnStretch(9, 1);
    layout->addWidget(m_fbtnStart, 0, 10);
    layout->addWidget(m_fbtnConfirm, 0, 11);

    connect(m_fbtnQuery, &QPushButton::clicked, this, &Tfrmxf_sppd::query);
    connect(m_fedtCode, &QLineEdit::returnPressed, this, &Tfrmxf_sppd::query);
    connect(m_fedtName, &QLineEdit::returnPressed, this, &Tfrmxf_sppd::query);
    connect(m_fbtnStart, &QPushButton::clicked, this, &Tfrmxf_sppd::startCounting);
    connect(m_fbtnConfirm, &QPushButton::clicked, this, &Tfrmxf_sppd::confirmCounting);
}

bool Tfrmxf_sppd::writeBack(int row, const QString &field, const QVariant &value)
{
    const int id = model()->value(row, QStringLiteral("id")).toInt();
    // Both the count and the remark are saved on every edit; the one not being edited is taken
    // from the row as it stands.
    double counted = model()->value(row, stocktake::countField()).toDouble();
    QString remark = model()->value(row, stocktake::remarkField()).toString();
    if (field == stocktake::countField())
        counted = value.toDouble();
    else
        remark = value.toString();
    const stocktake::CountResult r = stocktake::saveCount(context(), prompter(), id, counted, remark);
    // A failed save returns false, so the view keeps the old value.
    if (!r.ok)
        return false;
    try {
        model()->setValue(row, stocktake::countField(), counted);
        model()->setValue(row, stocktake::differenceField(), r.difference);
        model()->setValue(row, stocktake::remarkField(), remark);
    } catch (const DbError &e) {
        prompter().error(e.text());
    }
    return true;
}

void Tfrmxf_sppd::commitOpenEdit()
{
    m_delegate->commitOpen();
}

void Tfrmxf_sppd::startCounting()
{
    // Any open editor is committed first, so a count being typed is saved before the list is
    // replaced.
    commitOpenEdit();
    if (!stocktake::startCounting(context(), prompter()))
        return;
    // Switches from the empty or filtered list to the counting statement.
    model()->setQuery(context().db(), stocktake::countingStatement());
    reload();
}

void Tfrmxf_sppd::query()
{
    commitOpenEdit();
    stocktake::Filter f;
    f.code = m_fedtCode->text();
    f.name = m_fedtName->text();
    // currentIndex is -1 on an empty combo box; clamping it to 0 takes the first entry, and the
    // entry's position is used as the filter value.
    f.difference = static_cast<stocktake::DifferenceFilter>(std::max(0, m_cbDifference->currentIndex()));
    f.status = static_cast<stocktake::StatusFilter>(std::max(0, m_cbStatus->currentIndex()));
    model()->setQuery(context().db(), stocktake::filteredStatement(f));
    reload();
}

void Tfrmxf_sppd::confirmCounting()
{
    commitOpenEdit();
    // Whether the list has rows is passed to stocktake::confirm, and the window closes only when
    // the confirm succeeds.
    if (stocktake::confirm(context(), prompter(), model()->hasRows()))
        close();
}

void Tfrmxf_sppd::onAdd()
{
    commitOpenEdit();
    if (m_openDialog(EditMode::Add, -1) == QDialog::Accepted)
        reload();
}

void Tfrmxf_sppd::onModify()
{
    commitOpenEdit();
    if (currentRow() < 0)
        return;
    if (m_openDialog(EditMode::Modify, currentValue(QStringLiteral("id")).toInt()) == QDialog::Accepted)
        reload();
}

void Tfrmxf_sppd::onDelete()
{
    commitOpenEdit();
    if (currentRow() < 0)
        return;
    // Deletes the current goods by id, passing its spmc value, and reads the list again on
    // success.
    if (goods::remove(context(), prompter(), currentValue(QStringLiteral("id")).toInt(),
                      currentValue(QStringLiteral("spmc")).toString())
            .ok)
        reload();
}

void Tfrmxf_sppd::onExport()
{
    commitOpenEdit();
    // Committed first so that the export includes a count still being typed.
    TfrmkyBase::onExport();
}

void Tfrmxf_sppd::closeEvent(QCloseEvent *event)
{
    // A count still being typed is saved before the window closes.
    commitOpenEdit();
    TfrmkyBase::closeEvent(event);
}

void openStockTake(AppContext &ctx, QWidget *parent)
{
    // Runs the window modally on the stack.
    Tfrmxf_sppd window(ctx, parent);
    window.exec();
}

} // namespace hy
