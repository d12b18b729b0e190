#pragma once

#include "card_search_window.h"

class QComboBox;

namespace hy {

// The card change "换卡处理": finds a card in use and moves it, with all its
// records, to a new card number and possibly a new card type. The contact
// card in the reader is read silently before each search; with contactless
// cards the first card read is searched and the poll stops, so the new card
// can then be laid on the reader.
class TfrmchanCard : public CardSearchWindow {
    Q_OBJECT
public:
    TfrmchanCard(AppContext &ctx, CardReader &reader, QWidget *parent = nullptr);

    QLineEdit *newCardField() const { return m_newCard; }
    QComboBox *newTypeField() const { return m_newType; }
    // "换卡(&G)".
    void act() override;

protected:
    void searched() override;

private:
    QLineEdit *m_newCard;
    QComboBox *m_newType;
};

void openCardChangeWindow(AppContext &ctx, CardReader &reader, QWidget *parent);

} // namespace hy
