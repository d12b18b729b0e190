#pragma once

#include "core/edit_mode.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace hy {

class AppContext;
class EnterChain;

// Category dialog ("产品分类"): EditMode::Add (id -1) or EditMode::Modify. Accepted
// when a row was written.
class Tfrmxf_ItemType : public QDialog {
    Q_OBJECT
public:
    Tfrmxf_ItemType(AppContext &ctx, EditMode mode, int id, QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *remarkEdit() const { return m_remark; }
    QPushButton *okButton() const { return m_ok; }

public slots:
    void save();

private:
    AppContext &m_ctx;
    bool m_modify = false;
    int m_id = -1;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_remark = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    EnterChain *m_chain = nullptr;
};

// Opens the category dialog modally; returns QDialog::Accepted (1) when a
// row was written.
int openCategoryDialog(AppContext &ctx, QWidget *parent, EditMode mode, int id);

} // namespace hy
