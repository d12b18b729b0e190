/*
 * The discount-rules dialog for one card type. The constructor loads the form through
 * itemdiscounts::load. The first show ensures rows exist and fills two lists: goods without a rule
 * on the left, goods with an active rule on the right. Typing a code and pressing Enter looks up
 * the code and moves the left cursor to it. Enter in the second value field clicks Add, which
 * activates the current left row using that value. Clicking a row moves it across, and the >> and
 * << buttons act on every row. Each change ends with refresh(), which reloads both lists from the
 * database.
 */
#include "item_discount_window.h"

#include "item_rule_table_model.h"

#include "core/app_context.h"
#include "core/db_error.h"
#include "core/prompter.h"
#include "core/text_format.h"
#include "widgets/message_box_prompter.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace hy {

namespace {

using Col = ItemRuleTableModel::Column;

// Every list is read-only and selects one whole row at a time. Rows have a fixed height of 22
// pixels, row numbers are hidden, and the last column fills the remaining width.
QTableView *makeList(QWidget *parent, const char *name, QAbstractItemModel *model)
{
    auto *v = new QTableView(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->setDefaultSectionSize(22);
    v->verticalHeader()->hide();
    v->horizontalHeader()->setDefaultSectionSize(62);
    v->horizontalHeader()->setStretchLastSection(true);
    v->setAlternatingRowColors(true);
    return v;
}

QLineEdit *numberEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    auto *v = new QDoubleValidator(e);
    v->setLocale(QLocale::c());
    v->setNotation(QDoubleValidator::StandardNotation);
    e->setValidator(v);
    e->setAlignment(Qt::AlignRight);
    return e;
}

} // namespace

Tfrmxt_setzk::Tfrmxt_setzk(AppContext &ctx, int cardType, QWidget *parent, Prompter *prompter)
    : QDialog(parent), m_ctx(ctx)
{
    // cardType is set before loading. If itemdiscounts::load throws, m_form still carries the card
    // type that refresh() and the other queries use.
    m_form.cardType = cardType;
    m_prompter.set(prompter);
    setObjectName(QStringLiteral("Tfrmxt_setzk"));
    setWindowTitle(QStringLiteral("优惠方式"));
    buildUi();
    // A successful load replaces the whole form, card type included.
    guarded([&] { m_form = itemdiscounts::load(ctx.db(), cardType); });
    m_typeName->setText(m_form.typeName);
    showValues();
}

Tfrmxt_setzk::~Tfrmxt_setzk() = default;

void Tfrmxt_setzk::run(AppContext &ctx, int cardType, QWidget *parent)
{
    Tfrmxt_setzk w(ctx, cardType, parent);
    // The dialog result is ignored; this returns once the window is closed.
    w.exec();
}

// Only DbError is caught and reported; any other exception from fn propagates to the caller.
template <typename Fn>
bool Tfrmxt_setzk::guarded(Fn fn)
{
    try {
        fn();
        return true;
    } catch (const DbError &e) {
        m_prompter->error(e.text());
        return false;
    }
}

