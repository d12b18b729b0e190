/*
 * Builds the operator list window on the shared list-window base. It adds a bottom row with
 * account and name filters and a find button, and handlers for adding, changing and deleting
 * operators. Every query goes through runQuery, which remembers the filter it ran, fetches the
 * usernum sum used to build the columns, installs the query and reloads. refresh reruns that
 * remembered filter after a dialog saves or a delete succeeds, and the list opens unfiltered.
 */
#include "operator_list_window.h"

#include "admin/operators.h"
#include "core/db_error.h"
#include "operator_dialog.h"
#include "widgets/enter_chain.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace hy {

Tfrmxt_CZYGL::Tfrmxt_CZYGL(AppContext &ctx, QWidget *parent)
    : TfrmkyBase(ctx, parent, ListWindowConfig::editable(QStringLiteral("操作员信息表")))
{
    setObjectName(QStringLiteral("Tfrmxt_CZYGL"));
    setWindowTitle(QStringLiteral("系统帐号管理"));
    actAdd()->setText(QStringLiteral("新增(&A)"));
    actModify()->setText(QStringLiteral("修改(&M)"));
    actDelete()->setText(QStringLiteral("删除(&D)"));
    actExport()->setText(QStringLiteral("导出(&O)"));
    actExport()->setVisible(true);
    actPrint()->setVisible(false);
    actReturn()->setText(QStringLiteral("返回(&R)"));
    // Double-clicking a row acts like 修改, including onModify's check that a row is current.
    connect(grid(), &QTableView::doubleClicked, this, [this] { onModify(); });

    auto *row = new QHBoxLayout(bottomPanel());
    row->setContentsMargins(8, 4, 8, 4);
    m_userId = new QLineEdit(bottomPanel());
    m_userId->setObjectName(QStringLiteral("fedtUserID"));
    m_name = new QLineEdit(bottomPanel());
    m_name->setObjectName(QStringLiteral("fedtUserName"));
    auto *idLabel = new QLabel(QStringLiteral("帐号："), bottomPanel());
    idLabel->setBuddy(m_userId);
    auto *nameLabel = new QLabel(QStringLiteral("姓名："), bottomPanel());
    nameLabel->setBuddy(m_name);
    auto *find = new QPushButton(QStringLiteral("查询(&F)"), bottomPanel());
    find->setObjectName(QStringLiteral("fbtnFind"));
    row->addWidget(idLabel);
    row->addWidget(m_userId);
    row->addWidget(nameLabel);
    row->addWidget(m_name);
    row->addWidget(find);
    row->addStretch();
    connect(find, &QPushButton::clicked, this, &Tfrmxt_CZYGL::search);
    // Enter in either field searches.
    for (QLineEdit *field : {m_userId, m_name}) {
        // A chain holding only this field makes it the last field, so Enter in it goes straight to
        // search.
        auto *chain = new EnterChain(this);
        chain->setFields({field});
        chain->setOnLast([this] { search(); });
    }
    resize(760, 480);
}

Tfrmxt_CZYGL::~Tfrmxt_CZYGL() = default;

void Tfrmxt_CZYGL::runQuery(const QString &userId, const QString &name)
{
    // Stored before querying so refresh repeats this filter even after the filter fields have been
    // edited.
    m_shownUserId = userId;
    m_shownName = name;
    const QueryTableModel::Query q = operators::listQuery(userId, name);
    // If the sum query fails, the columns are built with 0 and the error is shown once, by reload.
    double sum = 0;
    try {
        sum = operators::usernumSum(context().db(), q);
    } catch (const DbError &) {
        // reload() below reports the error.
    }
    // The columns depend on the sum, so they are set before the query is installed.
    model()->setColumns(operators::listColumns(sum));
    model()->setQuery(context().db(), q);
    reload();
}

void Tfrmxt_CZYGL::refresh()
{
    // The same filter again, with a fresh count in the footer.
    runQuery(m_shownUserId, m_shownName);
}

void Tfrmxt_CZYGL::openList()
{
    runQuery({}, {});
}

void Tfrmxt_CZYGL::search()
{
    runQuery(m_userId->text(), m_name->text());
}

void Tfrmxt_CZYGL::onAdd()
{
    if (Tfrmxt_AddCZY::run(context(), OperatorMode::Add, {}, this))
        refresh();
}

void Tfrmxt_CZYGL::onModify()
{
    // No current row means there is nothing to change.
    if (currentRow() < 0)
        return;
    if (Tfrmxt_AddCZY::run(context(), OperatorMode::Modify, currentValue(QStringLiteral("UserID")).toString(), this))
        refresh();
}

void Tfrmxt_CZYGL::onDelete()
{
    if (currentRow() < 0)
        return;
    // remove reports through the window's prompter, and the list reloads only when it returns
    // true.
    if (operators::remove(context(), prompter(), currentValue(QStringLiteral("UserID")).toString()))
        refresh();
}

void openOperatorList(AppContext &ctx, QWidget *parent)
{
    // Stack-owned and modal, so the window is destroyed as soon as exec returns.
    Tfrmxt_CZYGL window(ctx, parent);
    window.exec();
}

} // namespace hy
