/*
 * Declares the upgrade rules tab. It keeps references to the shared application context and
 * prompter and owns its child widgets through Qt parenting; besides reload(), it offers access to
 * the form and getters for the live widgets.
 */
#pragma once

#include "sales/upgrade_rule_form.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QTableView;

namespace hy {

class AppContext;
class Prompter;
class TextRowsModel;

// The "升级规则" tab: automatic card upgrade rules.
class UpgradeRulesPage : public QWidget {
    Q_OBJECT
public:
    UpgradeRulesPage(AppContext &ctx, Prompter &prompter, QWidget *parent = nullptr);

    // Refills the card type list (first entry selected) and the rule list.
    void reload();

    // form and showForm are the only bridge between the widgets and an UpgradeRuleForm; showForm
    // leaves the card type picker untouched.
    UpgradeRuleForm form() const;
    void showForm(const UpgradeRuleForm &form);

    // The getters return the live widgets, so a caller can inspect or drive them directly.
    QCheckBox *bySpendingBox() const { return m_bySpending; }
    QCheckBox *byPointsBox() const { return m_byPoints; }
    QCheckBox *automaticBox() const { return m_automatic; }
    QDoubleSpinBox *je1Edit() const { return m_je1; }
    QDoubleSpinBox *je2Edit() const { return m_je2; }
    QDoubleSpinBox *jf1Edit() const { return m_jf1; }
    QDoubleSpinBox *jf2Edit() const { return m_jf2; }
    QTableView *grid() const { return m_grid; }

private:
    void reloadRules();
    void addClicked();
    void deleteClicked();

    // Both references are held, not owned, so the context and prompter must outlive the page.
    AppContext &m_ctx;
    Prompter &m_prompter;
    QComboBox *m_type = nullptr;
    QCheckBox *m_bySpending = nullptr;
    QCheckBox *m_byPoints = nullptr;
    QCheckBox *m_automatic = nullptr;
    QDoubleSpinBox *m_je1 = nullptr;
    QDoubleSpinBox *m_je2 = nullptr;
    QDoubleSpinBox *m_jf1 = nullptr;
    QDoubleSpinBox *m_jf2 = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_delete = nullptr;
    QTableView *m_grid = nullptr;
    TextRowsModel *m_model = nullptr;
};

} // namespace hy
