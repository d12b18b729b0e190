/*
 * Declares the operator list window and its entry point. The filter fields are reachable through
 * accessors, and the filter last queried is kept apart from the field texts, so a refresh repeats
 * what was actually shown.
 */
#pragma once

#include "widgets/list_window_base.h"

class QLineEdit;

namespace hy {

// "系统帐号管理": the operators; adds, changes and deletes them.
class Tfrmxt_CZYGL : public TfrmkyBase {
    Q_OBJECT
public:
    explicit Tfrmxt_CZYGL(AppContext &ctx, QWidget *parent = nullptr);
    ~Tfrmxt_CZYGL() override;

    QLineEdit *userIdFilter() const { return m_userId; }
    QLineEdit *nameFilter() const { return m_name; }
    // "查询(&F)".
    void search();

protected:
    void onAdd() override;
    void onModify() override;
    void onDelete() override;
    void openList() override;

private:
    void runQuery(const QString &userId, const QString &name);
    void refresh();

    QLineEdit *m_userId = nullptr;
    QLineEdit *m_name = nullptr;
    // Filter of the last query; refresh reuses it instead of reading the fields.
    QString m_shownUserId;
    QString m_shownName;
};

// The main window's "工号管理".
void openOperatorList(AppContext &ctx, QWidget *parent);

} // namespace hy
