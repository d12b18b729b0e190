#pragma once

#include "card_search_window.h"

namespace hy {

// The card return "退卡处理": finds a card in use and closes it, handing back
// its money; the return note becomes the card's notes and the journal text.
// The contact card in the reader is read silently before each search; with
// contactless cards the reader is polled once a second.
class Tfrmkillka : public CardSearchWindow {
    Q_OBJECT
public:
    Tfrmkillka(AppContext &ctx, CardReader &reader, QWidget *parent = nullptr);

    QLineEdit *noteField() const { return m_note; }
    // "退卡(&G)".
    void act() override;

private:
    QLineEdit *m_note;
};

void openCardReturnWindow(AppContext &ctx, CardReader &reader, QWidget *parent);

} // namespace hy
