/*
 * Builds and drives "卡充值操作". The constructor lays out a CardBlock holding the card's figures and
 * the recharge entries, then loads the recharge SMS template, which sets the checkbox and the
 * first SMS text. lookUp() and readCard() show a card through showCard and keep it in m_card, and
 * editing the number drops it through forgetCard. Each change of the amount or the gift rebuilds
 * the SMS text. recharge() hands input() to rechargeCard under SingleRun, then either closes or
 * focuses the field named by the outcome.
 */
#include "recharge_window.h"

#include "cards/card_number.h"
#include "cards/card_texts.h"
#include "cards/ui/money_fields.h"
#include "core/app_context.h"
#include "core/db_error.h"
#include "core/text_format.h"
#include "devices/card_reader.h"
#include "widgets/button_row.h"
#include "widgets/card_block.h"
#include "widgets/enter_chain.h"
#include "widgets/message_box_prompter.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hy {

namespace {

// Turns UTF-8 literals into QString; the Chinese captions of this file go through it.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

Tfaddmoeny::Tfaddmoeny(AppContext &ctx, CardReader &reader, QWidget *parent, Prompter *prompter)
    : QDialog(parent), m_ctx(ctx), m_reader(reader)
{
    m_prompter.set(prompter);
    setObjectName(QStringLiteral("Tfaddmoeny"));
    setWindowTitle(u("卡充值操作"));
    buildUi();
    try {
        // When loading the template throws, the error is shown, the window still opens, and m_sms
        // keeps its default value for the checkbox and the text below.
        m_sms = loadSmsTemplate(m_ctx.db(), smstemplate::recharge());
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
    m_sendSms->setChecked(m_sms.send);
    m_smsText->setPlainText(m_sms.preview());
    // The expiry starts at the context's now; each lookup sets it again in showCard.
    m_expiry->setDateTime(m_ctx.now());
}

Tfaddmoeny::~Tfaddmoeny() = default;

void Tfaddmoeny::buildUi()
{
    // The figures take the focus as the other fields do: Enter in one of
    // them goes on to the amount.
    m_block = new CardBlock(m_ctx, this);
    m_cardNo = m_block->numberField();
    m_read = m_block->readButton();
    m_name = m_block->addFigure("fedtName", Qt::StrongFocus);
    m_type = m_block->addFigure("fedtCardType", Qt::StrongFocus);
    m_state = m_block->addFigure("fedtState", Qt::StrongFocus);
    m_balance = m_block->addFigure("fedtBalance", Qt::StrongFocus);
    m_points = m_block->addFigure("fedtPoints", Qt::StrongFocus);
    m_giftBalance = m_block->addFigure("fedtGiftBalance", Qt::StrongFocus);
    for (QLineEdit *e : {m_balance, m_points, m_giftBalance})
        e->setAlignment(Qt::AlignRight);
    m_amount = moneyfields::amount(m_block, "fedtAmount", 100000000, 50);
    m_gift = moneyfields::amount(m_block, "fedtGift", 100000000, 50);
    m_expiry = new QDateTimeEdit(m_block);
    m_expiry->setObjectName(QStringLiteral("fdtpExpiry"));
    m_expiry->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_expiry->setCalendarPopup(true);
    m_expiry->setMaximumDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
    m_notes = lineEdit(m_block, "fedtNotes");
    m_description = lineEdit(m_block, "fedtDescription");
    m_mobile = lineEdit(m_block, "fedtMobile");
    m_mobile->setMaxLength(12);
    m_sendSms = new QCheckBox(u("充值成功后直接发送短信通知会员"), m_block);
    m_sendSms->setObjectName(QStringLiteral("fchkSendSms"));
    m_smsText = new QPlainTextEdit(m_block);
    m_smsText->setObjectName(QStringLiteral("fmemSmsText"));
    // Tab leaves the SMS text instead of typing a tab into it, so the box stays in the Tab order.
    m_smsText->setTabChangesFocus(true);
    m_smsText->setFixedHeight(56);

    QGridLayout *grid = m_block->grid();
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);
    auto *numberRow = new QHBoxLayout;
    numberRow->setContentsMargins(0, 0, 0, 0);
    numberRow->addWidget(m_cardNo, 1);
    numberRow->addWidget(m_read);
    auto *numberLabel = new QLabel(u("会员卡号:"), m_block);
    numberLabel->setBuddy(m_cardNo);
    grid->addWidget(numberLabel, 0, 0, Qt::AlignRight);
    // The number row spans grid columns 1 to 3, so the read button sits beside the number across
    // both figure columns.
    grid->addLayout(numberRow, 0, 1, 1, 3);
    m_block->place(1, 0, u("会员姓名:"), m_name);
    m_block->place(1, 1, u("卡片类型:"), m_type);
    m_block->place(2, 0, u("卡片状态:"), m_state);
    m_block->place(2, 1, u("卡内余额:"), m_balance);
    m_block->place(3, 0, u("卡内积分:"), m_points);
    m_block->place(3, 1, u("赠送余额:"), m_giftBalance);
    m_block->place(4, 0, u("充值金额:"), m_amount);
    m_block->place(4, 1, u("赠送金额:"), m_gift);
    m_block->place(5, 0, u("到期时间:"), m_expiry);
    m_block->place(5, 1, u("手机号码:"), m_mobile);
    m_block->place(6, 0, u("卡 备 注:"), m_notes, 3);
    m_block->place(7, 0, u("充值备注:"), m_description, 3);
    grid->addWidget(m_sendSms, 8, 1, 1, 3);
    auto *smsLabel = new QLabel(u("短信内容:"), m_block);
    smsLabel->setBuddy(m_smsText);
    grid->addWidget(smsLabel, 9, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_smsText, 9, 1, 1, 3);
    grid->setColumnMinimumWidth(1, 150);
    grid->setColumnMinimumWidth(3, 150);

    auto *buttons = new ButtonRow(this);
    m_ok = buttons->add(u("确定(&O)"), QStringLiteral("fbtnOk"));
    m_cancel = buttons->addClose(this, u("取消(&C)"), QStringLiteral("fbtnCancel"));
    m_once.setButton(m_ok);
    m_notice = moneyfields::smsNotice(this);
    buttons->addLeading(m_notice);
    auto *root = new QVBoxLayout(this);
    root->addWidget(m_block);
    root->addLayout(buttons);

    // Maps the field names an Outcome can give as focus to their widgets. recharge() and field()
    // look them up here, and a name that is not listed gives nullptr.
    m_fields = {{recharge::fieldCardNo(), m_cardNo},
                {recharge::fieldNotes(), m_notes},
                {recharge::fieldSmsText(), m_smsText},
                {recharge::fieldAmount(), m_amount},
                {recharge::fieldGiftAmount(), m_gift}};

    connect(m_block, &CardBlock::readPressed, this, &Tfaddmoeny::readCard);
    connect(m_ok, &QPushButton::clicked, this, &Tfaddmoeny::recharge);
    // Any edit of the number drops the held card and its figures, so input() never pairs a number
    // with another card's data.
    connect(m_block, &CardBlock::numberEdited, this, [this] { forgetCard(); });
    // Each value change of either box rewrites the whole SMS text from the template, replacing any
    // hand edits in the box.
    connect(m_amount, &QDoubleSpinBox::valueChanged, this, &Tfaddmoeny::rebuildSmsText);
    connect(m_gift, &QDoubleSpinBox::valueChanged, this, &Tfaddmoeny::rebuildSmsText);

    // Enter in the card number, state or mobile looks the card up; in a
    // shown figure it goes to the amount; from there on through the entries,
    // and in the description it recharges.
    auto *chain = new EnterChain(this);
    chain->setFields({m_cardNo, m_state, m_mobile, m_name, m_type, m_balance, m_points, m_giftBalance, m_amount, m_gift,
                      m_notes, m_description});
    for (QWidget *w : {m_cardNo, m_state, m_mobile})
        chain->setHandler(w, [this] {
            lookUp();
            return false;
        });
    for (QWidget *w : {m_name, m_type, m_balance, m_points, m_giftBalance})
        chain->setHandler(w, [this] {
            m_amount->setFocus();
            return false;
        });
    chain->setOnLast([this] { recharge(); });
}

void Tfaddmoeny::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // This runs on every show, not only the first, and puts the focus on the block's first field.
    m_block->focusFirst();
}

