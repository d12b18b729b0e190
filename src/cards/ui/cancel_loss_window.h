#pragma once

#include "card_search_window.h"

namespace hy {

// The cancel-loss window "取消挂失": finds a lost card and puts it back into use. With contactless cards it polls the
// reader once a second and searches each card read.
class Tfrmnoguashi : public CardSearchWindow {
    Q_OBJECT
public:
    Tfrmnoguashi(AppContext &ctx, CardReader &reader, QWidget *parent = nullptr);

    QPushButton *actionButton() const { return m_action; }
    // "取消挂失(&G)": acts on the selected card; closes the window when done.
    void act();

private:
    QPushButton *m_action;
};

void openCancelLossWindow(AppContext &ctx, CardReader &reader, QWidget *parent);

} // namespace hy
