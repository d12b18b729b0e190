#pragma once

#include "widgets/list_window_base.h"

namespace hy {

class QuickSearchPanel;

// The card list "会员卡汇总": every card with its member and card type, the
// quick search on twenty fields, the footer sums and the cascade delete.
class TfrmcxVipKXX : public TfrmkyBase {
    Q_OBJECT
public:
    explicit TfrmcxVipKXX(AppContext &ctx, QWidget *parent = nullptr);
    QuickSearchPanel *quickSearch() const { return m_search; }

private:
    QuickSearchPanel *m_search;
};

void openCardList(AppContext &ctx, QWidget *parent);

} // namespace hy
