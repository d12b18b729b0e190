#pragma once

#include "cards/card_sms_text.h"
#include "cards/recharge.h"
#include "widgets/single_run.h"
#include "widgets/window_prompter.h"

#include <QDialog>
#include <QHash>

#include <memory>
#include <optional>

class QCheckBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hy {

class AppContext;
class CardBlock;
class CardReader;
class Prompter;

// "卡充值操作": looks a card up (Enter in the number, or "读卡"), then adds
// money and gift money to it. Changing the number forgets the card looked
// up, so the recharge always books against the card shown.
class Tfaddmoeny : public QDialog {
    Q_OBJECT
public:
    Tfaddmoeny(AppContext &ctx, CardReader &reader, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~Tfaddmoeny() override;

    // Enter in the card number.
    void lookUp();
    // "读卡".
    void readCard();
    // "确定(&O)". Runs once: while it is under way a second press does nothing.
    void recharge();

    RechargeInput input() const;
    const std::optional<RechargeCard> &card() const { return m_card; }

    QLineEdit *cardNoField() const { return m_cardNo; }
    QWidget *field(const QString &name) const { return m_fields.value(name); }
    QLineEdit *stateField() const { return m_state; }
    QPushButton *readButton() const { return m_read; }
    QPushButton *okButton() const { return m_ok; }
    QPlainTextEdit *smsTextField() const { return m_smsText; }
    QDoubleSpinBox *amountField() const { return m_amount; }
    QDoubleSpinBox *giftField() const { return m_gift; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildUi();
    void showCard(const RechargeCard &card);
    void forgetCard();
    void rebuildSmsText();

    AppContext &m_ctx;
    CardReader &m_reader;
    WindowPrompter m_prompter{this};
    SmsTemplate m_sms;
    std::optional<RechargeCard> m_card;
    SingleRun m_once; // the main button
    bool m_filling = false;

    CardBlock *m_block = nullptr;
    QLineEdit *m_cardNo = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_type = nullptr;
    QLineEdit *m_state = nullptr;
    QLineEdit *m_balance = nullptr;
    QLineEdit *m_points = nullptr;
    QLineEdit *m_giftBalance = nullptr;
    QDoubleSpinBox *m_amount = nullptr;
    QDoubleSpinBox *m_gift = nullptr;
    QDateTimeEdit *m_expiry = nullptr;
    QLineEdit *m_notes = nullptr;
    QLineEdit *m_description = nullptr;
    QLineEdit *m_mobile = nullptr;
    QCheckBox *m_sendSms = nullptr;
    QPlainTextEdit *m_smsText = nullptr;
    QPushButton *m_read = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_notice = nullptr; // shown while the SMS gateway is asked
    QHash<QString, QWidget *> m_fields;
};

// Opens the recharge window modally over `parent`.
void openRecharge(AppContext &ctx, QWidget *parent);

} // namespace hy
