#pragma once

#include "points/points_exchange.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace hy {

class AppContext;
class CardBlock;
class CardReader;
class QueryTableModel;

// Points exchange ("积分兑换"): one member card loaded, the goods its points
// can pay for on the left, its exchanges of today on the right.
class Tfrmxf_jfth : public QDialog {
    Q_OBJECT
public:
    Tfrmxf_jfth(AppContext &ctx, CardReader &reader, QWidget *parent = nullptr);
    ~Tfrmxf_jfth() override;

    QLineEdit *cardNoEdit() const { return m_cardNo; }
    QLineEdit *pointsEdit() const { return m_points; }
    QLineEdit *birthdayEdit() const { return m_birthday; }
    QDoubleSpinBox *quantityBox() const { return m_quantity; }
    QPushButton *readButton() const { return m_read; }
    QTableView *goodsGrid() const { return m_goodsGrid; }
    QTableView *exchangedGrid() const { return m_exchangedGrid; }
    QueryTableModel *goodsModel() const { return m_goods; }
    QueryTableModel *exchangedModel() const { return m_exchanged; }
    const std::optional<points::ExchangeCard> &loadedCard() const { return m_card; }

    // The card verification the exchange runs when no card is loaded: the
    // number of the card presented, nothing when the member cancelled.
    using CardVerifier = std::function<std::optional<QString>(QWidget *parent)>;
    void setCardVerifier(CardVerifier verifier) { m_verify = std::move(verifier); }
    void setPrompter(Prompter *prompter) { m_prompter.set(prompter); }

public slots:
    void loadCard();
    void readCard();
    void exchange();
    void undo();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void clearCard();
    bool loadNumber(const QString &number);
    void chooseCardByVerification();
    void reloadExchanged();
    Prompter &prompter();

    AppContext &m_ctx;
    CardReader &m_reader;
    std::optional<points::ExchangeCard> m_card;
    CardVerifier m_verify;
    WindowPrompter m_prompter{this};
    CardBlock *m_block = nullptr;
    QLineEdit *m_cardNo = nullptr;
    QLineEdit *m_balance = nullptr;
    QLineEdit *m_type = nullptr;
    QLineEdit *m_rebate = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_points = nullptr;
    QLineEdit *m_birthday = nullptr;
    QDoubleSpinBox *m_quantity = nullptr;
    QPushButton *m_read = nullptr;
    QTableView *m_goodsGrid = nullptr;
    QTableView *m_exchangedGrid = nullptr;
    QueryTableModel *m_goods = nullptr;
    QueryTableModel *m_exchanged = nullptr;
    bool m_shown = false;
};

// The main window's "积分兑换".
void openPointsExchange(AppContext &ctx, QWidget *parent);

} // namespace hy
