#pragma once

#include "admin/card_ranges.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;

namespace hy {

class QueryTableModel;

// "设置卡号段": the allowed card number ranges, and one more added. The
// main window opens it only after the access code.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(AppContext &ctx, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~TForm3() override;

    QLineEdit *startField() const { return m_start; }
    QLineEdit *endField() const { return m_end; }
    QueryTableModel *model() const { return m_model; }
    // "添加(&A)".
    void add();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reload();

    AppContext &m_ctx;
    WindowPrompter m_prompter{this};
    QLineEdit *m_start = nullptr;
    QLineEdit *m_end = nullptr;
    QueryTableModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
};

// The main window's "卡号段" (after the access code).
void openCardRangeWindow(AppContext &ctx, QWidget *parent);

} // namespace hy
