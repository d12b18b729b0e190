#pragma once

#include "sales/card_type_form.h"
#include "sales/card_types.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace hy {

class AppContext;
class Prompter;

// "卡类型": adds a card type (EditMode::Add) or changes one (EditMode::Modify).
// Enter moves to the next field; Enter in the points rule saves.
class Tfrmxf_AddKLX : public QDialog {
    Q_OBJECT
public:
    // `prompter` is the one to talk through (message boxes when null).
    Tfrmxf_AddKLX(AppContext &ctx, EditMode mode, int key, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~Tfrmxf_AddKLX() override;

    // Runs the dialog modally: true when a row was written, false when cancelled.
    static bool run(AppContext &ctx, EditMode mode, int key, QWidget *parent = nullptr);

    // "确定(&O)".
    void save();

    // The fields in the order Enter walks through them.
    QList<QWidget *> enterOrder() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    void load();
    void showForm(const CardTypeForm &form);
    CardTypeForm read() const;
    void focusField(const QString &field);
    void clearRadios();

    AppContext &m_ctx;
    EditMode m_mode;
    int m_key;
    QString m_loadedName;
    WindowPrompter m_prompter{this};

    QLineEdit *m_name = nullptr;
    QLineEdit *m_rebate = nullptr;
    QLineEdit *m_days = nullptr;
    QLineEdit *m_preset = nullptr;
    QLineEdit *m_gift = nullptr;
    QLineEdit *m_giftPoints = nullptr;
    QLineEdit *m_deposit = nullptr;
    QLineEdit *m_carryOver = nullptr;
    QLineEdit *m_remark = nullptr;
    QLineEdit *m_pointsRule = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;

    QGroupBox *m_timeGroup = nullptr;
    QCheckBox *m_timeLimited = nullptr;
    QRadioButton *m_daily = nullptr;
    QRadioButton *m_weekly = nullptr;
    QTimeEdit *m_from = nullptr;
    QTimeEdit *m_to = nullptr;
    std::array<QCheckBox *, 7> m_weekdays{};
    bool m_focusedOnce = false;
};

} // namespace hy
