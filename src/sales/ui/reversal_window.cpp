/*
 * The reversal dialog lists sales, either for a verified card or without one, with the lines of
 * the selected sale below them. The kind combo box drives the mode. Index 0 asks the verifier for
 * a card id and loads that card's fields. Index 1 clears the card and lists sales for an empty id.
 * listSales() reloads the sales, selects the first row and then fills the lines. Any later change
 * of the current sale row refills the lines. reverseCurrent() passes the current sale to
 * reversal::reverseSale and, if that succeeds, refreshes the card fields and the list.
 */
#include "reversal_window.h"

#include "core/app_context.h"
#include "core/db_error.h"
#include "core/prompter.h"
#include "core/query_table_model.h"
#include "core/text_format.h"
#include "sales/checkout.h"
#include "sales/reversal.h"
#include "sales/ui/checkout_window.h"
#include "widgets/grid_footer.h"
#include "widgets/message_box_prompter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace hy {

namespace {

QString u(const char *t)
{
    return QString::fromUtf8(t);
}

// Display fields are read-only and take focus only on a click, so Tab skips them.
QLineEdit *shown(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

QTableView *grid(QWidget *parent, const char *name, QueryTableModel *model)
{
    auto *v = new QTableView(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->setDefaultSectionSize(22);
    v->verticalHeader()->hide();
    return v;
}

} // namespace

Tfrmxf_CZ::Tfrmxf_CZ(AppContext &ctx, CardVerifier verifier, QWidget *parent, Prompter *prompter)
    : QDialog(parent), m_ctx(ctx), m_verifier(std::move(verifier))
{
    m_prompter.set(prompter);
    setObjectName(u("Tfrmxf_CZ"));
    setWindowTitle(u("冲帐处理"));

    auto *root = new QVBoxLayout(this);
    auto *top = new QGroupBox(this);
    auto *g = new QGridLayout(top);
    m_kind = new QComboBox(top);
    m_kind->setObjectName(u("cbKind"));
    m_kind->addItems({checkout::pendingMarker(), checkout::walkInMarker()});
    // The dialog starts in index 1 mode, with no card and the card field disabled.
    m_kind->setCurrentIndex(1);
    m_cardField = shown(top, "fedtCardId");
    m_cardField->setEnabled(false);
    m_balance = shown(top, "fedtBalance");
    m_name = shown(top, "fedtName");
    m_typeName = shown(top, "fedtTypeName");
    m_rebate = shown(top, "fedtRebate");
    m_points = shown(top, "fedtPoints");
    const struct {
        const char *caption;
        QWidget *w;
    } cells[] = {{"交易类型:", m_kind},     {"会员卡号:", m_cardField}, {"卡余额:", m_balance}, {"会员姓名:", m_name},
                 {"卡的类型:", m_typeName}, {"卡折扣:", m_rebate},      {"当前积分:", m_points}};
    int i = 0;
    for (const auto &c : cells) {
        auto *l = new QLabel(u(c.caption), top);
        l->setBuddy(c.w);
        // The cells are laid out four per row as label and field pairs. Cell i goes to row i/4,
        // with its label at column 2*(i%4). For example, i=5 lands on row 1, columns 2 and 3.
        g->addWidget(l, i / 4, (i % 4) * 2);
        g->addWidget(c.w, i / 4, (i % 4) * 2 + 1);
        ++i;
    }
    root->addWidget(top);

    m_salesModel = new QueryTableModel(this);
    m_salesModel->setColumns(reversal::salesColumns());
    m_sales = grid(this, "gridSales", m_salesModel);
    root->addWidget(m_sales, 3);
    root->addWidget(new GridFooter(m_sales, m_salesModel, this));

    auto *detail = new QLabel(u("消费详单"), this);
    root->addWidget(detail);
    m_linesModel = new QueryTableModel(this);
    m_linesModel->setColumns(reversal::lineColumns());
    m_lines = grid(this, "gridLines", m_linesModel);
    root->addWidget(m_lines, 2);

    auto *bottom = new QHBoxLayout;
    auto *hint = new QLabel(reversal::hintText(), this);
    hint->setObjectName(u("lblHint"));
    bottom->addWidget(hint, 1);
    m_reverse = new QPushButton(u("冲帐"), this);
    m_reverse->setObjectName(u("fbtnReverse"));
    m_close = new QPushButton(u("返回"), this);
    m_close->setObjectName(u("fbtnClose"));
    bottom->addWidget(m_reverse);
    bottom->addWidget(m_close);
    root->addLayout(bottom);

    // activated fires only on a user choice. The setCurrentIndex calls inside chooseCardSales()
    // therefore do not call it again.
    connect(m_kind, &QComboBox::activated, this, [this](int index) { chooseCardSales(index == 0); });
    connect(m_reverse, &QPushButton::clicked, this, [this] { reverseCurrent(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_sales, &QTableView::clicked, this, [this] { listLines(); });
    // The selection model exists here because grid() already set the model. Together with the
    // click handler, this means clicking the current row again still reloads its lines.
    connect(m_sales->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { listLines(); });
    resize(960, 620);
}

Tfrmxf_CZ::~Tfrmxf_CZ() = default;

void Tfrmxf_CZ::run(AppContext &ctx, CardVerifier verifier, QWidget *parent)
{
    Tfrmxf_CZ w(ctx, std::move(verifier), parent);
    w.exec();
}

void Tfrmxf_CZ::open(AppContext &ctx, QWidget *parent)
{
    // The verifier comes from the checkout window's card verification dialog.
    run(ctx, Tfrmxf_KXF::cardVerificationDialog(ctx), parent);
}

void Tfrmxf_CZ::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show lists the sales.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    listSales();
}

void Tfrmxf_CZ::chooseCardSales(bool card)
{
    // Choosing index 1 clears the card id and every card field, then lists sales for the empty id.
    if (!card) {
        m_kind->setCurrentIndex(1);
        m_cardId.clear();
        m_cardField->clear();
        m_cardField->setEnabled(false);
        for (QLineEdit *e : {m_balance, m_name, m_typeName, m_rebate, m_points})
            e->clear();
        listSales();
        return;
    }
    // A missing verifier counts the same as a cancelled verification.
    const std::optional<QString> id = m_verifier ? m_verifier(this) : std::nullopt;
    if (!id) {
        // When there is no card id, the combo box returns to index 1 and nothing is reloaded.
        m_kind->setCurrentIndex(1);
        return;
    }
    std::optional<reversal::CardView> v;
    try {
        v = reversal::loadCard(m_ctx.db(), *id);
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
    m_kind->setCurrentIndex(0);
    m_cardId = *id;
    m_cardField->setEnabled(true);
    m_cardField->setText(*id);
    // The card fields are filled only when loadCard returns a card.
    if (v) {
        m_balance->setText(fmt::fixed2(v->balance));
        m_name->setText(v->name);
        m_typeName->setText(v->typeName);
        m_rebate->setText(fmt::general(v->rebate));
        m_points->setText(QString::number(v->points));
    }
    listSales();
}

void Tfrmxf_CZ::listSales()
{
    try {
        m_salesModel->setQuery(m_ctx.db(), reversal::salesQuery(m_cardId));
        m_salesModel->select();
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
    m_sales->resizeColumnsToContents();
    // The first sale is selected when one exists, then the lines are reloaded to match.
    if (m_salesModel->rowCount() > 0)
        m_sales->selectRow(0);
    listLines();
}

void Tfrmxf_CZ::listLines()
{
    const qint64 sale = currentSale();
    try {
        // A current sale of 0 means there are no sales, so the lines are cleared instead of
        // queried.
        if (sale == 0) {
            m_linesModel->clear();
            return;
        }
        m_linesModel->setQuery(m_ctx.db(), reversal::linesQuery(sale));
        m_linesModel->select();
        m_lines->resizeColumnsToContents();
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
}

qint64 Tfrmxf_CZ::currentSale() const
{
    if (!m_salesModel->hasRows())
        return 0;
    const QModelIndex i = m_sales->currentIndex();
    // The sale id is read from the ConsumeSN column of the current row, or from row 0 when there
    // is no current index.
    return m_salesModel->value(i.isValid() ? i.row() : 0, u("ConsumeSN")).toLongLong();
}

void Tfrmxf_CZ::reverseCurrent()
{
    // When reverseSale returns false, nothing is refreshed.
    if (!reversal::reverseSale(m_ctx, *m_prompter, currentSale()))
        return;
    // After a reversal in card mode, the balance, type, rebate and points are reloaded; the name
    // field is left as it is.
    if (!m_cardId.isEmpty()) {
        try {
            if (const auto v = reversal::loadCard(m_ctx.db(), m_cardId)) {
                m_balance->setText(fmt::fixed2(v->balance));
                m_typeName->setText(v->typeName);
                m_rebate->setText(fmt::general(v->rebate));
                m_points->setText(QString::number(v->points));
            }
        } catch (const DbError &e) {
            m_prompter->error(e.text());
        }
    }
    listSales();
}

} // namespace hy
