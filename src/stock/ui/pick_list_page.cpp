/*
 * Shows one pick list as a name box, add and delete buttons, and a one-column grid. Each action
 * goes to PickLists with the typed name or the selected id. The returned Outcome decides in
 * afterChange whether the list is read again or the focus only goes back to the name box. Row ids
 * are kept in the TextRowsModel beside the names, so delete works by id.
 */
#include "pick_list_page.h"

#include "core/app_context.h"
#include "core/db_error.h"
#include "core/prompter.h"
#include "widgets/list_grid.h"
#include "widgets/text_rows_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace hy {

PickListPage::PickListPage(AppContext &ctx, Prompter &prompter, PickList list, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_prompter(prompter), m_list(list)
{
    const PickListKind &k = PickLists::kind(list);
    auto *label = new QLabel(k.label, this);
    m_name = new QLineEdit(this);
    label->setBuddy(m_name);
    m_add = new QPushButton(QStringLiteral("新增(&A)"), this);
    m_delete = new QPushButton(QStringLiteral("删除(&D)"), this);
    // Not auto-default, so neither button becomes the default of an enclosing dialog and Return in
    // the name box reaches enterPressed.
    for (QPushButton *b : {m_add, m_delete})
        b->setAutoDefault(false);

    m_grid = new QTableView(this);
    m_model = new TextRowsModel({k.header}, this);
    m_grid->setModel(m_model);
    setupListGrid(m_grid);

    auto *top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_name, 1);
    top->addWidget(m_add);
    top->addWidget(m_delete);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);

    connect(m_add, &QPushButton::clicked, this, &PickListPage::addClicked);
    connect(m_delete, &QPushButton::clicked, this, &PickListPage::deleteClicked);
    connect(m_name, &QLineEdit::returnPressed, this, &PickListPage::enterPressed);
}

void PickListPage::reload()
{
    QList<int> ids;
    QList<QStringList> rows;
    try {
        for (const PickItem &item : PickLists::items(m_ctx.db(), m_list)) {
            ids << item.id;
            rows << QStringList{item.name};
        }
    } catch (const DbError &e) {
        m_prompter.error(e.text());
    }
    m_model->setRows(std::move(ids), std::move(rows));
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    m_name->setFocus();
}

void PickListPage::afterChange(const Outcome &outcome)
{
    // A success reloads, which also focuses the name box; a failure that names a field only puts
    // the focus back in the name box.
    if (outcome)
        reload();
    else if (!outcome.focus.isEmpty())
        m_name->setFocus();
}

void PickListPage::addClicked()
{
    afterChange(PickLists::add(m_ctx, m_prompter, m_list, m_name->text()));
}

void PickListPage::enterPressed()
{
    afterChange(PickLists::enter(m_ctx, m_prompter, m_list, m_name->text()));
}

void PickListPage::deleteClicked()
{
    const int row = currentOrFirstRow(m_grid);
    // An empty grid passes no id, leaving PickLists::remove to handle the missing selection.
    const std::optional<int> id = row < 0 ? std::nullopt : std::optional<int>(m_model->idAt(row));
    afterChange(PickLists::remove(m_ctx, m_prompter, m_list, id));
}

} // namespace hy
