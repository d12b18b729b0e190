/*
 * Shared dialog for entering the card key, plus two subclasses that differ only in card kind,
 * title and caption. openCardKeyWindow picks the subclass from ctx.cardKind and opens nothing for
 * any other kind. Confirming saves the key through saveCardKey. Only when that succeeds does the
 * key become the one in use and the dialog close. On failure, the field is refocused with its text
 * selected for retyping.
 */
#include "card_key_window.h"

#include "cards/card_key.h"
#include "cards/card_texts.h"
#include "devices/card_reader.h"
#include "widgets/message_box_prompter.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hy {

CardKeyDialog::CardKeyDialog(AppContext &ctx, QString cardKind, const QString &title, const QString &label,
                             QWidget *parent, Prompter *prompter)
    : QDialog(parent), m_ctx(ctx), m_cardKind(std::move(cardKind))
{
    m_prompter.set(prompter);
    setWindowTitle(title);

    m_key = new QLineEdit(this);
    m_key->setObjectName(QStringLiteral("fedtKey"));
    m_key->setEchoMode(QLineEdit::Password);
    // The field starts with the key in use, so confirming without edits saves that same key again.
    m_key->setText(cardKeyInUse(ctx));
    m_key->setMinimumWidth(200);
    auto *caption = new QLabel(label, this);
    caption->setBuddy(m_key);
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("fbtnOk"));
    // Making OK the default lets Enter in the key field confirm. Cancel is not auto-default, so it
    // never takes Enter when focused.
    m_ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("fbtnCancel"));
    cancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto *root = new QVBoxLayout(this);
    root->addWidget(caption);
    root->addWidget(m_key);
    root->addSpacing(8);
    root->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &CardKeyDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CardKeyDialog::confirm()
{
    const CardKeyInput input{m_cardKind, m_key->text()};
    // The kind fixed at construction goes with the typed key, so each subclass saves under its own
    // card kind.
    if (!saveCardKey(m_ctx, *m_prompter, input)) {
        m_key->setFocus();
        m_key->selectAll();
        return;
    }
    // The key is switched only after the save succeeded, so a failed save leaves the key in use
    // unchanged.
    useCardKey(m_ctx, input.key);
    accept();
}

TfrmKInitPass::TfrmKInitPass(AppContext &ctx, QWidget *parent, Prompter *prompter)
    : CardKeyDialog(ctx, cardtext::kindIc4442(), QStringLiteral("4442卡密码"), QStringLiteral("请輸入卡初始密码"),
                    parent, prompter)
{
    setObjectName(QStringLiteral("TfrmKInitPass"));
}

TfrmKInitm1Pass::TfrmKInitm1Pass(AppContext &ctx, QWidget *parent, Prompter *prompter)
    : CardKeyDialog(ctx, cardtext::kindMifare(), QStringLiteral("M1卡密码"), QStringLiteral("请输入卡初始密码"), parent,
                    prompter)
{
    setObjectName(QStringLiteral("TfrmKInitm1Pass"));
}

void openCardKeyWindow(AppContext &ctx, QWidget *parent)
{
    // Only the 4442 and Mifare kinds have a window. Any other value of cardKind returns without
    // showing anything.
    if (ctx.cardKind == cardtext::kindIc4442()) {
        TfrmKInitPass window(ctx, parent);
        window.exec();
    } else if (ctx.cardKind == cardtext::kindMifare()) {
        TfrmKInitm1Pass window(ctx, parent);
        window.exec();
    }
}

} // namespace hy
