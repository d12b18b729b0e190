#pragma once

#include "cards/card_lifecycle.h"
#include "core/app_context.h"
#include "core/query_table_model.h"
#include "widgets/message_box_prompter.h"
#include "widgets/window_prompter.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace hy {

class ContactlessCardPoller;
class EnterChain;

// What the loss report, cancel loss, card change and card return windows
// share: the search group "查询条件" with its four fields, "查询(&Q)" and
// "关闭(&C)", and the grid of the cards found. Each window adds its action
// below the grid.
class CardSearchWindow : public QDialog {
    Q_OBJECT
public:
    // Where messages and questions go; tests pass a scripted one.
    void setPrompter(Prompter *p) { m_prompter.set(p); }
    Prompter &prompter() const { return *m_prompter; }
    CardSearchWindow(AppContext &ctx, CardReader &reader, cardops::CardSearchKind kind, QWidget *parent);

    QLineEdit *cardIdField() const { return m_cardId; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *identityField() const { return m_identity; }
    QLineEdit *telephoneField() const { return m_telephone; }
    QPushButton *searchButton() const { return m_search; }
    QTableView *grid() const { return m_grid; }
    QueryTableModel *model() const { return m_model; }

    // "查询(&Q)": the cards of the window's state matching the fields.
    void search();
    // The window's action on the selected card, and its button.
    virtual void act() = 0;
    QPushButton *actionButton() const { return m_action; }
    // The selected row (empty when the grid is empty).
    cardops::SelectedCard selectedCard() const;

protected:
    // Called after each search that ran.
    virtual void searched() {}
    // The contactless poll of the window, started when the window is shown
    // (card kind "M1卡" only); each number read fills the card field and
    // searches.
    void pollContactless(bool stopAfterFirstRead);
    // The plain silent contact read before a search (card kind "IC4442").
    void readContactBeforeSearch() { m_readContact = true; }

    void setGridTitle(const QString &title);
    // The action button ("fbtnAction"), which runs act(); the window puts
    // it in its row under the grid.
    QPushButton *makeActionButton(const QString &caption);
    QVBoxLayout *actionArea() const { return m_actions; }
    // The chain of the four search fields; Enter in the last one searches.
    EnterChain *searchChain() const { return m_chain; }

    AppContext &m_ctx;
    CardReader &m_reader;
    WindowPrompter m_prompter{this};

private:
    cardops::CardSearchKind m_kind;
    QLineEdit *m_cardId;
    QLineEdit *m_name;
    QLineEdit *m_identity;
    QLineEdit *m_telephone;
    QPushButton *m_search;
    QPushButton *m_close;
    QPushButton *m_action = nullptr;
    QGroupBox *m_gridGroup;
    QTableView *m_grid;
    QueryTableModel *m_model;
    QVBoxLayout *m_actions;
    EnterChain *m_chain;
    ContactlessCardPoller *m_poller = nullptr;
    bool m_readContact = false;
};

} // namespace hy
