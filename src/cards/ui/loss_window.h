#pragma once

#include "card_search_window.h"

namespace hy {

// The loss report "挂失处理": finds a card in use and blocks it as "已挂失".
class Tfrmguashi : public CardSearchWindow {
    Q_OBJECT
public:
    Tfrmguashi(AppContext &ctx, CardReader &reader, QWidget *parent = nullptr);

    QPushButton *actionButton() const { return m_action; }
    // "挂失(&G)": acts on the selected card; closes the window when done.
    void act();

private:
    QPushButton *m_action;
};

void openLossWindow(AppContext &ctx, CardReader &reader, QWidget *parent);

} // namespace hy
