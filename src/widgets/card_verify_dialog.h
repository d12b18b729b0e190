#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "window_prompter.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;

namespace hy {

class ContactlessCardPoller;

// "卡验证": the member presents the card and its password before a card
// operation. "读卡" (card kinds "IC4442" and "M1卡") reads the card; with
// "M1卡" a contactless poll runs once a second. Accepted with the card
// number when the card exists and the password matches.
class TfrmVipKCheck : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVipKCheck(const AppContext &ctx, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~TfrmVipKCheck() override;

    // The number handed to the caller once accepted.
    QString cardNumber() const { return m_cardNumber; }

    QLineEdit *cardField() const { return m_fedtCardNo; }
    QLineEdit *passwordField() const { return m_fedtPassword; }
    QPushButton *readButton() const { return m_fbtnRead; }
    QPushButton *okButton() const { return m_fbtnOk; }
    ContactlessCardPoller *poller() const { return m_poller; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void readCard();
    void confirm();
    void cardPolled(const QString &number);

    const AppContext &m_ctx;
    WindowPrompter m_prompter{this};
    QLineEdit *m_fedtCardNo = nullptr;
    QLineEdit *m_fedtPassword = nullptr;
    QPushButton *m_fbtnRead = nullptr;
    QPushButton *m_fbtnOk = nullptr;
    QPushButton *m_fbtnCancel = nullptr;
    ContactlessCardPoller *m_poller = nullptr;
    QString m_cardNumber;
    bool m_focusedOnce = false;
};

// Runs the verification dialog modally over `parent` with the context's card
// reader. Returns the card number of a member who passed, or an empty text
// when the operator cancelled: the caller then does not go on with its card
// operation.
QString verifyCard(const AppContext &ctx, QWidget *parent);

} // namespace hy
