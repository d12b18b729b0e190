#pragma once

#include "core/edit_mode.h"

#include "stock/goods_filter.h"
#include "widgets/list_window_base.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace hy {

// The goods list ("商品管理"): every goods row with filters in the bottom
// panel; adds, changes and deletes goods through the goods dialog.
class Tfrmxf_XFGL : public TfrmkyBase {
    Q_OBJECT
public:
    explicit Tfrmxf_XFGL(AppContext &ctx, QWidget *parent = nullptr);

    QLineEdit *codeEdit() const { return m_fedtCode; }
    QLineEdit *nameEdit() const { return m_fedtName; }
    QComboBox *categoryBox() const { return m_cbCategory; }
    QComboBox *statusBox() const { return m_cbStatus; }
    QComboBox *colourBox() const { return m_cbColour; }
    QComboBox *brandBox() const { return m_cbBrand; }
    QComboBox *sizeBox() const { return m_cbSize; }
    QPushButton *queryButton() const { return m_fbtnQuery; }

    // Opens the goods dialog (mode, id) and returns its result; tests
    // replace the modal dialog.
    using DialogOpener = std::function<int(EditMode mode, int id)>;
    void setDialogOpener(DialogOpener opener) { m_openDialog = std::move(opener); }

    // "查询(&F)": the goods matching the filter boxes.
    void query();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFilters();
    void loadFilterLists();

    GoodsFilterLists m_lists;
    DialogOpener m_openDialog;
    QLineEdit *m_fedtCode = nullptr;
    QLineEdit *m_fedtName = nullptr;
    QComboBox *m_cbCategory = nullptr;
    QComboBox *m_cbStatus = nullptr;
    QComboBox *m_cbColour = nullptr;
    QComboBox *m_cbBrand = nullptr;
    QComboBox *m_cbSize = nullptr;
    QPushButton *m_fbtnQuery = nullptr;
};

// The main window's "商品管理": shows the goods list modally.
void openGoodsList(AppContext &ctx, QWidget *parent);

} // namespace hy
