#pragma once

#include "stock/pick_lists.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableView;

namespace hy {

class AppContext;
class Prompter;
class TextRowsModel;

// One tab of the look-up list family (units, brands, colours, sizes).
class PickListPage : public QWidget {
    Q_OBJECT
public:
    PickListPage(AppContext &ctx, Prompter &prompter, PickList list, QWidget *parent = nullptr);

    // Reads the list again and puts the focus in the name box.
    void reload();

    PickList list() const { return m_list; }
    QLineEdit *nameEdit() const { return m_name; }
    QTableView *grid() const { return m_grid; }

private:
    void addClicked();
    void enterPressed();
    void deleteClicked();
    void afterChange(const Outcome &outcome);

    AppContext &m_ctx;
    Prompter &m_prompter;
    PickList m_list;
    QLineEdit *m_name = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_delete = nullptr;
    QTableView *m_grid = nullptr;
    TextRowsModel *m_model = nullptr;
};

} // namespace hy
