#pragma once

#include "sales/general_settings.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace hy {

class AppContext;
class Prompter;

// The "其它设置" tab: reminder thresholds, checkout options, card kind.
class GeneralSettingsPage : public QWidget {
    Q_OBJECT
public:
    GeneralSettingsPage(AppContext &ctx, Prompter &prompter, QWidget *parent = nullptr);

    // Selects the stored card kind; done once, when the window is created.
    void loadCardKind();
    // Reads every other field of the tab.
    void reload();

    GeneralSettingsValues values() const;

signals:
    void exitRequested();

private:
    void saveClicked();

    AppContext &m_ctx;
    Prompter &m_prompter;
    QCheckBox *m_noCardDiscount = nullptr;
    QSpinBox *m_birthdayDays = nullptr;
    QSpinBox *m_expiryDays = nullptr;
    QDoubleSpinBox *m_balanceBelow = nullptr;
    QDoubleSpinBox *m_stockBelow = nullptr;
    QCheckBox *m_separateGift = nullptr;
    QCheckBox *m_openReminders = nullptr;
    QCheckBox *m_autoCarryOver = nullptr;
    QCheckBox *m_roundDown = nullptr;
    QCheckBox *m_roundUp = nullptr;
    QComboBox *m_cardKind = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_exit = nullptr;
};

} // namespace hy
