#include "recharge_window.h"

#include "cards/card_number.h"
#include "cards/card_texts.h"
#include "cards/ui/money_fields.h"
#include "core/app_context.h"
#include "core/db_error.h"
#include "core/text_format.h"
#include "devices/card_reader.h"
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

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

QLineEdit *lineEdit(QWidget *parent, const char *name, bool editable)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(!editable);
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
        m_sms = loadSmsTemplate(m_ctx.db(), smstemplate::recharge());
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
    m_sendSms->setChecked(m_sms.send);
    m_smsText->setPlainText(m_sms.preview());
    m_expiry->setDateTime(m_ctx.now());
}

Tfaddmoeny::~Tfaddmoeny() = default;

void Tfaddmoeny::buildUi()
{
    m_cardNo = lineEdit(this, "fedtCardNo", true);
    m_cardNo->setMaxLength(30);
    m_name = lineEdit(this, "fedtName", false);
    m_type = lineEdit(this, "fedtCardType", false);
    m_state = lineEdit(this, "fedtState", false);
    m_balance = lineEdit(this, "fedtBalance", false);
    m_points = lineEdit(this, "fedtPoints", false);
    m_giftBalance = lineEdit(this, "fedtGiftBalance", false);
    for (QLineEdit *e : {m_balance, m_points, m_giftBalance})
        e->setAlignment(Qt::AlignRight);
    m_amount = moneyfields::amount(this, "fedtAmount", 100000000, 50);
    m_gift = moneyfields::amount(this, "fedtGift", 100000000, 50);
    m_expiry = new QDateTimeEdit(this);
    m_expiry->setObjectName(QStringLiteral("fdtpExpiry"));
    m_expiry->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_expiry->setCalendarPopup(true);
    m_expiry->setMaximumDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
    m_notes = lineEdit(this, "fedtNotes", true);
    m_description = lineEdit(this, "fedtDescription", true);
    m_mobile = lineEdit(this, "fedtMobile", true);
    m_mobile->setMaxLength(12);
    m_sendSms = new QCheckBox(u("充值成功后直接发送短信通知会员"), this);
    m_sendSms->setObjectName(QStringLiteral("fchkSendSms"));
    m_smsText = new QPlainTextEdit(this);
    m_smsText->setObjectName(QStringLiteral("fmemSmsText"));
    m_smsText->setTabChangesFocus(true);
    m_smsText->setFixedHeight(56);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);
    auto add = [&](int row, int column, const char *caption, QWidget *w, int span = 1) {
        auto *l = new QLabel(u(caption), this);
        l->setBuddy(w);
        grid->addWidget(l, row, column, Qt::AlignRight);
        grid->addWidget(w, row, column + 1, 1, span);
    };
    m_read = new QPushButton(u("读卡"), this);
    m_read->setObjectName(QStringLiteral("fbtnRead"));
    m_read->setAutoDefault(false);
    m_read->setVisible(usesCardReader(m_ctx.cardKind));
    auto *numberRow = new QHBoxLayout;
    numberRow->setContentsMargins(0, 0, 0, 0);
    numberRow->addWidget(m_cardNo, 1);
    numberRow->addWidget(m_read);
    auto *numberLabel = new QLabel(u("会员卡号:"), this);
    numberLabel->setBuddy(m_cardNo);
    grid->addWidget(numberLabel, 0, 0, Qt::AlignRight);
    grid->addLayout(numberRow, 0, 1, 1, 3);
    add(1, 0, "会员姓名:", m_name);
    add(1, 2, "卡片类型:", m_type);
    add(2, 0, "卡片状态:", m_state);
    add(2, 2, "卡内余额:", m_balance);
    add(3, 0, "卡内积分:", m_points);
    add(3, 2, "赠送余额:", m_giftBalance);
    add(4, 0, "充值金额:", m_amount);
    add(4, 2, "赠送金额:", m_gift);
    add(5, 0, "到期时间:", m_expiry);
    add(5, 2, "手机号码:", m_mobile);
    add(6, 0, "卡 备 注:", m_notes, 3);
    add(7, 0, "充值备注:", m_description, 3);
    grid->addWidget(m_sendSms, 8, 1, 1, 3);
    auto *smsLabel = new QLabel(u("短信内容:"), this);
    smsLabel->setBuddy(m_smsText);
    grid->addWidget(smsLabel, 9, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_smsText, 9, 1, 1, 3);
    grid->setColumnMinimumWidth(1, 150);
    grid->setColumnMinimumWidth(3, 150);

    m_ok = new QPushButton(u("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("fbtnOk"));
    m_cancel = new QPushButton(u("取消(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("fbtnCancel"));
    for (QPushButton *b : {m_ok, m_cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("lblSmsNotice"));
    m_notice->setStyleSheet(QStringLiteral("color: #1f4e9c;"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_notice);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addLayout(buttons);

    m_fields = {{recharge::fieldCardNo(), m_cardNo},
                {recharge::fieldNotes(), m_notes},
                {recharge::fieldSmsText(), m_smsText},
                {recharge::fieldAmount(), m_amount},
                {recharge::fieldGiftAmount(), m_gift}};

    connect(m_read, &QPushButton::clicked, this, &Tfaddmoeny::readCard);
    connect(m_ok, &QPushButton::clicked, this, &Tfaddmoeny::recharge);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cardNo, &QLineEdit::textEdited, this, [this] { forgetCard(); });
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
    if (m_read->isVisible())
        m_read->setFocus();
    else
        m_cardNo->setFocus();
}

void Tfaddmoeny::showCard(const RechargeCard &card)
{
    m_filling = true;
    m_card = card;
    m_name->setText(card.name);
    m_type->setText(card.typeName);
    m_state->setText(card.state);
    m_state->setStyleSheet(card.inUse() ? QString() : QStringLiteral("color: red;"));
    m_balance->setText(card.balanceText());
    m_points->setText(card.pointsText());
    m_giftBalance->setText(card.giftBalanceText());
    if (card.expiry.isValid())
        m_expiry->setDateTime(card.expiry);
    m_notes->setText(card.notes);
    m_mobile->setText(card.mobile);
    m_filling = false;
}

void Tfaddmoeny::forgetCard()
{
    if (!m_card)
        return;
    m_card.reset();
    for (QLineEdit *e : {m_name, m_type, m_state, m_balance, m_points, m_giftBalance, m_notes, m_mobile})
        e->clear();
    m_state->setStyleSheet(QString());
}

void Tfaddmoeny::lookUp()
{
    forgetCard();
    const std::optional<RechargeCard> card = recharge::lookupCard(m_ctx, *m_prompter, m_cardNo->text());
    if (!card) {
        m_cardNo->clear();
        m_cardNo->setFocus();
        return;
    }
    showCard(*card);
    m_amount->setFocus();
    m_amount->selectAll();
}

void Tfaddmoeny::readCard()
{
    CardReadResult read;
    if (m_ctx.cardKind == cardtext::kindMifare())
        read = readCardNumberContactless(m_reader, ContactlessReadOptions::onButton(), m_prompter.get());
    else if (m_ctx.cardKind == cardtext::kindIc4442())
        read = readCardNumber(m_reader, *m_prompter, CardKeyMessages::recharge());
    else
        return;
    if (read.stopped())
        return;
    if (read.isRead() && read.number != m_cardNo->text()) {
        m_cardNo->setText(read.number);
        forgetCard();
    }
    if (!m_cardNo->text().isEmpty())
        lookUp();
}

void Tfaddmoeny::rebuildSmsText()
{
    const double balance = m_card ? m_card->balance : 0;
    m_smsText->setPlainText(cardsms::rechargeText(m_sms, m_cardNo->text(), m_balance->text(), balance, m_amount->text(),
                                                  m_amount->value(), m_gift->text(), m_gift->value()));
}

RechargeInput Tfaddmoeny::input() const
{
    RechargeInput in;
    in.cardNo = m_cardNo->text();
    in.card = m_card;
    in.amount = m_amount->value();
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
    if (m_busy)
        return;
    m_busy = true;
    m_ok->setEnabled(false);
    RechargeInput in = input();
    in.notice = [this](const QString &text) { m_notice->setText(text); };
    const Outcome out = rechargeCard(m_ctx, *m_prompter, in);
    m_busy = false;
    m_ok->setEnabled(true);
    if (in.closeWindow) {
        accept();
        return;
    }
    if (QWidget *w = m_fields.value(out.focus))
        w->setFocus();
}

void Tfaddmoeny::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

void openRecharge(AppContext &ctx, QWidget *parent)
{
    Tfaddmoeny window(ctx, ctx.reader(), parent);
    window.exec();
}

} // namespace hy
