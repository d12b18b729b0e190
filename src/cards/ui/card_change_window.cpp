/*
 * Builds the card change dialog on the shared search window. It adds a new-number field, a
 * new-type combo filled from the database, and the action button. Each search first reads the
 * contact card silently. Contactless polling stops after the first read, so the old card is found
 * before the new one is presented. After a search with hits, focus jumps to the new-number field.
 * A failed change that names that field refills it and puts focus back there.
 */
#include "card_change_window.h"

#include "core/db_error.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace hy {

TfrmchanCard::TfrmchanCard(AppContext &ctx, CardReader &reader, QWidget *parent)
    : CardSearchWindow(ctx, reader, cardops::CardSearchKind::Change, parent)
{
    setObjectName(QStringLiteral("TfrmchanCard"));
    setWindowTitle(QStringLiteral("换卡处理"));
    setGridTitle(QStringLiteral("原卡信息"));
    m_newCard = new QLineEdit(this);
    m_newCard->setObjectName(QStringLiteral("fedtNewCardID"));
    auto *cardLabel = new QLabel(QStringLiteral("新卡卡号："), this);
    cardLabel->setBuddy(m_newCard);
    m_newType = new QComboBox(this);
    m_newType->setObjectName(QStringLiteral("fedtNewType"));
    m_newType->setMinimumWidth(140);
    auto *typeLabel = new QLabel(QStringLiteral("新卡类型："), this);
    typeLabel->setBuddy(m_newType);
    QPushButton *action = makeActionButton(QStringLiteral("换卡(&G)"));
    auto *row = new QHBoxLayout;
    row->addWidget(cardLabel);
    row->addWidget(m_newCard, 1);
    row->addSpacing(12);
    row->addWidget(typeLabel);
    row->addWidget(m_newType);
    row->addSpacing(12);
    row->addWidget(action);
    actionArea()->addLayout(row);
    // If loading the type names throws, the error is shown and the window still opens with an
    // empty type list.
    try {
        m_newType->addItems(cardops::cardTypeNames(ctx.db()));
    } catch (const DbError &e) {
        prompter().error(e.text());
    }
    readContactBeforeSearch();
    pollContactless(true);
}

void TfrmchanCard::searched()
{
    // Focus moves only when there is a row to change; an empty result leaves focus where the
    // search started.
    if (model()->rowCount() > 0)
        m_newCard->setFocus();
}

void TfrmchanCard::act()
{
    cardops::CardChangeInput input;
    input.card = selectedCard();
    input.newCardId = m_newCard->text();
    input.newTypeName = m_newType->currentText();
    const Outcome out = cardops::changeCard(m_ctx, prompter(), m_reader, input);
    // Success closes the dialog. Any other outcome keeps it open, with focus moved only for the
    // new-number field.
    if (out) {
        accept();
        return;
    }
    if (out.focus == cardops::newCardIdField()) {
        m_newCard->setText(input.newCardId);
        m_newCard->setFocus();
    }
}

void openCardChangeWindow(AppContext &ctx, CardReader &reader, QWidget *parent)
{
    TfrmchanCard window(ctx, reader, parent);
    window.exec();
}

} // namespace hy
