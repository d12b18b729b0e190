/*
 * The points adjustment dialog: a card number, a signed number of points and a remark go to
 * points::adjustPoints, and the dialog is accepted after a booked adjustment. A card is loaded by
 * Enter in the number field, by the read button with the card key, or by a contactless poller that
 * starts on the first show and stops after its first read. Editing the number drops the loaded
 * card. Enter moves through number, points and remark, and Enter on the remark books.
 */
#include "points_adjustment_window.h"

#include "cards/contactless_card_poller.h"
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

Tfaddjf::Tfaddjf(AppContext &ctx, CardReader &reader, QWidget *parent) : QDialog(parent), m_ctx(ctx), m_reader(reader)
{
    setObjectName(QStringLiteral("Tfaddjf"));
    setWindowTitle(QStringLiteral("卡操作"));

    m_block = new CardBlock(ctx, this);
    m_cardNo = m_block->numberField();
    m_read = m_block->readButton();
    m_name = m_block->addFigure("fedtName");
    // Negative values are allowed, since an adjustment may take points away.
    m_points = numberBox(m_block, -100000000.0, 100000000.0);
    m_points->setObjectName(QStringLiteral("fedtPoints"));
    m_current = m_block->addFigure("fedtCurrentPoints");
    m_current->setAlignment(Qt::AlignRight);
    m_remark = new QLineEdit(m_block);
    m_remark->setObjectName(QStringLiteral("fedtRemark"));
    m_remark->setMaxLength(250);

    QGridLayout *grid = m_block->grid();
    grid->setHorizontalSpacing(8);
    m_block->place(0, 0, QStringLiteral("会员卡号:"), m_cardNo);
    m_block->place(1, 0, QStringLiteral("会员姓名:"), m_name);
    m_block->place(2, 0, QStringLiteral("增减积分:"), m_points);
    m_block->place(3, 0, QStringLiteral("卡内余分:"), m_current);
    m_block->place(4, 0, QStringLiteral("操作备注:"), m_remark);
    grid->addWidget(m_read, 0, 2);
    grid->setColumnStretch(1, 1);

    auto *buttons = new ButtonRow(this);
    m_ok = buttons->add(QStringLiteral("确定(&O)"), QStringLiteral("fbtnOk"));
    m_cancel = buttons->addClose(this, QStringLiteral("取消(&C)"));
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_block);
    outer->addSpacing(6);
    outer->addLayout(buttons);
    setMinimumWidth(420);

    connect(m_block, &CardBlock::readPressed, this, &Tfaddjf::readCard);
    connect(m_ok, &QPushButton::clicked, this, &Tfaddjf::book);
    // A number typed after loading names another card: the loaded one is dropped.
    connect(m_block, &CardBlock::numberEdited, this, [this] { clearCard(); });

    m_chain = new EnterChain(this);
    m_chain->setFields({m_cardNo, m_points, m_remark});
    m_chain->setHandler(m_cardNo, [this] {
        loadCard();
        return false;
    });
    m_chain->setOnLast([this] { book(); });

    // The poller reads for the configured card kind and stops after the first number it reads.
    m_poller = new ContactlessCardPoller(reader, ctx.cardKind, this);
    m_poller->setStopAfterFirstRead(true);
    // A number read by the poller replaces the typed one and is loaded at once.
    connect(m_poller, &ContactlessCardPoller::cardNumberRead, this, [this](const QString &number) {
        m_cardNo->setText(number);
        loadCard();
    });
}

Tfaddjf::~Tfaddjf() = default;

Prompter &Tfaddjf::prompter()
{
    return *m_prompter;
}

void Tfaddjf::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_block->focusFirst();
    // Polling begins only once the dialog is shown, and only on the first show.
    m_poller->start();
}

// Only the card and the figures taken from it are cleared; the typed points and the remark stay.
void Tfaddjf::clearCard()
{
    m_card.reset();
    m_name->clear();
    m_current->clear();
}

void Tfaddjf::loadCard()
{
    clearCard();
    m_card = points::loadAdjustmentCard(m_ctx, prompter(), m_cardNo->text());
    if (!m_card) {
        m_block->refuseNumber();
        return;
    }
    m_name->setText(m_card->name);
    // The card's points are shown with two decimals, e.g. 120 as 120.00.
    m_current->setText(fmt::fixed2(m_card->points));
    m_points->setFocus();
    m_points->selectAll();
}

void Tfaddjf::readCard()
{
    // Contact cards are read with the card key; contactless reads are silent.
    const CardReadResult read =
        readPointsCard(m_ctx, m_reader, prompter(), PointsCardRead::KeyVerifying, ContactlessReadOptions::silent());
    if (read.stopped())
        return;
    // A number that could not be read leaves the typed one, which is looked up.
    if (read.isRead())
        m_cardNo->setText(read.number);
    // No usability check comes first here; points::loadAdjustmentCard alone decides whether the
    // number is accepted.
    loadCard();
}

void Tfaddjf::book()
{
    // Commits any text still being typed so value() matches what is shown.
    m_points->interpretText();
    points::AdjustmentInput in;
    in.card = m_card;
    in.typedCardNo = m_cardNo->text();
    in.points = m_points->value();
    in.pointsText = m_points->text();
    in.remark = m_remark->text();
    const Outcome done = points::adjustPoints(m_ctx, prompter(), in);
    if (done) {
        accept();
        return;
    }
    // Only a refusal on the card number moves the focus; the others leave it where it is.
    if (done.focus == points::fieldCardNo())
        m_cardNo->setFocus();
}

void openPointsAdjustment(AppContext &ctx, QWidget *parent)
{
    Tfaddjf window(ctx, pointsCardReader(ctx), parent);
    window.exec();
}

} // namespace hy
