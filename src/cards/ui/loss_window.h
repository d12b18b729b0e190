#pragma once

#include "card_search_window.h"

namespace hy {

// The loss report and its cancellation, one window in two kinds: the loss
// report "挂失处理" finds a card in use and blocks it as "已挂失"; the
// cancel-loss window "取消挂失" finds a lost card and puts it back into use,
// and with contactless cards polls the reader once a second and searches each
// card read.
class LossWindow : public CardSearchWindow {
    Q_OBJECT
public:
    // "挂失(&G)" or "取消挂失(&G)": acts on the selected card; closes the
    // window when done.
    void act() override;

protected:
    LossWindow(AppContext &ctx, CardReader &reader, cardops::CardSearchKind kind, QWidget *parent);

private:
    cardops::CardSearchKind m_kind;
};

class Tfrmguashi : public LossWindow {
    Q_OBJECT
public:
    Tfrmguashi(AppContext &ctx, CardReader &reader, QWidget *parent = nullptr);
};

class Tfrmnoguashi : public LossWindow {
    Q_OBJECT
public:
    Tfrmnoguashi(AppContext &ctx, CardReader &reader, QWidget *parent = nullptr);
};

void openLossWindow(AppContext &ctx, CardReader &reader, QWidget *parent);
void openCancelLossWindow(AppContext &ctx, CardReader &reader, QWidget *parent);

} // namespace hy
