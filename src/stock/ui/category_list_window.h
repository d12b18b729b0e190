#pragma once

#include "core/edit_mode.h"

#include "widgets/list_window_base.h"

#include <functional>

class QLineEdit;
class QPushButton;

namespace hy {

// The category list ("商品分类"): categories newest first, searched by the
// start of their name.
class Tfrmxf_ItemTypeGL : public TfrmkyBase {
    Q_OBJECT
public:
    explicit Tfrmxf_ItemTypeGL(AppContext &ctx, QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return m_fedtName; }
    QPushButton *queryButton() const { return m_fbtnQuery; }

    // Opens the category dialog (mode, id) and returns its result; tests
    // replace the modal dialog.
    using DialogOpener = std::function<int(EditMode mode, int id)>;
    void setDialogOpener(DialogOpener opener) { m_openDialog = std::move(opener); }

    // "查询(&F)": categories whose name starts with the typed text.
    void query();

private:
    DialogOpener m_openDialog;
    QLineEdit *m_fedtName = nullptr;
    QPushButton *m_fbtnQuery = nullptr;
};

// The main window's "商品类别": shows the category list modally.
void openCategoryList(AppContext &ctx, QWidget *parent);

} // namespace hy