void Tfrmxt_setzk::buildUi()
{
    resize(980, 540);
    m_typeName = new QLineEdit(this);
    m_typeName->setObjectName(QStringLiteral("fedtKlx"));
    m_typeName->setReadOnly(true);
    m_first = numberEdit(this, "fedtMrzk");
    // The first value is display-only; only the second value is typed by the user.
    m_first->setReadOnly(true);
    m_second = numberEdit(this, "fedtXzk");
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("fedtBh"));
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("fcbYhfs"));
    // Index 0 is the rate kind and index 1 the special-price kind; kindChanged() relies on this
    // order.
    m_kind->addItems({itemdiscounts::rateKindText(), itemdiscounts::specialKindText()});

    auto *typeLabel = new QLabel(QStringLiteral("卡类型"), this);
    typeLabel->setBuddy(m_typeName);
    m_firstLabel = new QLabel(this);
    m_firstLabel->setObjectName(QStringLiteral("lblFirst"));
    m_firstLabel->setBuddy(m_first);
    m_secondLabel = new QLabel(this);
    m_secondLabel->setObjectName(QStringLiteral("lblSecond"));
    m_secondLabel->setBuddy(m_second);
    auto *codeLabel = new QLabel(QStringLiteral("编号"), this);
    codeLabel->setBuddy(m_code);
    auto *kindLabel = new QLabel(QStringLiteral("优惠方式"), this);
    kindLabel->setBuddy(m_kind);

    m_add = new QPushButton(QStringLiteral("添加(&A)"), this);
    m_add->setObjectName(QStringLiteral("fbtnAdd"));
    m_all = new QPushButton(QStringLiteral(">>"), this);
    m_all->setObjectName(QStringLiteral("fbtnAll"));
    m_none = new QPushButton(QStringLiteral("<<"), this);
    m_none->setObjectName(QStringLiteral("fbtnNone"));
    m_close = new QPushButton(QStringLiteral("返回(&E)"), this);
    m_close->setObjectName(QStringLiteral("fbtnClose"));
    for (QPushButton *b : {m_add, m_all, m_none, m_close}) {
        b->setAutoDefault(false);
        // No button is default or autoDefault, so Enter in a field never clicks a button
        // implicitly; only the explicit connection below does.
        b->setDefault(false);
    }

    auto *fields = new QGridLayout;
    fields->addWidget(typeLabel, 0, 0, Qt::AlignRight);
    fields->addWidget(m_typeName, 0, 1);
    fields->addWidget(m_firstLabel, 0, 2, Qt::AlignRight);
    fields->addWidget(m_first, 0, 3);
    fields->addWidget(m_secondLabel, 0, 4, Qt::AlignRight);
    fields->addWidget(m_second, 0, 5);
    fields->addWidget(codeLabel, 1, 0, Qt::AlignRight);
    fields->addWidget(m_code, 1, 1);
    fields->addWidget(kindLabel, 1, 2, Qt::AlignRight);
    fields->addWidget(m_kind, 1, 3);
    // The Add button sits under the second value field. Column 4 of this row is left empty.
    fields->addWidget(m_add, 1, 5);
    fields->setColumnStretch(1, 2);
    fields->setColumnStretch(3, 1);
    fields->setColumnStretch(5, 1);

    m_leftModel = new ItemRuleTableModel({{Col::Name, QStringLiteral("名称")},
                                          {Col::Unit, QStringLiteral("单位")},
                                          {Col::Code, QStringLiteral("编号")},
                                          {Col::Price, QStringLiteral("原价")}},
                                         this);
    m_rightModel = new ItemRuleTableModel({{Col::Name, QStringLiteral("名称")},
                                           {Col::ListPrice, QStringLiteral("原价")},
                                           {Col::Rate, QStringLiteral("折扣率")},
                                           {Col::Special, QStringLiteral("优惠价")},
                                           {Col::Unit, QStringLiteral("单位")},
                                           {Col::Kind, QStringLiteral("优惠方式")},
                                           {Col::Code, QStringLiteral("简码")},
                                           {Col::Price, QStringLiteral("售价")}},
                                          this);
    m_left = makeList(this, "dbgLeft", m_leftModel);
    m_right = makeList(this, "dbgRight", m_rightModel);
    m_left->setColumnWidth(0, 130);
    m_right->setColumnWidth(0, 130);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_all);
    middle->addWidget(m_none);
    middle->addStretch();
    auto *lists = new QHBoxLayout;
    // The left and right lists share the width in a 4 to 6 ratio, with the >> and << buttons
    // centred between them.
    lists->addWidget(m_left, 4);
    lists->addLayout(middle);
    lists->addWidget(m_right, 6);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_close);

    auto *root = new QVBoxLayout(this);
    root->addLayout(fields);
    root->addLayout(lists, 1);
    root->addLayout(bottom);

    // addItems above already set index 0 before this connection was made, so construction does not
    // call kindChanged().
    connect(m_kind, &QComboBox::currentIndexChanged, this, &Tfrmxt_setzk::kindChanged);
    connect(m_code, &QLineEdit::returnPressed, this, &Tfrmxt_setzk::codeEntered);
    // Enter in the second value field clicks Add, which runs addCurrent().
    connect(m_second, &QLineEdit::returnPressed, m_add, &QPushButton::click);
    connect(m_add, &QPushButton::clicked, this, &Tfrmxt_setzk::addCurrent);
    connect(m_all, &QPushButton::clicked, this, &Tfrmxt_setzk::activateAll);
    connect(m_none, &QPushButton::clicked, this, &Tfrmxt_setzk::deactivateAll);
    // Return closes the dialog with result 2.
    connect(m_close, &QPushButton::clicked, this, [this] { done(2); });
    // A single click on a left row activates it at once, and a click on a right row deactivates
    // it.
    connect(m_left, &QTableView::clicked, this, [this](const QModelIndex &i) { activateRow(i.row()); });
    connect(m_right, &QTableView::clicked, this, [this](const QModelIndex &i) { deactivateRow(i.row()); });
}

void Tfrmxt_setzk::showValues()
{
    // The label text depends on the form's current kind.
    m_firstLabel->setText(m_form.firstLabel());
    m_secondLabel->setText(m_form.secondLabel());
    m_first->setText(fmt::general(m_form.first));
    m_second->setText(fmt::general(m_form.second));
}