void Tfaddmoeny::showCard(const RechargeCard &card)
{
    m_filling = true;
    m_card = card;
    m_name->setText(card.name);
    m_type->setText(card.typeName);
    // showState also gets the in-use flag; forgetCard later clears both the text and the style
    // sheet of m_state.
    CardBlock::showState(m_state, card.state, card.inUse());
    m_balance->setText(card.balanceText());
    m_points->setText(card.pointsText());
    m_giftBalance->setText(card.giftBalanceText());
    // Each lookup sets the date: a card without one shows today, as the
    // window opened, never the date of the card looked up before.
    m_expiry->setDateTime(card.expiry.isValid() ? card.expiry : m_ctx.now());
    m_notes->setText(card.notes);
    m_mobile->setText(card.mobile);
    m_filling = false;
}

void Tfaddmoeny::forgetCard()
{
    // With no card held this returns at once, so notes and a mobile number typed before any lookup
    // stay as they are.
    if (!m_card)
        return;
    m_card.reset();
    // Only the card's own figures are cleared; the expiry, the amounts, the description and the
    // SMS text keep their values.
    for (QLineEdit *e : {m_name, m_type, m_state, m_balance, m_points, m_giftBalance, m_notes, m_mobile})
        e->clear();
    m_state->setStyleSheet(QString());
}

