/*
 * The points exchange window: a card block on top, and between the lists of goods the loaded
 * card's points can pay for and the card's exchanges of today, the buttons to exchange and to
 * undo. A card is loaded by Enter, by the read button after a usability check, or through the
 * verification dialog when an exchange is asked for with no card. Loading re-queries both lists;
 * clearing resets the figures to their defaults, empties the goods and points the right list at an
 * empty card number. Exchange and undo go to points::exchangeGoods and points::undoExchange, and
 * on success the shown points come from their pointsLeft.
 */
#include "points_exchange_window.h"

#include "core/app_context.h"
#include "core/db_error.h"
#include "core/query_table_model.h"
#include "core/text_format.h"
#include "points/points_texts.h"
#include "points/ui/points_card_reading.h"
#include "widgets/button_row.h"
#include "widgets/card_block.h"
#include "widgets/card_verify_dialog.h"
#include "widgets/fit_grid_columns.h"
#include "widgets/message_box_prompter.h"
#include "widgets/number_box.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace hy {

namespace {

// Sets up both lists the same way: read-only, one whole row selected, no word wrap, rows one text
// line plus 8 pixels high, and the last column stretched. Up to 200 rows are measured when columns
// are sized to their contents.
QTableView *makeGrid(QWidget *parent, QueryTableModel *model, const QString &name)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setResizeContentsPrecision(200);
    return grid;
}

// -1 when the grid has no current index.
int currentRow(QTableView *grid)
{
    const QModelIndex idx = grid->currentIndex();
    return idx.isValid() ? idx.row() : -1;
}

} // namespace

