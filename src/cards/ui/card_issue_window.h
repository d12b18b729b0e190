#pragma once

#include "cards/card_issue.h"
#include "cards/card_sms_text.h"
#include "widgets/single_run.h"
#include "widgets/window_prompter.h"

#include <QDialog>
#include <QHash>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hy {

class AppContext;
class CardReader;
class MemberPhotoPanel;
class Prompter;

// "发卡管理": a new card with its member. The type's defaults fill the
// amounts and the expiry when the window is shown and whenever another type
// is chosen; the SMS text follows the fields it names. F2 presses "发卡(&O)".
class Tfrmvip_FK : public QDialog {
    Q_OBJECT
public:
    Tfrmvip_FK(AppContext &ctx, CardReader &reader, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~Tfrmvip_FK() override;

    // What the fields hold, as the issue gets it.
    CardIssueInput input() const;
    // "发卡(&O)". Runs once: while it is under way a second press does nothing.
    void issue();
    // Fills the type's defaults.
    void applyTypeDefaults();

    QLineEdit *cardNoField() const { return m_cardNo; }
    QWidget *field(const QString &name) const { return m_fields.value(name); }
    QPushButton *issueButton() const { return m_issue; }
    MemberPhotoPanel *photoPanel() const { return m_photo; }
    QPlainTextEdit *smsTextField() const { return m_smsText; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildUi();
    void cardNoChanged(const QString &text);
    void rebuildSmsText();
    void focusField(const QString &name);
    QList<QWidget *> enterOrder() const;

    AppContext &m_ctx;
    CardReader &m_reader;
    WindowPrompter m_prompter{this};
    SmsTemplate m_sms;
    SingleRun m_once; // the main button
    bool m_shownOnce = false;

    QLineEdit *m_cardNo = nullptr;
    QComboBox *m_type = nullptr;
    QDoubleSpinBox *m_amount = nullptr;
    QDoubleSpinBox *m_gift = nullptr;
    QDoubleSpinBox *m_points = nullptr;
    QDoubleSpinBox *m_deposit = nullptr;
    QDateTimeEdit *m_expiry = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirm = nullptr;
    QLineEdit *m_salesperson = nullptr;
    QLineEdit *m_notes = nullptr;
    QLineEdit *m_identityNo = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_sex = nullptr;
    QDateEdit *m_birthday = nullptr;
    QLineEdit *m_mobile = nullptr;
    QLineEdit *m_telephone = nullptr;
    QLineEdit *m_qq = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_company = nullptr;
    QLineEdit *m_job = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_postalCode = nullptr;
    QLineEdit *m_anniversary = nullptr;
    MemberPhotoPanel *m_photo = nullptr;
    QCheckBox *m_sendSms = nullptr;
    QPlainTextEdit *m_smsText = nullptr;
    QPushButton *m_issue = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_notice = nullptr; // shown while the SMS gateway is asked
    QHash<QString, QWidget *> m_fields;
};

// Opens the card issue window modally over `parent`.
void openCardIssue(AppContext &ctx, QWidget *parent);

} // namespace hy
