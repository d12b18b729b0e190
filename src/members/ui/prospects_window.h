#pragma once

#include "core/app_context.h"
#include "core/query_table_model.h"
#include "widgets/message_box_prompter.h"
#include "widgets/window_prompter.h"

#include <QDialog>

class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QTableView;

namespace hy {

// The book of prospective customers "意向客户": people who showed interest
// but have no card yet. Search by name or telephone prefix within a period,
// add, delete, export, and update the notes of the row picked in the grid.
class Tfrmydxx : public QDialog {
    Q_OBJECT
public:
    // Where messages and questions go; tests pass a scripted one.
    void setPrompter(Prompter *p) { m_prompter.set(p); }
    Prompter &prompter() const { return *m_prompter; }
    explicit Tfrmydxx(AppContext &ctx, QWidget *parent = nullptr);

    QLineEdit *conditionField() const { return m_condition; }
    QDateTimeEdit *startField() const { return m_start; }
    QDateTimeEdit *endField() const { return m_end; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *telephoneField() const { return m_telephone; }
    QLineEdit *addressField() const { return m_address; }
    QLineEdit *sexField() const { return m_sex; }
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *notesField() const { return m_notes; }
    QTableView *grid() const { return m_grid; }
    QueryTableModel *model() const { return m_model; }

    void search();          // "统计(&T)" and every change of the condition
    void addProspect();     // "新增(&A)"
    void deleteProspect();  // "删除(&D)"
    void exportProspects(); // "导出(&O)"
    void updateNotes();     // Enter in the notes field
    void pickRow(int row);  // a click in the grid

private:
    void reload();

    AppContext &m_ctx;
    WindowPrompter m_prompter{this};
    QLineEdit *m_condition;
    QDateTimeEdit *m_start;
    QDateTimeEdit *m_end;
    QPushButton *m_stats;
    QTableView *m_grid;
    QueryTableModel *m_model;
    QLineEdit *m_name;
    QLineEdit *m_telephone;
    QLineEdit *m_address;
    QLineEdit *m_sex;
    QLineEdit *m_email;
    QLineEdit *m_notes;
    QPushButton *m_add;
    QPushButton *m_export;
    QPushButton *m_delete;
    int m_pickedId = 0; // the prospect whose values are in the entry fields
};

void openProspectsWindow(AppContext &ctx, QWidget *parent);

} // namespace hy
