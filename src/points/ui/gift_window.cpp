/*
 * The gift-list dialog: a form of points, name and validity dates above a grid of the gifts that
 * points::giftStatement selects. "增加(&A)" passes the form to points::addGift and "删除(&D)" passes
 * the current row's ID and name to points::removeGift; each of them reloads the grid afterwards.
 * Enter walks the form fields, runs points::checkGift when it leaves the name and adds the gift
 * when it leaves the last date. Refusals name a field in Outcome::focus, which focusField maps to
 * a widget.
 */
#include "gift_window.h"

#include "core/app_context.h"
#include "core/db_error.h"
#include "core/query_table_model.h"
#include "points/gifts.h"
#include "points/points_texts.h"
#include "widgets/enter_chain.h"
#include "widgets/fit_grid_columns.h"
#include "widgets/message_box_prompter.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace hy {

Tfrmxf_ZKSP::Tfrmxf_ZKSP(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Tfrmxf_ZKSP"));
    setWindowTitle(QStringLiteral("添加可兑换的商品"));

    m_points = new QSpinBox(this);
    m_points->setObjectName(QStringLiteral("fedtPoints"));
    // Points are whole numbers from 0 to 100000000, typed only, as the spin buttons are hidden.
    m_points->setRange(0, 100000000);
    m_points->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_points->setAlignment(Qt::AlignRight);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("fedtName"));
    m_name->setMaxLength(50);
    // The dates come from the application clock: by default a gift is valid from today to 30 days
    // later.
    const QDate today = ctx.clock().today();
    m_from = new QDateEdit(today, this);
    m_to = new QDateEdit(today.addDays(30), this);
    for (QDateEdit *d : {m_from, m_to}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(8);
    // Puts a label and its field side by side: logical column c takes grid columns 2c and 2c+1, so
    // pair(1, 1) places "到结束期" in column 2 and the end date in column 3. The buddy lets the
    // label's mnemonic focus the field.
    auto pair = [&](int r, int c, const QString &text, QWidget *field) {
        auto *l = new QLabel(text, this);
        l->setBuddy(field);
        form->addWidget(l, r, c * 2, Qt::AlignRight);
        form->addWidget(field, r, c * 2 + 1);
    };
    pair(0, 0, QStringLiteral("使用积分"), m_points);
    pair(0, 1, QStringLiteral("礼品名称"), m_name);
    pair(1, 0, QStringLiteral("有效期从"), m_from);
    pair(1, 1, QStringLiteral("到结束期"), m_to);
    // Column 3 holds the fields of the second pair, which take the spare width.
    form->setColumnStretch(3, 1);

    m_model = new QueryTableModel(this);
    m_model->setColumns(points::giftColumns());
    m_model->setQuery(ctx.db(), points::giftStatement());
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of one text line plus 8 pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto *add = new QPushButton(QStringLiteral("增加(&A)"), this);
    add->setObjectName(QStringLiteral("fbtnAdd"));
    auto *remove = new QPushButton(QStringLiteral("删除(&D)"), this);
    remove->setObjectName(QStringLiteral("fbtnDelete"));
    auto *quit = new QPushButton(QStringLiteral("退出(&C)"), this);
    // Without auto-default, Enter in a field does not press a button, so it reaches the Enter
    // chain.
    for (QPushButton *b : {add, remove, quit})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(quit);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addWidget(m_grid, 1);
    outer->addLayout(buttons);
    resize(560, 420);

    connect(add, &QPushButton::clicked, this, &Tfrmxf_ZKSP::addGift);
    connect(remove, &QPushButton::clicked, this, &Tfrmxf_ZKSP::removeGift);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    m_chain = new EnterChain(this);
    m_chain->setFields({m_points, m_name, m_from, m_to});
    // The check of the whole form on leaving the name tells the chain whether the name was
    // accepted.
    m_chain->setHandler(m_name, [this] { return nameEntered(); });
    m_chain->setOnLast([this] { addGift(); });

    // The grid is filled before the dialog is first shown.
    reload();
    m_points->setFocus();
}

Tfrmxf_ZKSP::~Tfrmxf_ZKSP() = default;

Prompter &Tfrmxf_ZKSP::prompter()
{
    return *m_prompter;
}

// A database error is shown and the grid keeps what the model holds; the columns are fitted in
// either case.
void Tfrmxf_ZKSP::reload()
{
    try {
        m_model->select();
    } catch (const DbError &e) {
        prompter().error(e.text());
    }
    fitGridColumns(m_grid, m_model);
}

// Unknown field names and an empty name leave the focus where it is.
void Tfrmxf_ZKSP::focusField(const QString &field)
{
    if (field == points::fieldPoints())
        m_points->setFocus();
    else if (field == points::fieldEndDate())
        m_to->setFocus();
    else if (field == points::fieldName())
        m_name->setFocus();
}

bool Tfrmxf_ZKSP::nameEntered()
{
    // Commits the typed points so value() matches the text shown.
    m_points->interpretText();
    const Outcome checked =
        points::checkGift(m_ctx, prompter(), {m_name->text(), m_points->value(), m_from->date(), m_to->date()});
    if (!checked) {
        focusField(checked.focus);
        return false;
    }
    return true;
}

void Tfrmxf_ZKSP::addGift()
{
    m_points->interpretText();
    const Outcome done =
        points::addGift(m_ctx, prompter(), {m_name->text(), m_points->value(), m_from->date(), m_to->date()});
    // Only a refusal that names a field keeps the form as it is; a refusal without a field, like a
    // success, reloads the grid and clears the name.
    if (!done && !done.focus.isEmpty()) {
        focusField(done.focus);
        return;
    }
    reload();
    // Points and dates stay for the next gift; only the name is cleared.
    m_name->clear();
    m_points->setFocus();
}

void Tfrmxf_ZKSP::removeGift()
{
    const QModelIndex idx = m_grid->currentIndex();
    // Nothing happens without a current row or when the list has no rows.
    if (!idx.isValid() || !m_model->hasRows())
        return;
    points::removeGift(m_ctx, prompter(), m_model->value(idx.row(), QStringLiteral("ID")).toInt(),
                       m_model->value(idx.row(), QStringLiteral("ItemName")).toString());
    // The grid is reloaded whatever removeGift decided.
    reload();
}

void openGiftList(AppContext &ctx, QWidget *parent)
{
    Tfrmxf_ZKSP window(ctx, parent);
    window.exec();
}

} // namespace hy
