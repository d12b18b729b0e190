#pragma once

#include "widgets/list_window_base.h"

#include <memory>

class QAction;

namespace hy {

// "卡类型管理": the card types with their rules; adds, changes and deletes
// them, exports the list and opens the per-item discounts of a type.
class Tfrmxf_KLXGL : public TfrmkyBase {
    Q_OBJECT
public:
    explicit Tfrmxf_KLXGL(AppContext &ctx, QWidget *parent = nullptr);
    ~Tfrmxf_KLXGL() override;

    QAction *actDiscounts() const { return m_actDiscounts; }
    // Runs the list again with a fresh footer.
    void refreshList();

protected:
    void openList() override;

private:
    void openDiscounts();
    int currentKey() const;

    QAction *m_actDiscounts = nullptr;
};

// The main window's "卡类设置".
void openCardTypeList(AppContext &ctx, QWidget *parent);

} // namespace hy
