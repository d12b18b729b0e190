/*
 * Declares the goods add-or-modify dialog. It exposes a getter for each input widget so tests and
 * callers can drive it, and record() reads what would be saved.
 */
#pragma once

#include "core/edit_mode.h"

#include "stock/goods_record.h"

#include <QDialog>

// Forward declarations are enough because the class stores only pointers to these widgets.
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace hy {

class AppContext;
class EnterChain;

// Goods dialog ("商品信息"): EditMode::Add (id -1) or EditMode::Modify. Accepted when
// a row was written.
class Tfrmxf_AddXFXM : public QDialog {
    Q_OBJECT
public:
    // In Modify mode id is the goods row to load. In Add mode it is stored but nothing is loaded.
    Tfrmxf_AddXFXM(AppContext &ctx, EditMode mode, int id, QWidget *parent = nullptr);

    // True when the dialog was built with EditMode::Modify; it does not change afterwards.
    bool isModify() const { return m_modify; }

    // Fields, for the list window's tests and for focus after a refusal.
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *codeEdit() const { return m_code; }
    QComboBox *categoryBox() const { return m_category; }
    QComboBox *unitBox() const { return m_unit; }
    QComboBox *colourBox() const { return m_colour; }
    QComboBox *sizeBox() const { return m_size; }
    QComboBox *brandBox() const { return m_brand; }
    QComboBox *statusBox() const { return m_status; }
    QDoubleSpinBox *buyPriceBox() const { return m_buyPrice; }
    QDoubleSpinBox *sellPriceBox() const { return m_sellPrice; }
    QDoubleSpinBox *quantityBox() const { return m_quantity; }
    QRadioButton *countedButton() const { return m_counted; }
    QRadioButton *notCountedButton() const { return m_notCounted; }
    QCheckBox *exchangeBox() const { return m_exchange; }
    QDoubleSpinBox *pointsBox() const { return m_points; }
    QLineEdit *remarkEdit() const { return m_remark; }
    QPushButton *okButton() const { return m_ok; }
    // Moves focus on Return, checks the code when leaving the code box, and saves from the last
    // field.
    EnterChain *enterChain() const { return m_chain; }

    // What the fields say, as it would be saved.
    GoodsRecord record() const;

public slots:
    void save();

private:
    void buildUi();
    void loadLists();
    void loadGoods();
    void focusField(const QString &field);
    bool codeEntered();

    // Held by reference, so the context must outlive the dialog.
    AppContext &m_ctx;
    bool m_modify = false;
    int m_id = -1;
    // Quantity read by loadGoods. In Modify mode record() saves this value instead of the box's
    // value.
    double m_loadedQuantity = 0;

    QLineEdit *m_name = nullptr;
    QLineEdit *m_code = nullptr;
    QComboBox *m_category = nullptr;
    QComboBox *m_unit = nullptr;
    QComboBox *m_colour = nullptr;
    QComboBox *m_size = nullptr;
    QComboBox *m_brand = nullptr;
    QComboBox *m_status = nullptr;
    QDoubleSpinBox *m_buyPrice = nullptr;
    QDoubleSpinBox *m_sellPrice = nullptr;
    QDoubleSpinBox *m_quantity = nullptr;
    // Exclusive through a QButtonGroup. record() saves stockCounted when m_counted is checked and
    // stockNotCounted otherwise.
    QRadioButton *m_counted = nullptr;
    QRadioButton *m_notCounted = nullptr;
    QCheckBox *m_exchange = nullptr;
    // Enabled only while m_exchange is checked, but its value is saved either way.
    QDoubleSpinBox *m_points = nullptr;
    QLineEdit *m_remark = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    EnterChain *m_chain = nullptr;
};

// Opens the goods dialog modally; returns QDialog::Accepted (1) when a row
// was written.
int openGoodsDialog(AppContext &ctx, QWidget *parent, EditMode mode, int id);

} // namespace hy
