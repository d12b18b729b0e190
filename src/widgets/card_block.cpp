/*
 * Builds the number field and the read button in the block's own margin-free grid, and forwards
 * typing and read presses as the block's signals. Helpers let the window add read-only figures,
 * place captioned fields, colour the card state and set the first focus.
 */
#include "card_block.h"

#include "cards/card_number.h"
#include "core/app_context.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace hy {

CardBlock::CardBlock(const AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_grid(new QGridLayout(this)), m_captions(m_grid, this)
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("fedtCardNo"));
    m_number->setMaxLength(30);
    m_read = new QPushButton(QStringLiteral("读卡"), this);
    m_read->setObjectName(QStringLiteral("fbtnRead"));
    m_read->setAutoDefault(false);
    // The read button shows only for the kinds usesCardReader accepts; focusFirst relies on this
    // visibility.
    m_read->setVisible(usesCardReader(ctx.cardKind));
    // textEdited fires on typing only, not on setText, so filling the number from code does not
    // emit numberEdited.
    connect(m_number, &QLineEdit::textEdited, this, &CardBlock::numberEdited);
    connect(m_read, &QPushButton::clicked, this, &CardBlock::readPressed);
}

QLineEdit *CardBlock::addFigure(const char *name, Qt::FocusPolicy focus)
{
    auto *field = new QLineEdit(this);
    field->setObjectName(QString::fromLatin1(name));
    field->setReadOnly(true);
    field->setFocusPolicy(focus);
    return field;
}

void CardBlock::place(int row, int column, const QString &caption, QWidget *field, int span)
{
    m_captions.add(row, column, caption, field, span);
}

void CardBlock::showState(QLineEdit *field, const QString &state, bool inUse)
{
    field->setText(state);
    // An empty style sheet brings back the default colour, so a card that is in use again loses
    // the red.
    field->setStyleSheet(inUse ? QString() : QStringLiteral("color: red;"));
}

void CardBlock::refuseNumber()
{
    m_number->clear();
    m_number->setFocus();
}

void CardBlock::focusFirst()
{
    if (m_read->isVisible())
        m_read->setFocus();
    else
        m_number->setFocus();
}

} // namespace hy
