#pragma once

#include "points/points_adjustment.h"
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
class ContactlessCardPoller;
class EnterChain;

// Points adjustment ("卡操作"): loads a card in use, books a signed number
// of points with a remark. Accepted after a booked adjustment.
class Tfaddjf : public QDialog {
    Q_OBJECT
public:
    Tfaddjf(AppContext &ctx, CardReader &reader, QWidget *parent = nullptr);
    ~Tfaddjf() override;

    QLineEdit *cardNoEdit() const { return m_cardNo; }
    QLineEdit *nameEdit() const { return m_name; }
    QDoubleSpinBox *pointsBox() const { return m_points; }
    QLineEdit *currentPointsEdit() const { return m_current; }
    QLineEdit *remarkEdit() const { return m_remark; }
    QPushButton *readButton() const { return m_read; }
    QPushButton *okButton() const { return m_ok; }
    ContactlessCardPoller *poller() const { return m_poller; }
    const std::optional<points::AdjustmentCard> &loadedCard() const { return m_card; }

    // Replaces the message boxes (tests). The prompter must outlive the window.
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
    std::optional<points::AdjustmentCard> m_card;
    WindowPrompter m_prompter{this};
    CardBlock *m_block = nullptr;
    QLineEdit *m_cardNo = nullptr;
    QLineEdit *m_name = nullptr;
    QDoubleSpinBox *m_points = nullptr;
    QLineEdit *m_current = nullptr;
    QLineEdit *m_remark = nullptr;
    QPushButton *m_read = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    ContactlessCardPoller *m_poller = nullptr;
    EnterChain *m_chain = nullptr;
    bool m_shown = false;
};

// The main window's "增减积分".
void openPointsAdjustment(AppContext &ctx, QWidget *parent);

} // namespace hy
