#pragma once

#include "admin/permissions.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QListWidget;

namespace hy {

// "权限管理": moves the offered purviews between the available and the held
// list of the chosen operator and saves the held set.
class Tfrmxt_qxGL : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmxt_qxGL(AppContext &ctx, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~Tfrmxt_qxGL() override;

    QComboBox *operatorList() const { return m_operators; }
    QListWidget *availableList() const { return m_available; }
    QListWidget *heldList() const { return m_held; }

    // ">", "<", ">>", "<<".
    void moveToHeld();
    void moveToAvailable();
    void holdAll();
    void holdNone();
    // "保存(&S)".
    void save();

private:
    void loadOperator();
    void fill(QListWidget *list, const QList<int> &numbers);
    static QList<int> numbersOf(const QListWidget *list);
    void moveCurrent(QListWidget *from, QListWidget *to);

    AppContext &m_ctx;
    WindowPrompter m_prompter{this};
    QComboBox *m_operators = nullptr;
    QListWidget *m_available = nullptr;
    QListWidget *m_held = nullptr;
};

// The main window's "权限管理".
void openPermissionsWindow(AppContext &ctx, QWidget *parent);

} // namespace hy