void Tfrmxt_setzk::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_shown limits ensureRows and the first fill to the first show. Later shows, such as a
    // restore after minimising, do not repeat them.
    if (m_shown)
        return;
    m_shown = true;
    itemdiscounts::ensureRows(m_ctx, *m_prompter, m_form);
    refresh();
    m_code->setFocus();
    m_code->selectAll();
}

void Tfrmxt_setzk::refresh()
{
    // Both lists are replaced in full. If the left read throws, the right read is skipped and the
    // right list keeps its old rows.
    guarded([this] {
        m_leftModel->setRows(itemdiscounts::inactiveRows(m_ctx.db(), m_form.cardType));
        m_rightModel->setRows(itemdiscounts::activeRows(m_ctx.db(), m_form.cardType));
    });
    // The cursor goes back to row 0 in each non-empty list after every reload.
    if (m_leftModel->rowCount() > 0)
        m_left->setCurrentIndex(m_leftModel->index(0, 0));
    if (m_rightModel->rowCount() > 0)
        m_right->setCurrentIndex(m_rightModel->index(0, 0));
}

void Tfrmxt_setzk::kindChanged(int index)
{
    // Index 1 selects special price; any other index, -1 included, falls back to rate.
    m_form.kind = index == 1 ? itemdiscounts::Kind::SpecialPrice : itemdiscounts::Kind::Rate;
    // The lookup uses the code currently typed, so switching kind recomputes the values for that
    // code.
    guarded([this] { itemdiscounts::lookUp(m_ctx.db(), m_form, m_code->text()); });
    showValues();
}

void Tfrmxt_setzk::codeEntered()
{
    const QString code = m_code->text();
    guarded([&] { itemdiscounts::lookUp(m_ctx.db(), m_form, code); });
    showValues();
    // This test uses the left list's row count from before the reload a few lines down.
    if (m_leftModel->rowCount() > 0) {
        m_second->setFocus();
        m_second->selectAll();
    }
    guarded([this] { m_leftModel->setRows(itemdiscounts::inactiveRows(m_ctx.db(), m_form.cardType)); });
    // The cursor goes to the typed goods so that "添加(&A)" acts on it.
    const int found = itemdiscounts::indexOfCode(m_leftModel->rows(), code);
    if (m_leftModel->rowCount() > 0) {
        // If the typed code matches, for example, the third left row, found is 2 and the cursor
        // lands there; if nothing matches, found is negative and the cursor goes to row 0.
        const QModelIndex at = m_leftModel->index(found >= 0 ? found : 0, 0);
        m_left->setCurrentIndex(at);
        m_left->scrollTo(at);
    }
}

void Tfrmxt_setzk::activateRow(int row)
{
    const ItemRuleRow *r = m_leftModel->row(row);
    // row() returns null for any index out of range, -1 included, so nothing is activated.
    if (!r)
        return;
    // The row is copied so the data passed on does not depend on the model's storage, which
    // refresh() replaces.
    const ItemRuleRow target = *r;
    // The second value is read fresh from the field on each activation. Text that does not parse
    // becomes 0.
    m_form.second = QLocale::c().toDouble(m_second->text().trimmed());
    itemdiscounts::activate(m_ctx, *m_prompter, m_form, target);
    refresh();
}

void Tfrmxt_setzk::addCurrent()
{
    // With no current left row, -1 is passed and activateRow() does nothing. The code field is
    // still cleared and focused.
    activateRow(m_left->currentIndex().isValid() ? m_left->currentIndex().row() : -1);
    m_code->clear();
    m_code->setFocus();
}

void Tfrmxt_setzk::deactivateRow(int row)
{
    const ItemRuleRow *r = m_rightModel->row(row);
    if (!r)
        return;
    const ItemRuleRow target = *r;
    itemdiscounts::deactivate(m_ctx, *m_prompter, m_form, target);
    refresh();
}

void Tfrmxt_setzk::activateAll()
{
    m_form.second = QLocale::c().toDouble(m_second->text().trimmed());
    itemdiscounts::activateAll(m_ctx, *m_prompter, m_form);
    refresh();
}

void Tfrmxt_setzk::deactivateAll()
{
    const QModelIndex cur = m_right->currentIndex();
    // The special price comes from the current right row, or from row 0 when there is no current
    // row. It is 0.0 when the right list is empty.
    const ItemRuleRow *r = m_rightModel->row(cur.isValid() ? cur.row() : 0);
    const double special = r ? r->special : 0.0;
    itemdiscounts::deactivateAll(m_ctx, *m_prompter, m_form, special);
    refresh();
    m_code->setFocus();
}

} // namespace hy
