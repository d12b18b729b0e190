/*
 * Declares the carry-over dialog and the main window's opener for it. The accessors hand out the
 * inner widgets and the loaded card so outside code can drive the dialog and inspect it, and
 * setPrompter sends every prompt through another Prompter.
 */
#pragma once

#include "points/points_carry_over.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <memory>
#include <optional>

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

namespace hy {

class AppContext;
class CardBlock;
class CardReader;
class EnterChain;

// Points carry-over ("积分结转"): a card's points turned into card money.
// Accepted after a booked carry-over.
class Tfaddjfjz : public QDialog {
    Q_OBJECT
public:
    // Modes the main window may pass; none changes what the window does.
    enum class Mode { Recharge };

    // The mode is one of the values of Mode; the dialog behaves the same for each.
    Tfaddjfjz(AppContext &ctx, CardReader &reader, Mode mode = Mode::Recharge, QWidget *parent = nullptr);
    ~Tfaddjfjz() override;

    QLineEdit *cardNoEdit() const { return m_cardNo; }
    QDoubleSpinBox *pointsBox() const { return m_points; }
    QLineEdit *stateEdit() const { return m_state; }
    QLineEdit *availableEdit() const { return m_available; }
    QLineEdit *balanceEdit() const { return m_balance; }
    QLineEdit *expiryEdit() const { return m_expiry; }
    QLineEdit *remarkEdit() const { return m_remark; }
    QPushButton *readButton() const { return m_read; }
    QPushButton *okButton() const { return m_ok; }
    // Empty before loading, after a refused number and after any edit of the number.
    const std::optional<points::CarryOverCard> &loadedCard() const { return m_card; }

    // Every prompt of the dialog goes through `prompter` instead of the dialog's own message
    // boxes.
    void setPrompter(Prompter *prompter) { m_prompter.set(prompter); }

public slots:
    void loadCard();
    void readCard();
    void book();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void clearCard();
    Prompter &prompter();

    AppContext &m_ctx;
    CardReader &m_reader;
    // Set only by loadCard and reset by clearCard; passed to points::carryOver as the card in the
    // window.
    std::optional<points::CarryOverCard> m_card;
    // Supplies the prompter that prompter() returns; setPrompter redirects it.
    WindowPrompter m_prompter{this};
    CardBlock *m_block = nullptr;
    QLineEdit *m_cardNo = nullptr;
    QLineEdit *m_name = nullptr;
    QDoubleSpinBox *m_points = nullptr;
    QLineEdit *m_balance = nullptr;
    QLineEdit *m_expiry = nullptr;
    QLineEdit *m_cardRemark = nullptr;
    QLineEdit *m_type = nullptr;
    QLineEdit *m_state = nullptr;
    QLineEdit *m_available = nullptr;
    QLineEdit *m_remark = nullptr;
    QLineEdit *m_identity = nullptr;
    QPushButton *m_read = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    EnterChain *m_chain = nullptr;
    // True after the first show; showEvent sets the first focus only once.
    bool m_shown = false;
};

// The main window's "积分结转".
void openCarryOver(AppContext &ctx, QWidget *parent);

} // namespace hy
