/*
 * Builds the card return dialog on the shared search window, adding a note field and the action
 * button. Each search reads the contact card first. Contactless polling keeps running after each
 * read. Only a successful return closes the window.
 */
#include "card_return_window.h"

#include "widgets/enter_chain.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hy {

Tfrmkillka::Tfrmkillka(AppContext &ctx, CardReader &reader, QWidget *parent)
    : CardSearchWindow(ctx, reader, cardops::CardSearchKind::Return, parent)
{
    setObjectName(QStringLiteral("Tfrmkillka"));
    setWindowTitle(QStringLiteral("退卡处理"));
    setGridTitle(QStringLiteral("可退卡号"));
    m_note = new QLineEdit(this);
    m_note->setObjectName(QStringLiteral("fedtNote"));
    auto *label = new QLabel(QStringLiteral("退卡备注:"), this);
    label->setBuddy(m_note);
    QPushButton *action = makeActionButton(QStringLiteral("退卡(&G)"));
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_note, 1);
    row->addWidget(action);
    actionArea()->addLayout(row);
    // Enter in the note searches as well.
    auto *noteEnter = new EnterChain(this);
    noteEnter->setFields({m_note});
    // The note is the only field in this chain, and so also the last one. Enter there runs a
    // search rather than the return.
    noteEnter->setOnLast([this] { search(); });
    readContactBeforeSearch();
    pollContactless(false);
}

void Tfrmkillka::act()
{
    cardops::CardReturnInput input;
    input.card = selectedCard();
    input.note = m_note->text();
    // A failed return keeps the dialog open with the note and selection intact.
    if (cardops::returnCard(m_ctx, prompter(), input))
        accept();
}

void openCardReturnWindow(AppContext &ctx, CardReader &reader, QWidget *parent)
{
    Tfrmkillka window(ctx, reader, parent);
    window.exec();
}

} // namespace hy
