/*
 * Builds the prospects dialog: a search group, a grid over a QueryTableModel, six entry fields and
 * the action buttons. The model begins on the full list, and search swaps in a filtered query.
 * Each change ends in reload, which shows DbError through the window's prompter. A grid click
 * copies a row into the entry fields and records its id in m_pickedId. The notes update uses that
 * id, and adding a prospect or deleting the picked one resets it to 0.
 */
#include "prospects_window.h"

#include "core/db_error.h"
#include "members/prospects.h"
#include "widgets/desktop_files.h"
#include "widgets/enter_chain.h"
#include "widgets/grid_columns.h"
#include "widgets/list_grid.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace hy {

Tfrmydxx::Tfrmydxx(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Tfrmydxx"));
    setWindowTitle(QStringLiteral("意向客户"));

    // Puts the caption in grid column 2*col and the field in 2*col+1, with the label as buddy so
    // its mnemonic focuses the field; e.g. col 2 uses columns 4 and 5, leaving column 6 for the
    // row's button.
    const auto labelled = [](QGridLayout *grid, QWidget *owner, const char *caption, QWidget *field, int row, int col) {
        auto *label = new QLabel(QString::fromUtf8(caption), owner);
        label->setBuddy(field);
        grid->addWidget(label, row, col * 2);
        grid->addWidget(field, row, col * 2 + 1);
    };

    auto *searchGroup = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *searchGrid = new QGridLayout(searchGroup);
    m_condition = new QLineEdit(searchGroup);
    m_condition->setObjectName(QStringLiteral("fedtCondition"));
    m_condition->setPlaceholderText(QStringLiteral("可以按电话和姓名进行模糊查询"));
    m_condition->setToolTip(m_condition->placeholderText());
    m_start = new QDateTimeEdit(searchGroup);
    m_end = new QDateTimeEdit(searchGroup);
    for (QDateTimeEdit *d : {m_start, m_end}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    m_start->setObjectName(QStringLiteral("fedtStart"));
    m_end->setObjectName(QStringLiteral("fedtEnd"));
    m_stats = new QPushButton(QStringLiteral("统计(&T)"), searchGroup);
    // Without this a QDialog can make the button its default and press it on Enter in a line edit;
    // all buttons here turn it off, leaving Enter to the EnterChain.
    m_stats->setAutoDefault(false);
    labelled(searchGrid, searchGroup, "条件：", m_condition, 0, 0);
    labelled(searchGrid, searchGroup, "开始：", m_start, 0, 1);
    labelled(searchGrid, searchGroup, "结束：", m_end, 0, 2);
    searchGrid->addWidget(m_stats, 0, 6);
    searchGrid->setColumnStretch(1, 1);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    setupListGrid(m_grid);
    m_model = new QueryTableModel(this);
    // Widths are applied after setModel, from the same column list the model was given.
    m_model->setColumns(prospects::columns());
    m_grid->setModel(m_model);
    applyColumnWidths(m_grid, m_model->columns());

    auto *entryGroup = new QGroupBox(QStringLiteral("增加信息"), this);
    auto *entryGrid = new QGridLayout(entryGroup);
    const auto field = [&](const char *name) {
        auto *e = new QLineEdit(entryGroup);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    m_name = field("fedtName");
    m_telephone = field("fedtTel");
    m_address = field("fedtAddr");
    m_sex = field("fedtSex");
    m_email = field("fedtEmail");
    m_notes = field("fedtNotes");
    labelled(entryGrid, entryGroup, "姓名：", m_name, 0, 0);
    labelled(entryGrid, entryGroup, "电话：", m_telephone, 0, 1);
    labelled(entryGrid, entryGroup, "地址：", m_address, 0, 2);
    labelled(entryGrid, entryGroup, "性别：", m_sex, 1, 0);
    labelled(entryGrid, entryGroup, "邮箱：", m_email, 1, 1);
    labelled(entryGrid, entryGroup, "备注：", m_notes, 1, 2);
    m_add = new QPushButton(QStringLiteral("新增(&A)"), entryGroup);
    m_add->setAutoDefault(false);
    entryGrid->addWidget(m_add, 1, 6);

    m_export = new QPushButton(QStringLiteral("导出(&O)"), this);
    m_delete = new QPushButton(QStringLiteral("删除(&D)"), this);
    for (QPushButton *b : {m_export, m_delete})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_export);
    buttons->addWidget(m_delete);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(searchGroup);
    outer->addWidget(m_grid, 1);
    outer->addWidget(entryGroup);
    outer->addLayout(buttons);
    resize(900, 560);

    // Every keystroke in the condition runs search, which sets a new query from the three inputs
    // and reloads; 统计 does the same after a change of period.
    connect(m_condition, &QLineEdit::textChanged, this, &Tfrmydxx::search);
    connect(m_stats, &QPushButton::clicked, this, &Tfrmydxx::search);
    connect(m_add, &QPushButton::clicked, this, &Tfrmydxx::addProspect);
    connect(m_delete, &QPushButton::clicked, this, &Tfrmydxx::deleteProspect);
    connect(m_export, &QPushButton::clicked, this, &Tfrmydxx::exportProspects);
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex &i) { pickRow(i.row()); });

    // Enter: name, telephone, address, sex, e-mail, notes; in the notes it
    // stores them into the prospect picked in the grid.
    auto *chain = new EnterChain(this);
    chain->setFields({m_name, m_telephone, m_address, m_sex, m_email, m_notes});
    chain->setOnLast([this] { updateNotes(); });

    // The period starts at midnight today and ends at the context's current time, e.g. at 14:30 it
    // runs from 00:00:00 to 14:30:00.
    const QDateTime now = ctx.now();
    m_start->setDateTime(QDateTime(now.date(), QTime(0, 0)));
    m_end->setDateTime(now);
    // The first load shows every prospect, ignoring condition and period until search runs.
    m_model->setQuery(ctx.db(), prospects::allQuery());
    reload();
}

