/*
 * Builds the card verification dialog with number and password fields, a read button shown only
 * for reader kinds, and OK and Cancel. A number that is read or polled is put into the number
 * field. OK checks the number and password, then either accepts with the trimmed number or clears
 * the field the check points at. The contactless poller starts in the constructor and stops in
 * done, so it runs while the dialog is open. verifyCard runs the dialog modally.
 */
#include "card_verify_dialog.h"

#include "cards/card_texts.h"
#include "cards/card_verification.h"
#include "cards/contactless_card_poller.h"
#include "devices/card_reader.h"
#include "enter_chain.h"
#include "message_box_prompter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hy {

TfrmVipKCheck::TfrmVipKCheck(const AppContext &ctx, QWidget *parent, Prompter *prompter) : QDialog(parent), m_ctx(ctx)
{
    // Set before the poller is created below, which is handed m_prompter.get().
    m_prompter.set(prompter);
    setObjectName(QStringLiteral("TfrmVipKCheck"));
    setWindowTitle(QStringLiteral("卡验证"));

    m_fedtCardNo = new QLineEdit(this);
    m_fedtCardNo->setObjectName(cardverify::fieldCardNumber());
    m_fedtCardNo->setMaxLength(30);
    m_fedtPassword = new QLineEdit(this);
    m_fedtPassword->setObjectName(cardverify::fieldPassword());
    m_fedtPassword->setEchoMode(QLineEdit::Password);
    m_fbtnRead = new QPushButton(QStringLiteral("读卡"), this);
    m_fbtnRead->setObjectName(QStringLiteral("fbtnRead"));
    m_fbtnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_fbtnOk->setObjectName(cardverify::fieldOk());
    m_fbtnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_fbtnCancel->setObjectName(QStringLiteral("fbtnCancel"));
    for (QPushButton *b : {m_fbtnRead, m_fbtnCancel})
        b->setAutoDefault(false);
    // Only OK stays auto-default, so a focused read or cancel button does not take Enter.
    m_fbtnOk->setAutoDefault(true);

    auto *grid = new QGridLayout;
    auto *cardLabel = new QLabel(QStringLiteral("会员卡号:"), this);
    cardLabel->setBuddy(m_fedtCardNo);
    auto *passwordLabel = new QLabel(QStringLiteral("会员密码:"), this);
    passwordLabel->setBuddy(m_fedtPassword);
    grid->addWidget(cardLabel, 0, 0, Qt::AlignRight);
    grid->addWidget(m_fedtCardNo, 0, 1);
    grid->addWidget(m_fbtnRead, 0, 2);
    grid->addWidget(passwordLabel, 1, 0, Qt::AlignRight);
    grid->addWidget(m_fedtPassword, 1, 1);
    grid->setColumnMinimumWidth(1, 200);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_fbtnOk);
    buttons->addWidget(m_fbtnCancel);
    auto *root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addSpacing(8);
    root->addLayout(buttons);

    // The read button is shown only for these two kinds; the first focus in showEvent depends on
    // this.
    const bool readerKind = m_ctx.cardKind == cardtext::kindIc4442() || m_ctx.cardKind == cardtext::kindMifare();
    m_fbtnRead->setVisible(readerKind);
    setTabOrder(m_fedtCardNo, m_fedtPassword);
    setTabOrder(m_fedtPassword, m_fbtnOk);
    setTabOrder(m_fbtnOk, m_fbtnCancel);

    // Enter in either field goes to "确定(&O)" without pressing it.
    for (QWidget *field : {m_fedtCardNo, m_fedtPassword}) {
        // Each field gets its own one-field chain, so Enter in either runs onLast at once instead
        // of moving from number to password.
        auto *chain = new EnterChain(this);
        chain->setFields({field});
        chain->setOnLast([this] { m_fbtnOk->setFocus(); });
    }
    connect(m_fbtnRead, &QPushButton::clicked, this, &TfrmVipKCheck::readCard);
    connect(m_fbtnOk, &QPushButton::clicked, this, &TfrmVipKCheck::confirm);
    connect(m_fbtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The poller watches the context's reader for this card kind, reports numbers through
    // cardNumberRead and is parented to the dialog.
    m_poller = new ContactlessCardPoller(m_ctx.reader(), m_ctx.cardKind, this);
    m_poller->setOptions(ContactlessReadOptions::verificationPoll(), m_prompter.get());
    connect(m_poller, &ContactlessCardPoller::cardNumberRead, this, &TfrmVipKCheck::cardPolled);
    m_poller->start();
}

TfrmVipKCheck::~TfrmVipKCheck() = default;

void TfrmVipKCheck::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show sets the focus, so showing the dialog again leaves the focus where the
    // operator left it.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        if (m_fbtnRead->isVisible())
            m_fbtnRead->setFocus();
        else
            m_fedtCardNo->setFocus();
    }
}

void TfrmVipKCheck::done(int result)
{
    // accept, reject and closing all end in done, so polling stops however the dialog ends.
    m_poller->stop();
    QDialog::done(result);
}

void TfrmVipKCheck::readCard()
{
    QString number = m_fedtCardNo->text();
    const Outcome out = readCardForVerification(m_ctx, *m_prompter, number);
    // The field is rewritten from number after the read, whatever the outcome.
    m_fedtCardNo->setText(number);
    // Focus moves to the password only when the read succeeded and the outcome names the password
    // field.
    if (out.ok && out.focus == cardverify::fieldPassword())
        m_fedtPassword->setFocus();
}

void TfrmVipKCheck::cardPolled(const QString &number)
{
    // A polled number goes straight to OK, and the password field is not focused.
    m_fedtCardNo->setText(number);
    m_fbtnOk->setFocus();
}

void TfrmVipKCheck::confirm()
{
    const CardCheckInput input{m_fedtCardNo->text(), m_fedtPassword->text()};
    const Outcome out = checkCardPassword(m_ctx, *m_prompter, input);
    if (out.ok) {
        // The stored number is trimmed, while the check got the raw text.
        m_cardNumber = input.cardNumber.trimmed();
        accept();
        return;
    }
    // On failure the field the outcome names is cleared and focused; any other name falls back to
    // the card number.
    if (out.focus == cardverify::fieldPassword()) {
        m_fedtPassword->clear();
        m_fedtPassword->setFocus();
    } else {
        m_fedtCardNo->clear();
        m_fedtCardNo->setFocus();
    }
}

QString verifyCard(const AppContext &ctx, QWidget *parent)
{
    TfrmVipKCheck dialog(ctx, parent);
    // Anything but Accepted, such as cancel or closing, gives an empty text.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.cardNumber();
}

} // namespace hy
