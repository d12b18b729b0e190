/*
 * Base dialog for the card lookup windows: four search fields, a result grid, and an action area
 * that subclasses fill. The search kind sets both the grid's columns and its query. search()
 * builds a filter from the fields, runs the kind's query into the model, selects the first row and
 * calls the searched() hook. Subclasses read the chosen row through selectedCard(). Two optional
 * behaviours are switched on by subclasses after construction: a silent contact-card read before
 * each search, and a contactless poller that writes each read number into the card field and
 * searches.
 */
#include "card_search_window.h"

#include "cards/card_number.h"
#include "cards/card_texts.h"
#include "cards/contactless_card_poller.h"
#include "core/db_error.h"
#include "widgets/enter_chain.h"
#include "widgets/grid_columns.h"
#include "widgets/list_grid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace hy {

CardSearchWindow::CardSearchWindow(AppContext &ctx, CardReader &reader, cardops::CardSearchKind kind, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_reader(reader), m_kind(kind)
{
    auto *searchGroup = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *fields = new QGridLayout(searchGroup);
    // The edit goes in grid column col*2 + 1 beside its label. Logical column 0 uses grid columns
    // 0–1 and column 1 uses 2–3, leaving column 4 for the buttons.
    const auto addField = [&](const char *caption, const char *name, int row, int col) {
        auto *edit = new QLineEdit(searchGroup);
        edit->setObjectName(QString::fromLatin1(name));
        auto *label = new QLabel(QString::fromUtf8(caption), searchGroup);
        label->setBuddy(edit);
        fields->addWidget(label, row, col * 2);
        fields->addWidget(edit, row, col * 2 + 1);
        return edit;
    };
    m_cardId = addField("会员卡号：", "fedtCardID", 0, 0);
    m_name = addField("会员姓名：", "fedtName", 0, 1);
    m_identity = addField("身份证号：", "fedtCph", 1, 0);
    m_telephone = addField("联系电话：", "fedtTel", 1, 1);
    m_search = new QPushButton(QStringLiteral("查询(&Q)"), searchGroup);
    m_close = new QPushButton(QStringLiteral("关闭(&C)"), searchGroup);
    // Without auto-default, a focused button never takes Enter, so Enter in the fields stays with
    // the chain.
    for (QPushButton *b : {m_search, m_close})
        b->setAutoDefault(false);
    fields->addWidget(m_search, 0, 4);
    fields->addWidget(m_close, 1, 4);
    connect(m_search, &QPushButton::clicked, this, &CardSearchWindow::search);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    m_gridGroup = new QGroupBox(this);
    auto *gridLayout = new QVBoxLayout(m_gridGroup);
    m_grid = new QTableView(m_gridGroup);
    m_grid->setObjectName(QStringLiteral("grid"));
    setupListGrid(m_grid);
    m_model = new QueryTableModel(this);
    m_model->setColumns(cardops::searchColumns(kind));
    m_grid->setModel(m_model);
    // Widths come from the kind's column list, so each kind sizes its own grid.
    applyColumnWidths(m_grid, m_model->columns());
    gridLayout->addWidget(m_grid);

    m_actions = new QVBoxLayout;
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(searchGroup);
    outer->addWidget(m_gridGroup, 1);
    outer->addLayout(m_actions);
    resize(820, 520);

    // Enter in any search field searches.
    m_chain = new EnterChain(this);
    m_chain->setFields({m_cardId, m_name, m_identity, m_telephone});
    for (QLineEdit *f : {m_cardId, m_name, m_identity, m_telephone})
        m_chain->setHandler(f, [this] {
            search();
            return false;
        });
}

void CardSearchWindow::setGridTitle(const QString &title)
{
    m_gridGroup->setTitle(title);
}

QPushButton *CardSearchWindow::makeActionButton(const QString &caption)
{
    m_action = new QPushButton(caption, this);
    m_action->setObjectName(QStringLiteral("fbtnAction"));
    m_action->setAutoDefault(false);
    connect(m_action, &QPushButton::clicked, this, &CardSearchWindow::act);
    return m_action;
}

void CardSearchWindow::pollContactless(bool stopAfterFirstRead)
{
    // The poller is parented to the window, so it is deleted along with it.
    m_poller = new ContactlessCardPoller(m_reader, m_ctx.cardKind, this);
    m_poller->setStopAfterFirstRead(stopAfterFirstRead);
    connect(m_poller, &ContactlessCardPoller::cardNumberRead, this, [this](const QString &number) {
        // A read number replaces whatever is in the card field. The search that follows also does
        // the silent contact read if it is enabled.
        m_cardId->setText(number);
        search();
    });
    m_poller->start();
}

void CardSearchWindow::search()
{
    // The silent read happens only when a subclass enabled it, the card kind is 4442 and the
    // reader reports a contact card ready. A failed read keeps the typed number.
    if (m_readContact && m_ctx.cardKind == cardtext::kindIc4442() && m_reader.contactReady) {
        const CardReadResult r = readCardNumberSilently(m_reader);
        if (r.isRead())
            m_cardId->setText(r.number);
    }
    cardops::CardSearchFilter filter;
    filter.cardId = m_cardId->text();
    filter.name = m_name->text();
    filter.identityNo = m_identity->text();
    filter.telephone = m_telephone->text();
    // On a database error the message is shown and the method returns without selecting a row or
    // calling searched(). The hook therefore runs only after a successful query.
    try {
        m_model->setQuery(m_ctx.db(), cardops::searchQuery(m_kind, filter));
        m_model->select();
    } catch (const DbError &e) {
        prompter().error(e.text());
        return;
    }
    // The first hit is selected so the action can use it without a click.
    if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
    searched();
}

cardops::SelectedCard CardSearchWindow::selectedCard() const
{
    const int row = currentOrFirstRow(m_grid);
    // With no row (an empty grid), an empty SelectedCard is returned.
    if (row < 0)
        return {};
    // CardID and CustomerID are read by column name, so every kind's query must return both.
    return {m_model->value(row, QStringLiteral("CardID")).toString(),
            m_model->value(row, QStringLiteral("CustomerID")).toString()};
}

} // namespace hy
