/*
 * Shows one receipt or return line for editing. The goods details are read-only, while price,
 * quantity and remark can be changed; the total follows price times quantity, and a grid lists the
 * goods' history. The constructor builds the widgets and fills the unit, colour, size and brand
 * boxes before loading the line, so the line's values can be picked in those boxes. save() builds
 * a movement::LineInput from the loaded line with the shown values laid over it. It sends that to
 * movement::saveLine and then either accepts or moves focus to the field the Outcome names.
 */
#include "movement_line_dialog.h"

#include "core/app_context.h"
#include "core/db_error.h"
#include "core/query_table_model.h"
#include "core/text_format.h"
#include "stock/goods_editor.h"
#include "stock/ui/pick_entry.h"
#include "widgets/button_row.h"
#include "widgets/captioned_grid.h"
#include "widgets/enter_chain.h"
#include "widgets/fit_grid_columns.h"
#include "widgets/message_box_prompter.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace hy {

namespace {

constexpr double kLargest = 1000000.0;

// Two decimals, a step of 0.5 and right alignment. The upper bound is always kLargest, and the
// caller chooses the lower bound.
QDoubleSpinBox *numberBox(QWidget *parent, double lowest)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setRange(lowest, kLargest);
    box->setDecimals(2);
    box->setSingleStep(0.5);
    box->setAlignment(Qt::AlignRight);
    box->setGroupSeparatorShown(false);
    return box;
}

} // namespace

