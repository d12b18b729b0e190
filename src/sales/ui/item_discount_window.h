#pragma once

#include "sales/item_discounts.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace hy {

class AppContext;
class ItemRuleTableModel;
class Prompter;

// "优惠方式": which goods a card type sells at their own rate or special
// price. Left: goods at the card type's default discount; right: goods
// with an active rule. A click on a row moves it across.
class Tfrmxt_setzk : public QDialog {
    Q_OBJECT
public:
    // `prompter` reports database errors (message boxes when null).
    Tfrmxt_setzk(AppContext &ctx, int cardType, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~Tfrmxt_setzk() override;

    // Runs the window modally; it is left through "返回(&E)".
    static void run(AppContext &ctx, int cardType, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    void showValues();
    void refresh();
    void kindChanged(int index);
    void codeEntered();
    void activateRow(int row);
    void addCurrent();
    void deactivateRow(int row);
    void activateAll();
    void deactivateAll();
    // Runs the read `fn` and reports a database error; false when one occurred.
    template <typename Fn>
    bool guarded(Fn fn);

    AppContext &m_ctx;
    itemdiscounts::ItemDiscountForm m_form;
    WindowPrompter m_prompter{this};
    bool m_shown = false;

    QLineEdit *m_typeName = nullptr;
    QLabel *m_firstLabel = nullptr;
    QLineEdit *m_first = nullptr;
    QLabel *m_secondLabel = nullptr;
    QLineEdit *m_second = nullptr;
    QLineEdit *m_code = nullptr;
    QComboBox *m_kind = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_all = nullptr;
    QPushButton *m_none = nullptr;
    QPushButton *m_close = nullptr;
    QTableView *m_left = nullptr;
    QTableView *m_right = nullptr;
    ItemRuleTableModel *m_leftModel = nullptr;
    ItemRuleTableModel *m_rightModel = nullptr;
};

} // namespace hy
