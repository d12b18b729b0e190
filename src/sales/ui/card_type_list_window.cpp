/*
 * Lists card types in a TfrmkyBase list window. Its add, modify and delete actions open
 * Tfrmxf_AddKLX or call cardtypes::remove, keyed by the CardType column. An extra toolbar action,
 * inserted before print, opens the per-item discounts of the selected type. refreshList() rebuilds
 * the columns from cardtypes::rebatenumSum before each reload, and openList() goes through it.
 */
#include "card_type_list_window.h"

#include "card_type_dialog.h"
#include "item_discount_window.h"

#include "core/db_error.h"
#include "sales/card_types.h"
#include "widgets/message_box_prompter.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableView>
#include <QToolBar>

namespace hy {

namespace {

ListWindowConfig listConfig()
{
    ListWindowConfig c = ListWindowConfig::editable(QStringLiteral("卡类型信息"));
    c.back.caption = QStringLiteral("返回");
    return c;
}

} // namespace

Tfrmxf_KLXGL::Tfrmxf_KLXGL(AppContext &ctx, QWidget *parent) : TfrmkyBase(ctx, parent, listConfig())
{
    setObjectName(QStringLiteral("Tfrmxf_KLXGL"));
    setWindowTitle(QStringLiteral("卡类型管理"));
    // Each callback returns whether a row changed. Add passes key -1 because no row exists yet.
    setEditing(
        {.keyField = QStringLiteral("CardType"),
         .add = [this] { return Tfrmxf_AddKLX::run(context(), EditMode::Add, -1, this); },
         .modify =
             [this](const QVariant &key) { return Tfrmxf_AddKLX::run(context(), EditMode::Modify, key.toInt(), this); },
         .remove = [this](const QVariant &key) { return cardtypes::remove(context(), prompter(), key.toInt()).ok; }});
    m_actDiscounts = new QAction(style()->standardIcon(QStyle::SP_FileDialogListView), QStringLiteral("优惠&S)"), this);
    m_actDiscounts->setObjectName(QStringLiteral("actDiscounts"));
    // Inserted before the print action so it appears just ahead of it on the toolbar.
    toolBar()->insertAction(actPrint(), m_actDiscounts);
    connect(m_actDiscounts, &QAction::triggered, this, &Tfrmxf_KLXGL::openDiscounts);

    auto *row = new QHBoxLayout(bottomPanel());
    row->setContentsMargins(8, 2, 8, 2);
    auto *hint = new QLabel(QStringLiteral("可以增加，修改，删除，导出打印卡类型信息   "
                                           "折扣可以按卡类型来处理，也可以折扣处设置，不同的产品可以使用不同的折扣"),
                            bottomPanel());
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setStyleSheet(QStringLiteral("color: #1f4e9c;"));
    hint->setWordWrap(true);
    row->addWidget(hint, 1);
    resize(1000, 600);

    model()->setColumns(cardtypes::listColumns(0));
    model()->setQuery(ctx.db(), cardtypes::listSql());
}

Tfrmxf_KLXGL::~Tfrmxf_KLXGL() = default;

void Tfrmxf_KLXGL::refreshList()
{
    // A failed sum leaves 0, so the columns are still built.
    double sum = 0;
    try {
        sum = cardtypes::rebatenumSum(context().db());
    } catch (const DbError &) {
        // reload() below reports the error.
    }
    model()->setColumns(cardtypes::listColumns(sum));
    reload();
}

void Tfrmxf_KLXGL::openList()
{
    refreshList();
}

int Tfrmxf_KLXGL::currentKey() const
{
    // Gives -1 when no row is current; openDiscounts then does nothing.
    return currentRow() < 0 ? -1 : currentValue(QStringLiteral("CardType")).toInt();
}

void Tfrmxf_KLXGL::openDiscounts()
{
    const int key = currentKey();
    if (key < 0)
        return;
    // The list shows no per-item prices, so it is not read again.
    Tfrmxt_setzk::run(context(), key, this);
}

void openCardTypeList(AppContext &ctx, QWidget *parent)
{
    // exec() is modal, so the call returns only when the window is closed.
    Tfrmxf_KLXGL window(ctx, parent);
    window.exec();
}

} // namespace hy
