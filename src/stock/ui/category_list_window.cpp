/*
 * Builds the modal category list on the shared list-window base. The base's add, modify and remove
 * actions go to the category dialog and to categories::remove, and a name filter sits in the
 * bottom panel. Add and modify call through m_openDialog when the action runs, so a replacement
 * installed with setDialogOpener after construction is the one that gets called.
 */
#include "category_list_window.h"

#include "stock/category_editor.h"
#include "stock/ui/category_dialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace hy {

namespace {

// Builds an editable list configuration with an empty title string and the print action hidden.
ListWindowConfig listConfig()
{
    ListWindowConfig c = ListWindowConfig::editable(QString());
    c.print.visible = false;
    return c;
}

} // namespace

Tfrmxf_ItemTypeGL::Tfrmxf_ItemTypeGL(AppContext &ctx, QWidget *parent) : TfrmkyBase(ctx, parent, listConfig())
{
    setObjectName(QStringLiteral("Tfrmxf_ItemTypeGL"));
    setWindowTitle(QStringLiteral("商品分类"));
    resize(640, 520);

    m_openDialog = [this](EditMode mode, int id) { return openCategoryDialog(context(), this, mode, id); };
    // Add and modify report success only when the dialog returns QDialog::Accepted. Remove passes
    // the current row's cpname value along with the id.
    setEditing(
        {.keyField = QStringLiteral("id"),
         .add = [this] { return m_openDialog(EditMode::Add, -1) == QDialog::Accepted; },
         .modify =
             [this](const QVariant &id) { return m_openDialog(EditMode::Modify, id.toInt()) == QDialog::Accepted; },
         .remove =
             [this](const QVariant &id) {
                 return categories::remove(context(), prompter(), id.toInt(),
                                           currentValue(QStringLiteral("cpname")).toString())
                     .ok;
             }});

    QWidget *panel = bottomPanel();
    m_fedtName = new QLineEdit(panel);
    m_fedtName->setObjectName(QStringLiteral("fedtName"));
    m_fedtName->setMaxLength(100);
    auto *label = new QLabel(QStringLiteral("名称："), panel);
    label->setBuddy(m_fedtName);
    m_fbtnQuery = new QPushButton(QStringLiteral("查询(&F)"), panel);
    m_fbtnQuery->setObjectName(QStringLiteral("fbtnQuery"));
    // The query button never becomes the default button, so Return in the name box reaches query
    // only through the returnPressed connection.
    m_fbtnQuery->setAutoDefault(false);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(label);
    row->addWidget(m_fedtName, 1);
    row->addWidget(m_fbtnQuery);
    row->addStretch(1);
    connect(m_fbtnQuery, &QPushButton::clicked, this, &Tfrmxf_ItemTypeGL::query);
    connect(m_fedtName, &QLineEdit::returnPressed, this, &Tfrmxf_ItemTypeGL::query);

    model()->setColumns(categories::listColumns());
    model()->setQuery(ctx.db(), categories::listStatement());
}

void Tfrmxf_ItemTypeGL::query()
{
    // Swaps the model's statement for the search statement built from the typed name and reloads.
    // The name is passed as typed, including when it is empty.
    model()->setQuery(context().db(), categories::searchStatement(m_fedtName->text()));
    reload();
}

void openCategoryList(AppContext &ctx, QWidget *parent)
{
    // The window lives on the stack, and exec() blocks until it closes.
    Tfrmxf_ItemTypeGL window(ctx, parent);
    window.exec();
}

} // namespace hy