Tfrmxf_jfth::Tfrmxf_jfth(AppContext &ctx, CardReader &reader, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_reader(reader)
{
    setObjectName(QStringLiteral("Tfrmxf_jfth"));
    setWindowTitle(QStringLiteral("积分兑换"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    auto *cardBox = new QGroupBox(this);
    m_block = new CardBlock(ctx, cardBox);
    (new QVBoxLayout(cardBox))->addWidget(m_block);
    m_cardNo = m_block->numberField();
    m_read = m_block->readButton();
    m_balance = m_block->addFigure("fedtBalance");
    m_type = m_block->addFigure("fedtType");
    m_rebate = m_block->addFigure("fedtRebate");
    m_name = m_block->addFigure("fedtName");
    m_points = m_block->addFigure("fedtPoints");
    m_birthday = m_block->addFigure("fedtBirthday");
    // The quantity box takes -1000000 to 1000000 and starts at 1; points::exchangeGoods judges the
    // quantity.
    m_quantity = numberBox(m_block, -1000000.0, 1000000.0);
    m_quantity->setObjectName(QStringLiteral("fedtQuantity"));
    m_quantity->setValue(1);

    QGridLayout *form = m_block->grid();
    form->setHorizontalSpacing(8);
    m_block->place(0, 0, QStringLiteral("会员卡号:"), m_cardNo);
    form->addWidget(m_read, 0, 2);
    m_block->place(0, 2, QStringLiteral("卡内余额:"), m_balance);
    m_block->place(1, 0, QStringLiteral("卡类型:"), m_type);
    m_block->place(1, 1, QStringLiteral("卡折扣:"), m_rebate);
    m_block->place(1, 2, QStringLiteral("会员姓名:"), m_name);
    m_block->place(2, 0, QStringLiteral("当前积分:"), m_points);
    m_block->place(2, 1, QStringLiteral("会员生日:"), m_birthday);
    m_block->place(2, 2, QStringLiteral("兑换数量:"), m_quantity);
    for (int c : {1, 3, 5})
        form->setColumnStretch(c, 1);

    m_goods = new QueryTableModel(this);
    m_goods->setColumns(points::goodsColumns());
    m_exchanged = new QueryTableModel(this);
    m_exchanged->setColumns(points::todayColumns());
    auto *goodsBox = new QGroupBox(QStringLiteral("可兑换商品"), this);
    m_goodsGrid = makeGrid(goodsBox, m_goods, QStringLiteral("gridGoods"));
    (new QVBoxLayout(goodsBox))->addWidget(m_goodsGrid);
    auto *exchangedBox = new QGroupBox(QStringLiteral("已兑换商品"), this);
    m_exchangedGrid = makeGrid(exchangedBox, m_exchanged, QStringLiteral("gridExchanged"));
    (new QVBoxLayout(exchangedBox))->addWidget(m_exchangedGrid);

    auto *take = new QPushButton(QStringLiteral("兑换(&T)>"), this);
    take->setObjectName(QStringLiteral("fbtnExchange"));
    auto *giveBack = new QPushButton(QStringLiteral("<取消(&C)"), this);
    giveBack->setObjectName(QStringLiteral("fbtnUndo"));
    for (QPushButton *b : {take, giveBack})
        b->setAutoDefault(false);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(take);
    middle->addWidget(giveBack);
    middle->addStretch();
    auto *lists = new QHBoxLayout;
    lists->addWidget(goodsBox, 3);
    lists->addLayout(middle);
    lists->addWidget(exchangedBox, 3);
    auto *bottom = new ButtonRow(this);
    // The window has no cancel button; "确定(&O)" only closes it.
    QPushButton *ok = bottom->add(QStringLiteral("确定(&O)"));

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(cardBox);
    outer->addLayout(lists, 1);
    outer->addLayout(bottom);
    resize(1000, 560);

    // Here Enter in the number field loads the card directly; this window has no Enter chain.
    connect(m_cardNo, &QLineEdit::returnPressed, this, &Tfrmxf_jfth::loadCard);
    connect(m_block, &CardBlock::numberEdited, this, [this] { clearCard(); });
    connect(m_block, &CardBlock::readPressed, this, &Tfrmxf_jfth::readCard);
    connect(take, &QPushButton::clicked, this, &Tfrmxf_jfth::exchange);
    // A double-click on a goods row exchanges that row, as "兑换(&T)>" does.
    connect(m_goodsGrid, &QTableView::doubleClicked, this, [this] { exchange(); });
    connect(giveBack, &QPushButton::clicked, this, &Tfrmxf_jfth::undo);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // No card loaded: the member presents one in the verification dialog.
    m_verify = [this](QWidget *over) -> std::optional<QString> {
        const QString number = verifyCard(m_ctx, over);
        if (number.isEmpty())
            return std::nullopt;
        return number;
    };

    // The right list is opened for no card: it stays empty.
    m_exchanged->setQuery(ctx.db(), points::todayStatement(QString(), ctx.clock().today()));
    reloadExchanged();
}

Tfrmxf_jfth::~Tfrmxf_jfth() = default;

Prompter &Tfrmxf_jfth::prompter()
{
    return *m_prompter;
}

void Tfrmxf_jfth::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_block->focusFirst();
}

// The figures go back to the values of no card: balance 0.00, rebate 100 and points 0. The goods
// list is emptied and the right list re-queried for an empty card number.
void Tfrmxf_jfth::clearCard()
{
    m_card.reset();
    m_balance->setText(fmt::fixed2(0));
    m_rebate->setText(QStringLiteral("100"));
    m_points->setText(QStringLiteral("0"));
    for (QLineEdit *e : {m_type, m_name, m_birthday})
        e->clear();
    m_birthday->setStyleSheet(QString());
    m_goods->clear();
    m_exchanged->setQuery(m_ctx.db(), points::todayStatement(QString(), m_ctx.clock().today()));
    reloadExchanged();
}

// On refusal the window is left untouched and false is returned, so each caller decides what to
// clear.
bool Tfrmxf_jfth::loadNumber(const QString &number)
{
    auto card = points::loadExchangeCard(m_ctx, prompter(), number);
    if (!card)
        return false;
    m_card = card;
    // The field gets the number stored with the card, which replaces what was typed or read.
    m_cardNo->setText(card->cardNo);
    m_balance->setText(fmt::fixed2(card->balance));
    m_type->setText(card->typeName);
    m_rebate->setText(QString::number(card->rebate));
    m_name->setText(card->name);
    m_points->setText(QString::number(card->points));
    m_birthday->setText(card->birthday);
    // The birthday turns red when the loaded card marks it as soon.
    m_birthday->setStyleSheet(card->birthdaySoon ? QStringLiteral("color: red;") : QString());
    // The goods list keeps the points of loading until the next load.
    m_goods->setQuery(m_ctx.db(), points::goodsStatement(card->points));
    try {
        m_goods->select();
    } catch (const DbError &e) {
        prompter().error(e.text());
    }
    fitGridColumns(m_goodsGrid, m_goods);
    // The first goods row is made current, so an exchange right after loading takes that row.
    if (m_goods->hasRows())
        m_goodsGrid->setCurrentIndex(m_goods->index(0, 0));
    m_exchanged->setQuery(m_ctx.db(), points::todayStatement(card->cardNo, m_ctx.clock().today()));
    reloadExchanged();
    return true;
}

void Tfrmxf_jfth::loadCard()
{
    // A card that is not valid leaves the window as it was, but not loaded.
    const QString number = m_cardNo->text();
    // A refused number clears the card but keeps the typed number in the field.
    if (!loadNumber(number)) {
        clearCard();
        m_cardNo->setText(number);
    }
}

void Tfrmxf_jfth::readCard()
{
    const CardReadResult read =
        readPointsCard(m_ctx, m_reader, prompter(), PointsCardRead::Plain, ContactlessReadOptions::silent());
    if (read.stopped())
        return;
    if (read.isRead())
        m_cardNo->setText(read.number);
    // A card not usable for exchange clears the window but keeps its number in the field.
    if (!points::exchangeCardUsable(m_ctx, prompter(), m_cardNo->text())) {
        const QString number = m_cardNo->text();
        clearCard();
        m_cardNo->setText(number);
        return;
    }
    loadCard();
}

void Tfrmxf_jfth::chooseCardByVerification()
{
    if (!m_verify)
        return;
    // Asks again until a presented card is usable and loads; a refused card gets its message from
    // verifiedCardUsable or loadNumber and the dialog opens again. Presenting no card clears both
    // the card and the number.
    for (;;) {
        const std::optional<QString> number = m_verify(this);
        if (!number) {
            clearCard();
            m_cardNo->clear();
            return;
        }
        if (points::verifiedCardUsable(m_ctx, prompter(), *number) && loadNumber(*number))
            return;
    }
}

// After the query, the newest exchange (the first row) becomes current, so undo takes it unless
// another row is chosen.
void Tfrmxf_jfth::reloadExchanged()
{
    try {
        m_exchanged->select();
    } catch (const DbError &e) {
        prompter().error(e.text());
    }
    if (m_exchanged->hasRows())
        m_exchangedGrid->setCurrentIndex(m_exchanged->index(0, 0));
    fitGridColumns(m_exchangedGrid, m_exchanged);
}

void Tfrmxf_jfth::exchange()
{
    m_quantity->interpretText();
    points::ExchangeInput in;
    in.card = m_card;
    in.typedCardNo = m_cardNo->text();
    // With no current goods row, goodsId stays -1 and exchangeGoods judges the request.
    in.goodsListEmpty = !m_goods->hasRows();
    const int row = currentRow(m_goodsGrid);
    in.goodsId = row >= 0 ? m_goods->value(row, QStringLiteral("id")).toInt() : -1;
    in.quantity = m_quantity->value();
    // Written by exchangeGoods only on success; it then holds the card's whole points.
    qint64 left = 0;
    const Outcome done = points::exchangeGoods(m_ctx, prompter(), in, &left);
    if (done) {
        m_points->setText(QString::number(left));
        reloadExchanged();
        // The goods list keeps the points it was opened with; stock has changed.
        const int keep = currentRow(m_goodsGrid);
        try {
            m_goods->select();
        } catch (const DbError &e) {
            prompter().error(e.text());
        }
        // The row of the same index is made current again; a list that now has fewer rows keeps no
        // current row.
        if (keep >= 0 && keep < m_goods->rowCount())
            m_goodsGrid->setCurrentIndex(m_goods->index(keep, 0));
        return;
    }
    // An exchange refused for lack of a card opens the verification dialog; the exchange itself
    // must be asked for again after a card has loaded.
    if (done.focus == points::fieldVerifyCard())
        chooseCardByVerification();
    else if (done.focus == points::fieldQuantity())
        m_quantity->setFocus();
}

void Tfrmxf_jfth::undo()
{
    const int row = currentRow(m_exchangedGrid);
    // Nothing happens without a current row of the right list or when that list has no rows.
    if (row < 0 || !m_exchanged->hasRows())
        return;
    points::UndoInput in;
    in.card = m_card;
    in.typedCardNo = m_cardNo->text();
    in.exchangeId = m_exchanged->value(row, QStringLiteral("ID")).toInt();
    qint64 left = 0;
    const Outcome done = points::undoExchange(m_ctx, prompter(), in, &left);
    if (done) {
        m_points->setText(QString::number(left));
        // The newest exchange becomes current again, and the goods list is read once more with the
        // points of loading, not with `left`.
        reloadExchanged();
        try {
            m_goods->select();
        } catch (const DbError &e) {
            prompter().error(e.text());
        }
        return;
    }
    // Only a refusal on the card number moves the focus.
    if (done.focus == points::fieldCardNo())
        m_cardNo->setFocus();
}

void openPointsExchange(AppContext &ctx, QWidget *parent)
{
    // The window is modal and lives on the stack, so it is destroyed when exec returns.
    Tfrmxf_jfth window(ctx, pointsCardReader(ctx), parent);
    window.exec();
}

} // namespace hy
