#pragma once

#include "admin/operators.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;

namespace hy {

class EnterChain;

// "新增系统帐号" / "修改系统帐号": one operator's number, name, password,
// telephone and address. The password fields start empty.
class Tfrmxt_AddCZY : public QDialog {
    Q_OBJECT
public:
    Tfrmxt_AddCZY(AppContext &ctx, OperatorMode mode, const QString &userId, QWidget *parent = nullptr,
                  Prompter *prompter = nullptr);
    ~Tfrmxt_AddCZY() override;

    // Runs the dialog modally; true when it saved.
    static bool run(AppContext &ctx, OperatorMode mode, const QString &userId, QWidget *parent = nullptr);

    // "确定(&O)".
    void save();
    QLineEdit *field(const QString &name) const;
    QPushButton *okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load();

    AppContext &m_ctx;
    OperatorMode m_mode;
    WindowPrompter m_prompter{this};
    QLineEdit *m_userId = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirmation = nullptr;
    QLineEdit *m_tel = nullptr;
    QLineEdit *m_addr = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace hy