MovementLineDialog::MovementLineDialog(AppContext &ctx, movement::Kind kind, movement::LineMode mode, int id,
                                       QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_kind(kind), m_mode(mode)
{
    setWindowTitle(kind == movement::Kind::Receipt ? QStringLiteral("商品进货") : QStringLiteral("商品退货"));
    buildUi();
    loadLists();
    loadLine(id);
    // Connecting after loadLine stops the loaded price and quantity from each recomputing the
    // total. The explicit call that follows then shows it once.
    connect(m_price, &QDoubleSpinBox::valueChanged, this, &MovementLineDialog::updateTotal);
    connect(m_quantity, &QDoubleSpinBox::valueChanged, this, &MovementLineDialog::updateTotal);
    updateTotal();
    // Focus starts on the price with its text selected, so typing replaces it.
    m_price->setFocus();
    m_price->selectAll();
}

void MovementLineDialog::buildUi()
{
    const bool receipt = m_kind == movement::Kind::Receipt;
    // Read-only boxes take focus only by click, so Tab passes over them.
    auto readOnly = [this](QLineEdit *e) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        return e;
    };
    m_name = readOnly(new QLineEdit(this));
    m_name->setObjectName(QStringLiteral("fedtName"));
    m_code = readOnly(new QLineEdit(this));
    m_code->setObjectName(QStringLiteral("fedtCode"));
    m_unit = new QComboBox(this);
    m_colour = new QComboBox(this);
    m_size = new QComboBox(this);
    m_brand = new QComboBox(this);
    // The goods' unit, colour, size and brand are shown here but cannot be changed.
    for (QComboBox *box : {m_unit, m_colour, m_size, m_brand})
        box->setEnabled(false);
    // The stock box accepts values down to -kLargest, so stock below zero is shown as stored.
    m_stock = numberBox(this, -kLargest);
    m_stock->setReadOnly(true);
    m_stock->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_stock->setFocusPolicy(Qt::ClickFocus);
    // For a new return line the stock box is disabled as well.
    if (!receipt && m_mode == movement::LineMode::NewLine)
        m_stock->setEnabled(false);
    m_goodsRemark = readOnly(new QLineEdit(this));
    m_price = numberBox(this, 0);
    m_price->setObjectName(QStringLiteral("fedtPrice"));
    // A return's quantity is zero or below; a receipt's zero or above.
    m_quantity = numberBox(this, receipt ? 0 : -kLargest);
    m_quantity->setObjectName(QStringLiteral("fedtQuantity"));
    m_total = readOnly(new QLineEdit(this));
    m_total->setAlignment(Qt::AlignRight);
    m_remark = new QLineEdit(this);
    m_remark->setMaxLength(50);
    m_remark->setObjectName(QStringLiteral("fedtRemark"));

    auto *goodsBox = new QGroupBox(this);
    auto *grid = new QGridLayout(goodsBox);
    grid->setHorizontalSpacing(10);
    CaptionedGrid captions(grid, goodsBox);
    const int row =
        captions.addPairs(0, {{QStringLiteral("产品名称"), m_name},
                              {QStringLiteral("产品编号"), m_code},
                              {QStringLiteral("产品单位"), m_unit},
                              {QStringLiteral("商品颜色"), m_colour},
                              {QStringLiteral("商品尺码"), m_size},
                              {QStringLiteral("商品品牌"), m_brand},
                              {QStringLiteral("库存数量"), m_stock},
                              {QStringLiteral("产品备注"), m_goodsRemark},
                              {receipt ? QStringLiteral("进货单价") : QStringLiteral("退货单价"), m_price},
                              {receipt ? QStringLiteral("进货数量") : QStringLiteral("退货数量"), m_quantity},
                              {receipt ? QStringLiteral("进货总价") : QStringLiteral("退货总价"), m_total},
                              {receipt ? QStringLiteral("进货备注") : QStringLiteral("退货备注"), m_remark}});
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    if (!receipt) {
        m_note = new QLabel(QStringLiteral("退货数量应为负数"), goodsBox);
        m_note->setStyleSheet(QStringLiteral("color: red;"));
        // The red note goes in column 3 of the row that addPairs returns.
        grid->addWidget(m_note, row, 3);
    }

    auto *historyBox = new QGroupBox(QStringLiteral("历史进货"), this);
    m_history = new QTableView(historyBox);
    m_history->setObjectName(QStringLiteral("gridHistory"));
    m_historyModel = new QueryTableModel(this);
    m_historyModel->setColumns(movement::historyColumns());
    m_history->setModel(m_historyModel);
    m_history->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_history->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_history->verticalHeader()->hide();
    m_history->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows get a fixed height equal to the font height plus 8 pixels.
    m_history->verticalHeader()->setDefaultSectionSize(m_history->fontMetrics().height() + 8);
    m_history->horizontalHeader()->setStretchLastSection(true);
    m_history->setFocusPolicy(Qt::ClickFocus);
    auto *historyLayout = new QVBoxLayout(historyBox);
    historyLayout->addWidget(m_history);

    auto *buttons = new ButtonRow(this);
    m_ok = buttons->add(QStringLiteral("确定(&O)"), QStringLiteral("fbtnOk"));
    m_cancel = buttons->addClose(this, QStringLiteral("取消(&C)"));
    connect(m_ok, &QPushButton::clicked, this, &MovementLineDialog::save);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(goodsBox);
    outer->addWidget(historyBox, 1);
    outer->addLayout(buttons);
    resize(640, 520);

    m_chain = new EnterChain(this);
    // Return runs through code, price, quantity and remark, and Return in the remark saves.
    m_chain->setFields({m_code, m_price, m_quantity, m_remark});
    m_chain->setOnLast([this] { save(); });
}

void MovementLineDialog::loadLists()
{
    MessageBoxPrompter prompter(this);
    // A database error leaves these boxes empty. loadLine then picks nothing, and input() reports
    // unitListEmpty.
    try {
        const GoodsPickLists lists = goods::loadPickLists(m_ctx.db());
        m_unit->addItems(lists.units);
        m_colour->addItems(lists.colours);
        m_size->addItems(lists.sizes);
        m_brand->addItems(lists.brands);
    } catch (const DbError &e) {
        prompter.error(e.text());
    }
}