void Tfaddmoeny::lookUp()
{
    // Forgetting first means a failed lookup leaves no figures from the card shown before.
    forgetCard();
    const std::optional<RechargeCard> card = recharge::lookupCard(m_ctx, *m_prompter, m_cardNo->text());
    if (!card) {
        // A failed lookup leaves m_card empty and hands the number back to the block to refuse.
        m_block->refuseNumber();
        return;
    }
    showCard(*card);
    m_amount->setFocus();
    // Selecting the amount lets the operator type a new figure straight over the old one.
    m_amount->selectAll();
}

void Tfaddmoeny::readCard()
{
    CardReadResult read;
    // Only the M1卡 and IC4442 kinds are read; for any other kind the button does nothing.
    if (m_ctx.cardKind == cardtext::kindMifare())
        read = readCardNumberContactless(m_reader, ContactlessReadOptions::onButton(), m_prompter.get());
    else if (m_ctx.cardKind == cardtext::kindIc4442())
        read = readCardNumber(m_reader, *m_prompter, CardKeyMessages::recharge());
    else
        return;
    if (read.stopped())
        return;
    // A different number replaces the typed one and drops the held card. A read of the same number
    // keeps the field unchanged, but the lookup below still runs.
    if (read.isRead() && read.number != m_cardNo->text()) {
        m_cardNo->setText(read.number);
        forgetCard();
    }
    // The lookup runs whenever the field holds text, including after a failed read: a typed "123"
    // with a failed read still looks up "123".
    if (!m_cardNo->text().isEmpty())
        lookUp();
}

void Tfaddmoeny::rebuildSmsText()
{
    // With no card the balance passed is 0 and the merged-gift flag is false, and the balance text
    // comes from the field that forgetCard empties.
    const double balance = m_card ? m_card->balance : 0;
    m_smsText->setPlainText(cardsms::rechargeText(m_sms, m_cardNo->text(), m_balance->text(), balance, m_amount->text(),
                                                  m_amount->value(), m_gift->text(), m_gift->value(),
                                                  m_card && m_card->giftMerged));
}

RechargeInput Tfaddmoeny::input() const
{
    RechargeInput in;
    in.cardNo = m_cardNo->text();
    in.card = m_card;
    in.amount = m_amount->value();
    // Each amount goes along both as a value and as the box text shown to the operator.
    in.amountText = m_amount->text();
    in.giftAmount = m_gift->value();
    in.giftAmountText = m_gift->text();
    in.expiry = m_expiry->dateTime();
    in.notes = m_notes->text();
    in.description = m_description->text();
    in.mobile = m_mobile->text();
    in.sendSms = m_sendSms->isChecked();
    in.smsText = m_smsText->toPlainText();
    return in;
}

void Tfaddmoeny::recharge()
{
    RechargeInput in = input();
    // The callback lets rechargeCard write into the notice label while the operation runs.
    in.notice = [this](const QString &text) { m_notice->setText(text); };
    Outcome out;
    // When m_once.run returns false the press ends here, and out is never looked at.
    if (!m_once.run([&] { out = rechargeCard(m_ctx, *m_prompter, in); }))
        return;
    // The window closes when in.closeWindow is set after the run; otherwise the focus goes to the
    // field named by out.focus, if there is one.
    if (in.closeWindow) {
        accept();
        return;
    }
    if (QWidget *w = m_fields.value(out.focus))
        w->setFocus();
}

void Tfaddmoeny::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter are swallowed before QDialog can press a default button, so only the
    // EnterChain handlers act on Enter.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

void openRecharge(AppContext &ctx, QWidget *parent)
{
    // The window reads cards through the context's own reader.
    Tfaddmoeny window(ctx, ctx.reader(), parent);
    window.exec();
}

} // namespace hy
