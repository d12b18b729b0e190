/*
 * Builds the add-or-modify form for one goods row and turns its contents into a GoodsRecord for
 * goods::add or goods::modify. The constructor runs buildUi, then loadLists to fill the pick boxes
 * and apply the add defaults, then loadGoods in Modify mode. That order matters because loadGoods
 * picks stored values in boxes that must already hold their entries. save() reads every widget
 * through record(), and a refusal names a field that focusField maps back to a widget. Return
 * walks the EnterChain field by field, checks the code when leaving the code box, and saves from
 * the last field.
 */
#include "goods_dialog.h"

#include "core/app_context.h"
#include "core/db_error.h"
#include "stock/goods_editor.h"
#include "stock/goods_values.h"
#include "stock/ui/pick_entry.h"
#include "widgets/button_row.h"
#include "widgets/captioned_grid.h"
#include "widgets/enter_chain.h"
#include "widgets/message_box_prompter.h"
#include "widgets/number_box.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace hy {

namespace {

// Upper bound for the price, quantity and points boxes.
constexpr double kLargest = 1000000.0;

// NoInsert keeps text typed into an editable box out of its item list. currentText() still returns
// that text, so record() saves a typed category as it stands.
QComboBox *pickBox(QWidget *parent, bool editable = false)
{
    auto *box = new QComboBox(parent);
    box->setEditable(editable);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(20);
    return box;
}

// An empty list leaves no entry chosen (index -1), so currentText() returns an empty string rather
// than an old value.
void fill(QComboBox *box, const QStringList &entries)
{
    box->clear();
    box->addItems(entries);
    box->setCurrentIndex(entries.isEmpty() ? -1 : 0);
}

} // namespace