void Tfrmydxx::reload()
{
    try {
        // Errors from select are shown, not thrown, so a failed reload leaves the window open.
        m_model->select();
    } catch (const DbError &e) {
        prompter().error(e.text());
    }
}

void Tfrmydxx::search()
{
    m_model->setQuery(m_ctx.db(), prospects::searchQuery(m_condition->text(), m_start->dateTime(), m_end->dateTime()));
    reload();
}

void Tfrmydxx::pickRow(int row)
{
    // Guards against an invalid index (row -1) and rows past the end of the model.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const auto text = [&](const char *f) { return m_model->value(row, QString::fromLatin1(f)).toString(); };
    m_name->setText(text("xname"));
    m_telephone->setText(text("xtel"));
    m_address->setText(text("xadd"));
    m_notes->setText(text("xbz"));
    m_sex->setText(text("xb"));
    m_email->setText(text("yx"));
    m_pickedId = m_model->value(row, QStringLiteral("id")).toInt();
}

void Tfrmydxx::addProspect()
{
    prospects::ProspectInput in{m_name->text(), m_telephone->text(), m_address->text(),
                                m_sex->text(),  m_email->text(),     m_notes->text()};
    // prospects::add gives its own messages through the prompter; on refusal the fields keep their
    // text and focus returns to the name.
    if (!prospects::add(m_ctx, prompter(), in)) {
        m_name->setFocus();
        return;
    }
    reload();
    for (QLineEdit *e : {m_name, m_telephone, m_address, m_sex, m_email, m_notes})
        e->clear();
    // The cleared fields belong to no prospect, so Enter in the notes after adding cannot change
    // the previous pick.
    m_pickedId = 0;
    m_name->setFocus();
}

void Tfrmydxx::updateNotes()
{
    // Passes the picked id with the current name and notes; what id 0 does is up to
    // prospects::updateNotes, and the grid reloads only on success.
    if (prospects::updateNotes(m_ctx, prompter(), m_pickedId, m_name->text(), m_notes->text()))
        reload();
}

void Tfrmydxx::deleteProspect()
{
    // The row comes from currentOrFirstRow; a negative result means there is nothing to delete.
    const int row = currentOrFirstRow(m_grid);
    if (row < 0)
        return;
    const int id = m_model->value(row, QStringLiteral("id")).toInt();
    try {
        prospects::remove(m_ctx.db(), id);
    } catch (const DbError &e) {
        prompter().error(e.text());
        return;
    }
    // Clearing the id keeps a later notes update from aiming at the deleted row.
    if (id == m_pickedId)
        m_pickedId = 0;
    reload();
}

void Tfrmydxx::exportProspects()
{
    // Exports the model's rows with the prompter and the desktop file opener.
    exportList(*m_model, m_ctx, prompter(), desktopFileOpener());
}

void openProspectsWindow(AppContext &ctx, QWidget *parent)
{
    Tfrmydxx window(ctx, parent);
    window.exec();
}

} // namespace hy
