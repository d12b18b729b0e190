#pragma once

#include "widgets/window_prompter.h"
#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace hy {

class AppContext;
class Prompter;
class QueryTableModel;

// "冲帐处理": the open sales of one card or the walk-in sales, the lines of
// the chosen one, and "冲帐" to reverse it.
class Tfrmxf_CZ : public QDialog {
    Q_OBJECT
public:
    using CardVerifier = std::function<std::optional<QString>(QWidget *parent)>;

    Tfrmxf_CZ(AppContext &ctx, CardVerifier verifier, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~Tfrmxf_CZ() override;

    static void run(AppContext &ctx, CardVerifier verifier, QWidget *parent);
    // The same with the card verification dialog.
    static void open(AppContext &ctx, QWidget *parent);

    // "交易类型:" changed to card (true) or walk-in.
    void chooseCardSales(bool card);
    void reverseCurrent();
    qint64 currentSale() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void listSales();
    void listLines();

    AppContext &m_ctx;
    WindowPrompter m_prompter{this};
    CardVerifier m_verifier;
    QString m_cardId;
    bool m_shownOnce = false;

    QComboBox *m_kind = nullptr;
    QLineEdit *m_cardField = nullptr;
    QLineEdit *m_balance = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_typeName = nullptr;
    QLineEdit *m_rebate = nullptr;
    QLineEdit *m_points = nullptr;
    QTableView *m_sales = nullptr;
    QueryTableModel *m_salesModel = nullptr;
    QTableView *m_lines = nullptr;
    QueryTableModel *m_linesModel = nullptr;
    QPushButton *m_reverse = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace hy