Tfrmxf_AddXFXM::Tfrmxf_AddXFXM(AppContext &ctx, EditMode mode, int id, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_modify(mode == EditMode::Modify), m_id(id)
{
    setObjectName(QStringLiteral("Tfrmxf_AddXFXM"));
    buildUi();
    setWindowTitle(m_modify ? QStringLiteral("修改商品") : QStringLiteral("新增商品"));
    loadLists();
    if (m_modify)
        loadGoods();
    // The live rule is connected after loading so a loaded flag stays as stored.
    connect(m_quantity, &QDoubleSpinBox::valueChanged, this, [this](double qty) {
        if (goods::stockFlagForQuantity(qty) == goods::stockCounted())
            m_counted->setChecked(true);
        else
            m_notCounted->setChecked(true);
    });
    m_name->setFocus();
}

void Tfrmxf_AddXFXM::buildUi()
{
    m_name = new QLineEdit(this);
    m_name->setMaxLength(50);
    m_code = new QLineEdit(this);
    m_code->setMaxLength(50);
    m_category = pickBox(this, true);
    // Caps what can be typed into the category box's own line edit.
    m_category->lineEdit()->setMaxLength(100);
    m_unit = pickBox(this);
    m_colour = pickBox(this);
    m_size = pickBox(this);
    m_brand = pickBox(this);
    m_status = pickBox(this);
    // The status box holds the two fixed entries from goods and is not filled from the database.
    m_status->addItems({goods::onSale(), goods::offSale()});
    m_buyPrice = numberBox(this, 0, kLargest);
    m_sellPrice = numberBox(this, 0, kLargest);
    m_quantity = numberBox(this, 0, kLargest);
    m_points = numberBox(this, 0, kLargest);
    m_remark = new QLineEdit(this);
    m_remark->setMaxLength(50);

    auto *flagGroup = new QGroupBox(QStringLiteral("是否库存"), this);
    m_counted = new QRadioButton(goods::stockCounted(), flagGroup);
    m_notCounted = new QRadioButton(goods::stockNotCounted(), flagGroup);
    // The QButtonGroup keeps the two stock flag radio buttons mutually exclusive.
    auto *flags = new QButtonGroup(this);
    flags->addButton(m_counted);
    flags->addButton(m_notCounted);
    auto *flagRow = new QHBoxLayout(flagGroup);
    flagRow->addWidget(m_counted);
    flagRow->addWidget(m_notCounted);

    m_exchange = new QCheckBox(QStringLiteral("该商品充许积分兑换"), this);
    // Points can be edited only while exchange is ticked. This connection follows later toggles,
    // while loadLists and loadGoods set the starting state themselves.
    connect(m_exchange, &QCheckBox::toggled, m_points, &QWidget::setEnabled);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    CaptionedGrid captions(grid, this);
    // addPairs lays out the ten captioned pairs and returns the next free row. The quantity box
    // and the stock flag group share that row.
    int row = captions.addPairs(0, {{QStringLiteral("商品名称"), m_name},
                                    {QStringLiteral("商品编号"), m_code},
                                    {QStringLiteral("商品类别"), m_category},
                                    {QStringLiteral("单位"), m_unit},
                                    {QStringLiteral("颜色"), m_colour},
                                    {QStringLiteral("尺码"), m_size},
                                    {QStringLiteral("品牌"), m_brand},
                                    {QStringLiteral("状态"), m_status},
                                    {QStringLiteral("进货单价"), m_buyPrice},
                                    {QStringLiteral("预售单价"), m_sellPrice}});
    captions.add(row, 0, QStringLiteral("库存数量"), m_quantity);
    grid->addWidget(flagGroup, row, 2, 1, 2);
    ++row;
    grid->addWidget(m_exchange, row, 0, 1, 2);
    captions.add(row, 1, QStringLiteral("使用积分"), m_points);
    ++row;
    captions.add(row, 0, QStringLiteral("备注"), m_remark, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto *buttons = new ButtonRow(this);
    m_ok = buttons->add(QStringLiteral("确定(&O)"));
    m_cancel = buttons->addClose(this, QStringLiteral("退出(&C)"));
    connect(m_ok, &QPushButton::clicked, this, &Tfrmxf_AddXFXM::save);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addSpacing(6);
    outer->addLayout(buttons);
    setMinimumWidth(560);

    const QList<QWidget *> order{m_name,       m_code,     m_category, m_unit,      m_colour,   m_size,
                                 m_brand,      m_status,   m_buyPrice, m_sellPrice, m_quantity, m_counted,
                                 m_notCounted, m_exchange, m_points,   m_remark,    m_ok,       m_cancel};
    // Links each widget to the next one, so Tab runs from the name to the cancel button in this
    // list's order, including both radio buttons.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    m_chain = new EnterChain(this);
    // The Enter chain leaves out the radio buttons and the push buttons, and Return in the remark
    // box saves.
    m_chain->setFields({m_name, m_code, m_category, m_unit, m_colour, m_size, m_brand, m_status, m_buyPrice,
                        m_sellPrice, m_quantity, m_exchange, m_points, m_remark});
    // Return in the code box moves on only when codeEntered() returns true.
    m_chain->setHandler(m_code, [this] { return codeEntered(); });
    m_chain->setOnLast([this] { save(); });
}

void Tfrmxf_AddXFXM::loadLists()
{
    MessageBoxPrompter prompter(this);
    // On a database error the message is shown, and the boxes are still filled from whatever a
    // default GoodsPickLists holds.
    GoodsPickLists lists;
    try {
        lists = goods::loadPickLists(m_ctx.db());
    } catch (const DbError &e) {
        prompter.error(e.text());
    }
    fill(m_unit, lists.units);
    fill(m_category, lists.categories);
    fill(m_colour, lists.colours);
    fill(m_size, lists.sizes);
    fill(m_brand, lists.brands);

    // The add defaults are applied in both modes, and loadGoods overwrites them in Modify mode.
    // m_points is enabled directly here because setChecked emits no toggled signal when the box
    // already has that state.
    const GoodsRecord defaults = goods::addDefaults();
    m_notCounted->setChecked(defaults.stockFlag == goods::stockNotCounted());
    m_counted->setChecked(defaults.stockFlag == goods::stockCounted());
    choosePickEntry(m_status, defaults.status);
    m_exchange->setChecked(defaults.exchange);
    m_points->setValue(defaults.points);
    m_points->setEnabled(defaults.exchange);
}

void Tfrmxf_AddXFXM::loadGoods()
{
    m_quantity->setEnabled(false);
    std::optional<GoodsRecord> g;
    try {
        g = goods::load(m_ctx.db(), m_id);
    } catch (const DbError &e) {
        MessageBoxPrompter(this).error(e.text());
    }
    // With no row, whether from a missing id or a failed load, the name and unit are blanked and
    // the other boxes keep their list and default values.
    if (!g) {
        m_name->clear();
        m_unit->setCurrentIndex(-1);
        return;
    }
    m_name->setText(g->name);
    m_code->setText(g->code);
    choosePickEntry(m_unit, g->unit);
    choosePickEntry(m_colour, g->colour);
    choosePickEntry(m_size, g->size);
    choosePickEntry(m_brand, g->brand);
    choosePickEntry(m_category, g->category);
    m_buyPrice->setValue(g->buyPrice);
    m_sellPrice->setValue(g->sellPrice);
    // The stock is not edited here: the quantity as read is written back,
    // also when it went below zero through sales.
    m_loadedQuantity = g->quantity;
    // QDoubleSpinBox clamps setValue to its range, so the minimum is lowered first. A stored -3
    // sets the minimum to -3 and is shown as -3 rather than 0.
    m_quantity->setMinimum(std::min(0.0, g->quantity));
    m_quantity->setValue(g->quantity);
    m_counted->setChecked(g->stockFlag == goods::stockCounted());
    m_notCounted->setChecked(g->stockFlag != goods::stockCounted());
    m_exchange->setChecked(g->exchange);
    // Stored points are shown only when exchange is on; otherwise the box shows 0.
    m_points->setValue(g->exchange ? g->points : 0);
    m_points->setEnabled(g->exchange);
    choosePickEntry(m_status, g->status);
    m_remark->setText(g->remark);
}

GoodsRecord Tfrmxf_AddXFXM::record() const
{
    GoodsRecord g;
    g.id = m_id;
    g.name = m_name->text();
    g.code = m_code->text();
    g.category = m_category->currentText();
    g.unit = m_unit->currentText();
    g.colour = m_colour->currentText();
    g.size = m_size->currentText();
    g.brand = m_brand->currentText();
    g.buyPrice = m_buyPrice->value();
    g.sellPrice = m_sellPrice->value();
    // In Modify mode this is the quantity read by loadGoods, whatever the disabled box shows. In
    // Add mode it is the value in the box.
    g.quantity = m_modify ? m_loadedQuantity : m_quantity->value();
    g.stockFlag = m_counted->isChecked() ? goods::stockCounted() : goods::stockNotCounted();
    g.status = m_status->currentText();
    g.exchange = m_exchange->isChecked();
    g.points = m_points->value();
    g.remark = m_remark->text();
    return g;
}

void Tfrmxf_AddXFXM::save()
{
    MessageBoxPrompter prompter(this);
    const GoodsRecord g = record();
    // add and modify show their own messages through the prompter. The dialog is accepted only
    // when the Outcome is ok.
    const Outcome out = m_modify ? goods::modify(m_ctx, prompter, m_id, g) : goods::add(m_ctx, prompter, g);
    if (out.ok) {
        accept();
        return;
    }
    focusField(out.focus);
}

// Maps a refusal's field name to its widget. Names other than name, code, category, brand and unit
// leave the focus alone.
void Tfrmxf_AddXFXM::focusField(const QString &field)
{
    QWidget *w = nullptr;
    if (field == goods::fieldName())
        w = m_name;
    else if (field == goods::fieldCode())
        w = m_code;
    else if (field == goods::fieldCategory())
        w = m_category;
    else if (field == goods::fieldBrand())
        w = m_brand;
    else if (field == goods::fieldUnit())
        w = m_unit;
    if (w)
        w->setFocus(Qt::OtherFocusReason);
}

// Each Return in the code box checks the typed code against the database through
// goods::warnIfCodeTaken.
bool Tfrmxf_AddXFXM::codeEntered()
{
    MessageBoxPrompter prompter(this);
    // A code already taken keeps the focus in the code box.
    return !goods::warnIfCodeTaken(m_ctx.db(), prompter, m_code->text());
}

// The dialog lives on the stack, and the value returned is exec()'s result.
int openGoodsDialog(AppContext &ctx, QWidget *parent, EditMode mode, int id)
{
    Tfrmxf_AddXFXM dialog(ctx, mode, id, parent);
    return dialog.exec();
}

} // namespace hy