void MovementLineDialog::loadLine(int id)
{
    MessageBoxPrompter prompter(this);
    std::optional<movement::Line> line;
    try {
        // A new line is loaded from the goods id, and an existing pending line from the line id.
        line = m_mode == movement::LineMode::NewLine ? movement::loadNewLine(m_ctx.db(), id)
                                                     : movement::loadPendingLine(m_ctx.db(), id);
    } catch (const DbError &e) {
        prompter.error(e.text());
    }
    if (!line) {
        // A goods or line that is gone leaves name and unit empty.
        m_line = {};
        // The id is kept in whichever field the mode meant, so saveLine still receives it. A new
        // line starts with quantity 1 and an existing one with 0, and the history grid stays
        // empty.
        m_line.lineId = m_mode == movement::LineMode::EditLine ? id : -1;
        m_line.goodsId = m_mode == movement::LineMode::NewLine ? id : -1;
        m_quantity->setValue(m_mode == movement::LineMode::NewLine ? 1 : 0);
        m_unit->setCurrentIndex(-1);
        return;
    }
    m_line = *line;
    m_name->setText(m_line.name);
    m_code->setText(m_line.code);
    choosePickEntry(m_unit, m_line.unit);
    choosePickEntry(m_colour, m_line.colour);
    choosePickEntry(m_size, m_line.size);
    choosePickEntry(m_brand, m_line.brand);
    m_stock->setValue(m_line.stock);
    m_goodsRemark->setText(m_line.goodsRemark);
    m_price->setValue(m_line.price);
    m_quantity->setValue(m_line.quantity);
    m_remark->setText(m_line.remark);
    // History is queried by the line's goods id. If select fails, the error is shown and the
    // columns are still fitted.
    m_historyModel->setQuery(m_ctx.db(), movement::historyStatement(m_line.goodsId));
    try {
        m_historyModel->select();
    } catch (const DbError &e) {
        prompter.error(e.text());
    }
    fitGridColumns(m_history, m_historyModel);
}

void MovementLineDialog::updateTotal()
{
    // Example: price 12.50 and quantity 3 give 37.5, which passes through money::round2 and
    // fmt::fixed2 before it is shown. A negative return quantity gives a negative total.
    m_total->setText(fmt::fixed2(money::round2(m_price->value() * m_quantity->value())));
}

movement::LineInput MovementLineDialog::input() const
{
    movement::LineInput in;
    in.kind = m_kind;
    in.mode = m_mode;
    // Starting from m_line carries fields the form does not show, such as the line and goods ids,
    // into the input.
    in.line = m_line;
    in.line.name = m_name->text();
    in.line.code = m_code->text();
    in.line.unit = m_unit->currentText();
    in.line.colour = m_colour->currentText();
    in.line.size = m_size->currentText();
    in.line.brand = m_brand->currentText();
    in.line.price = m_price->value();
    in.line.quantity = m_quantity->value();
    in.line.remark = m_remark->text();
    // Tells saveLine whether the unit box has no entries at all, not merely no choice.
    in.unitListEmpty = m_unit->count() == 0;
    return in;
}

// Field names other than name, code, unit and quantity leave the focus where it is.
void MovementLineDialog::focusField(const QString &field)
{
    if (field == movement::fieldName())
        m_name->setFocus();
    else if (field == movement::fieldCode())
        m_code->setFocus();
    else if (field == movement::fieldUnit())
        m_unit->setFocus();
    else if (field == movement::fieldQuantity())
        m_quantity->setFocus();
}

void MovementLineDialog::save()
{
    // A value being typed counts.
    m_price->interpretText();
    m_quantity->interpretText();
    MessageBoxPrompter prompter(this);
    // saveLine shows its own messages through the prompter, and the Outcome is tested here as a
    // bool.
    const Outcome done = movement::saveLine(m_ctx, prompter, input());
    if (done)
        accept();
    else
        focusField(done.focus);
}

int openMovementLineDialog(AppContext &ctx, QWidget *parent, movement::Kind kind, movement::LineMode mode, int id)
{
    // The kind picks which dialog type to build and is not passed on; mode, id and parent are.
    if (kind == movement::Kind::Receipt) {
        Tfrmxf_Addjh dialog(ctx, mode, id, parent);
        return dialog.exec();
    }
    Tfrmxf_Addth dialog(ctx, mode, id, parent);
    return dialog.exec();
}

} // namespace hy
