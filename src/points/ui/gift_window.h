/*
 * Declares the gift-list dialog and the main window's opener for it. The accessors hand out the
 * form widgets, the grid and its model so outside code can drive and inspect the dialog, and
 * setPrompter sends every prompt through another Prompter.
 */
#pragma once

#include "widgets/window_prompter.h"
#include <QDialog>

#include <memory>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace hy {

class AppContext;
class EnterChain;
class Prompter;
class QueryTableModel;

// The gifts members may take for points ("添加可兑换的商品").
class Tfrmxf_ZKSP : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmxf_ZKSP(AppContext &ctx, QWidget *parent = nullptr);
    ~Tfrmxf_ZKSP() override;

    QSpinBox *pointsBox() const { return m_points; }
    QLineEdit *nameEdit() const { return m_name; }
    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    // The model behind the grid, filled by points::giftStatement.
    QueryTableModel *listModel() const { return m_model; }
    QTableView *grid() const { return m_grid; }

    // Every prompt of the dialog goes through `prompter` instead of the dialog's own message
    // boxes.
    void setPrompter(Prompter *prompter) { m_prompter.set(prompter); }

public slots:
    void addGift();
    void removeGift();

private:
    void reload();
    bool nameEntered();
    void focusField(const QString &field);
    Prompter &prompter();

    AppContext &m_ctx;
    WindowPrompter m_prompter{this};
    QSpinBox *m_points = nullptr;
    QLineEdit *m_name = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QTableView *m_grid = nullptr;
    QueryTableModel *m_model = nullptr;
    // Walks Enter through points, name and the two dates.
    EnterChain *m_chain = nullptr;
};

// The main window's "兑换规则".
void openGiftList(AppContext &ctx, QWidget *parent);

} // namespace hy
