/*
 * Builds the card range dialog: two fields, an add button and a grid whose QueryTableModel shows
 * cardranges::listQuery. Adding hands the typed start and end to cardranges::add. On success the
 * grid is queried again; on refusal, focus moves to the field the outcome names. The grid is first
 * filled when the dialog is shown, not in the constructor.
 */
#include "card_range_window.h"

#include "core/db_error.h"
#include "core/query_table_model.h"
#include "widgets/enter_chain.h"
#include "widgets/message_box_prompter.h"
#include "widgets/window_placement.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace hy {

TForm3::TForm3(AppContext &ctx, QWidget *parent, Prompter *prompter) : QDialog(parent), m_ctx(ctx)
{
    m_prompter.set(prompter);
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(QStringLiteral("设置卡号段"));

    m_start = new QLineEdit(this);
    m_start->setObjectName(QStringLiteral("fedtStart"));
    m_end = new QLineEdit(this);
    m_end->setObjectName(QStringLiteral("fedtEnd"));
    auto *startLabel = new QLabel(QStringLiteral("开始号段："), this);
    startLabel->setBuddy(m_start);
    auto *endLabel = new QLabel(QStringLiteral("结束号段："), this);
    endLabel->setBuddy(m_end);
    auto *addButton = new QPushButton(QStringLiteral("添加(&A)"), this);
    addButton->setObjectName(QStringLiteral("fbtnAdd"));

    m_model = new QueryTableModel(this);
    m_model->setColumns(cardranges::listColumns());
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 60);
    m_grid->setColumnWidth(1, 160);

    auto *fields = new QGridLayout;
    fields->addWidget(startLabel, 0, 0);
    fields->addWidget(m_start, 0, 1);
    fields->addWidget(endLabel, 0, 2);
    fields->addWidget(m_end, 0, 3);
    fields->addWidget(addButton, 0, 4);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_grid, 1);
    resize(560, 360);

    connect(addButton, &QPushButton::clicked, this, &TForm3::add);
    // The chain covers the two fields, and Enter on the last one runs add, the same as the button.
    auto *chain = new EnterChain(this);
    chain->setFields({m_start, m_end});
    chain->setOnLast([this] { add(); });
}

TForm3::~TForm3() = default;

void TForm3::reload()
{
    try {
        // A DbError from setting or running the query is shown, and the dialog stays open.
        m_model->setQuery(m_ctx.db(), cardranges::listQuery());
        m_model->select();
    } catch (const DbError &e) {
        m_prompter->error(e.text());
    }
}

void TForm3::add()
{
    CardRangeInput in;
    in.start = m_start->text();
    in.end = m_end->text();
    const Outcome out = cardranges::add(m_ctx, *m_prompter, in);
    // The typed texts are left in the fields after a successful add.
    if (out) {
        reload();
        return;
    }
    // Any other focus value leaves the focus where it was.
    if (out.focus == CardRangeInput::startField())
        m_start->setFocus(Qt::OtherFocusReason);
    else if (out.focus == CardRangeInput::endField())
        m_end->setFocus(Qt::OtherFocusReason);
}

void TForm3::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the show started by exec centres, fills the grid and focuses; spontaneous shows from
    // the window system, such as restoring, do not requery or move the dialog.
    if (!event->spontaneous()) {
        centreOnScreen(this);
        reload();
        m_start->setFocus(Qt::OtherFocusReason);
    }
}

void openCardRangeWindow(AppContext &ctx, QWidget *parent)
{
    // A modal dialog on the stack, destroyed when exec returns.
    TForm3 window(ctx, parent);
    window.exec();
}

} // namespace hy
