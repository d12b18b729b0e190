#pragma once

#include "widgets/list_window_base.h"

namespace hy {

class QuickSearchPanel;

// The member list "会员汇总表": every member, newest first, with the quick
// search, editing through the member window and the cascade delete.
class TfrmVip_KyZL : public TfrmkyBase {
    Q_OBJECT
public:
    explicit TfrmVip_KyZL(AppContext &ctx, QWidget *parent = nullptr);
    QuickSearchPanel *quickSearch() const { return m_search; }

private:
    QuickSearchPanel *m_search;
};

void openMemberList(AppContext &ctx, QWidget *parent);

} // namespace hy
