/*
 * The carry-over dialog: a card block shows the loaded card's figures above a points box and a
 * remark, and "确定(&O)" hands them to points::carryOver, accepting the dialog on success. A card is
 * loaded by Enter in the number field or by the read button, which first requires a usable card.
 * Any edit of the number drops the loaded card, so booking gets the card shown or none. Enter
 * moves through number, points and remark, and Enter on the remark books. A refusal keeps the
 * dialog open and moves the focus to the field named in Outcome::focus.
 */
#include "carry_over_window.h"

#include "core/text_format.h"
#include "points/points_texts.h"
#include "points/ui/points_card_reading.h"
#include "widgets/button_row.h"
#include "widgets/card_block.h"
#include "widgets/enter_chain.h"
#include "widgets/message_box_prompter.h"
#include "widgets/number_box.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace hy {

Tfaddjfjz::Tfaddjfjz(AppContext &ctx, CardReader &reader, Mode, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_reader(reader)
{
    setObjectName(QStringLiteral("Tfaddjfjz"));
    setWindowTitle(QStringLiteral("积分结转"));
    setToolTip(QStringLiteral("将积分转为钱并直接存于会员卡内"));

    m_block = new CardBlock(ctx, this);
    m_cardNo = m_block->numberField();
    m_read = m_block->readButton();
    m_name = m_block->addFigure("fedtName");
    // The box takes anything from -100000000 to 100000000; whether the amount is acceptable is
    // decided by points::carryOver, not by the box.
    m_points = numberBox(m_block, -100000000.0, 100000000.0);
    m_points->setObjectName(QStringLiteral("fedtPoints"));
    m_balance = m_block->addFigure("fedtBalance");
    m_expiry = m_block->addFigure("fedtExpiry");
    m_cardRemark = m_block->addFigure("fedtCardRemark");
    m_type = m_block->addFigure("fedtType");
    m_state = m_block->addFigure("fedtState");
    m_available = m_block->addFigure("fedtAvailable");
    m_remark = new QLineEdit(m_block);
    m_remark->setObjectName(QStringLiteral("fedtRemark"));
    m_remark->setMaxLength(250);
    m_identity = m_block->addFigure("fedtIdentity");
    for (QLineEdit *e : {m_balance, m_available})
        e->setAlignment(Qt::AlignRight);

    QGridLayout *grid = m_block->grid();
    grid->setHorizontalSpacing(8);
    m_block->place(0, 0, QStringLiteral("会员卡号:"), m_cardNo);
    m_block->place(0, 1, QStringLiteral("会员姓名:"), m_name);
    m_block->place(1, 0, QStringLiteral("卡片类型:"), m_type);
    m_block->place(1, 1, QStringLiteral("卡片状态:"), m_state);
    m_block->place(2, 0, QStringLiteral("卡内余额:"), m_balance);
    m_block->place(2, 1, QStringLiteral("卡内积分:"), m_available);
    m_block->place(3, 0, QStringLiteral("到期时间:"), m_expiry);
    m_block->place(3, 1, QStringLiteral("身份证号："), m_identity);
    m_block->place(4, 0, QStringLiteral("备注信息:"), m_cardRemark, 3);
    m_block->place(5, 0, QStringLiteral("结转积分:"), m_points);
    m_block->place(6, 0, QStringLiteral("结转备注:"), m_remark, 3);
    grid->addWidget(m_read, 0, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto *buttons = new ButtonRow(this);
    m_ok = buttons->add(QStringLiteral("确定(&O)"), QStringLiteral("fbtnOk"));
    m_cancel = buttons->addClose(this, QStringLiteral("取消(&C)"));
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_block);
    outer->addSpacing(6);
    outer->addLayout(buttons);
    setMinimumWidth(620);

    // Until a card is loaded, the expiry field shows today's date by the application clock.
    m_expiry->setText(fmt::date(ctx.clock().today()));
    connect(m_block, &CardBlock::readPressed, this, &Tfaddjfjz::readCard);
    connect(m_ok, &QPushButton::clicked, this, &Tfaddjfjz::book);
    // A number typed after loading names another card, so the loaded one and its figures are
    // dropped.
    connect(m_block, &CardBlock::numberEdited, this, [this] { clearCard(); });

    m_chain = new EnterChain(this);
    m_chain->setFields({m_cardNo, m_points, m_remark});
    // Enter on the number loads the card and returns false; on success loadCard itself puts the
    // focus on the points box.
    m_chain->setHandler(m_cardNo, [this] {
        loadCard();
        return false;
    });
    // Enter on the remark, the last field of the chain, books the carry-over.
    m_chain->setOnLast([this] { book(); });
}

Tfaddjfjz::~Tfaddjfjz() = default;

Prompter &Tfaddjfjz::prompter()
{
    return *m_prompter;
}

void Tfaddjfjz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show puts the focus on the card number, so showing the dialog again does not
    // move a focus the user has set.
    if (m_shown)
        return;
    m_shown = true;
    m_cardNo->setFocus();
}

