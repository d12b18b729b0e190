#pragma once

#include "stock/stock_movements.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace hy {

class AppContext;
class EnterChain;
class QueryTableModel;

// The line dialog of stock receipts and returns: a new line for a goods, or
// a pending line edited, with the goods' movement history. Accepted when a
// line was written.
class MovementLineDialog : public QDialog {
    Q_OBJECT
public:
    MovementLineDialog(AppContext &ctx, movement::Kind kind, movement::LineMode mode, int id,
                       QWidget *parent = nullptr);

    movement::Kind kind() const { return m_kind; }
    movement::LineMode mode() const { return m_mode; }

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *codeEdit() const { return m_code; }
    QComboBox *unitBox() const { return m_unit; }
    QDoubleSpinBox *stockBox() const { return m_stock; }
    QDoubleSpinBox *priceBox() const { return m_price; }
    QDoubleSpinBox *quantityBox() const { return m_quantity; }
    QLineEdit *totalEdit() const { return m_total; }
    QLineEdit *remarkEdit() const { return m_remark; }
    QPushButton *okButton() const { return m_ok; }
    QueryTableModel *historyModel() const { return m_historyModel; }
    QLabel *noteLabel() const { return m_note; }

    // What the fields say, as it would be saved.
    movement::LineInput input() const;

public slots:
    void save();

private:
    void buildUi();
    void loadLists();
    void loadLine(int id);
    void updateTotal();
    void focusField(const QString &field);

    AppContext &m_ctx;
    movement::Kind m_kind;
    movement::LineMode m_mode;
    movement::Line m_line;

    QLineEdit *m_name = nullptr;
    QLineEdit *m_code = nullptr;
    QComboBox *m_unit = nullptr;
    QComboBox *m_colour = nullptr;
    QComboBox *m_size = nullptr;
    QComboBox *m_brand = nullptr;
    QDoubleSpinBox *m_stock = nullptr;
    QLineEdit *m_goodsRemark = nullptr;
    QDoubleSpinBox *m_price = nullptr;
    QDoubleSpinBox *m_quantity = nullptr;
    QLineEdit *m_total = nullptr;
    QLineEdit *m_remark = nullptr;
    QLabel *m_note = nullptr;
    QTableView *m_history = nullptr;
    QueryTableModel *m_historyModel = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    EnterChain *m_chain = nullptr;
};

// The receipt line dialog ("商品进货").
class Tfrmxf_Addjh : public MovementLineDialog {
    Q_OBJECT
public:
    Tfrmxf_Addjh(AppContext &ctx, movement::LineMode mode, int id, QWidget *parent = nullptr)
        : MovementLineDialog(ctx, movement::Kind::Receipt, mode, id, parent)
    {
        setObjectName(QStringLiteral("Tfrmxf_Addjh"));
    }
};

// The return line dialog ("商品退货").
class Tfrmxf_Addth : public MovementLineDialog {
    Q_OBJECT
public:
    Tfrmxf_Addth(AppContext &ctx, movement::LineMode mode, int id, QWidget *parent = nullptr)
        : MovementLineDialog(ctx, movement::Kind::Return, mode, id, parent)
    {
        setObjectName(QStringLiteral("Tfrmxf_Addth"));
    }
};

// Opens the line dialog of `kind` modally; returns QDialog::Accepted when a
// line was written.
int openMovementLineDialog(AppContext &ctx, QWidget *parent, movement::Kind kind, movement::LineMode mode, int id);

} // namespace hy
