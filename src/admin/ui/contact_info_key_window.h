#pragma once

#include "contact_info_window.h"

namespace hy {

// The second "联系信息" window (Ctrl+Alt+K): the same fields and saving,
// the picture names as labels, "保存(F5)" and F5 saves.
class TfrmsysSet1 : public TfrmsysSet {
    Q_OBJECT
public:
    explicit TfrmsysSet1(AppContext &ctx, QWidget *parent = nullptr, Prompter *prompter = nullptr);
};

// The main window's Ctrl+Alt+K.
void openContactInfoByKey(AppContext &ctx, QWidget *parent);

} // namespace hy