// Resets the loaded card and the figures filled from it; the expiry, the points box and the remark
// keep their contents.
void Tfaddjfjz::clearCard()
{
    m_card.reset();
    for (QLineEdit *e : {m_name, m_balance, m_cardRemark, m_type, m_state, m_available, m_identity})
        e->clear();
    // Removes whatever look CardBlock::showState gave the state field.
    m_state->setStyleSheet(QString());
}

void Tfaddjfjz::loadCard()
{
    // Clearing first means a refused number leaves no figures of the previous card on screen.
    clearCard();
    m_card = points::loadCarryOverCard(m_ctx, prompter(), m_cardNo->text());
    if (!m_card) {
        m_block->refuseNumber();
        return;
    }
    const points::CarryOverCard &c = *m_card;
    m_name->setText(c.name);
    m_balance->setText(fmt::fixed2(c.balance));
    // Only the first ten characters of the stored expiry are shown.
    m_expiry->setText(c.expiry.left(10));
    m_cardRemark->setText(c.remark);
    m_type->setText(c.typeName);
    // The third argument is true only when the stored state is the in-use text of
    // points::cardInUse().
    CardBlock::showState(m_state, c.state, c.state == points::cardInUse());
    m_available->setText(fmt::fixed2(c.points));
    m_identity->setText(c.identityNo);
    // All of the card's points are proposed as the amount and selected, so typing a number
    // replaces them; a card with 250 points shows 250.00 in "卡内积分" and 250 here.
    m_points->setValue(c.points);
    m_points->setFocus();
    m_points->selectAll();
}

void Tfaddjfjz::readCard()
{
    // Contact cards are read in the plain form; contactless cards use the options of a button
    // press.
    const CardReadResult read =
        readPointsCard(m_ctx, m_reader, prompter(), PointsCardRead::Plain, ContactlessReadOptions::onButton());
    // A stopped read leaves the window as it is; a read that gives no number leaves the typed
    // number, which is then checked.
    if (read.stopped())
        return;
    if (read.isRead())
        m_cardNo->setText(read.number);
    // A card read must be in use; a refused one is not kept in the window.
    if (!points::readCardUsable(m_ctx, prompter(), m_cardNo->text())) {
        clearCard();
        return;
    }
    loadCard();
}

void Tfaddjfjz::book()
{
    // Commits any text still being typed in the spin box so value() below returns what is shown;
    // the raw text is passed as well in pointsText.
    m_points->interpretText();
    points::CarryOverInput in;
    in.card = m_card;
    in.typedCardNo = m_cardNo->text();
    in.points = m_points->value();
    in.pointsText = m_points->text();
    in.remark = m_remark->text();
    const Outcome done = points::carryOver(m_ctx, prompter(), in);
    if (done) {
        // The dialog closes only after a booked carry-over.
        accept();
        return;
    }
    // Other refusal fields, and a refusal without one, leave the focus where it is.
    if (done.focus == points::fieldCardNo()) {
        m_cardNo->setFocus();
    } else if (done.focus == points::fieldPoints()) {
        // Asking for more than the card holds shows all of it again.
        if (m_card && in.points > m_card->points)
            m_points->setValue(m_card->points);
        m_points->setFocus();
        m_points->selectAll();
    }
}

void openCarryOver(AppContext &ctx, QWidget *parent)
{
    // The dialog is modal and lives on the stack, so it is destroyed when exec returns.
    Tfaddjfjz window(ctx, pointsCardReader(ctx), Tfaddjfjz::Mode::Recharge, parent);
    window.exec();
}

} // namespace hy
