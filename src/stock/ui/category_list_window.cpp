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

Tfrmxf_ItemTypeGL::Tfrmxf_ItemTypeGL(AppContext &ctx, QWidget *parent) : TfrmkyBase(ctx, parent)
{
    setObjectName(QStringLiteral("Tfrmxf_ItemTypeGL"));
    setWindowTitle(QStringLiteral("商品分类"));
    setListKey(QString());
    resize(640, 520);

    actAdd()->setText(QStringLiteral("新增(&A)"));
    actModify()->setText(QStringLiteral("修改(&M)"));
    actDelete()->setText(QStringLiteral("删除(&D)"));
    actExport()->setText(QStringLiteral("导出(&O)"));
    actExport()->setVisible(true);
    actPrint()->setVisible(false);
    actReturn()->setText(QStringLiteral("返回(&R)"));

    m_openDialog = [this](EditMode mode, int id) { return openCategoryDialog(context(), this, mode, id); };

    QWidget *panel = bottomPanel();
    m_fedtName = new QLineEdit(panel);
    m_fedtName->setObjectName(QStringLiteral("fedtName"));
    m_fedtName->setMaxLength(100);
    auto *label = new QLabel(QStringLiteral("名称："), panel);
    label->setBuddy(m_fedtName);
    m_fbtnQuery = new QPushButton(QStringLiteral("查询(&F)"), panel);
    m_fbtnQuery->setObjectName(QStringLiteral("fbtnQuery"));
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
    connect(grid(), &QTableView::doubleClicked, this, [this] { onModify(); });
}

void Tfrmxf_ItemTypeGL::query()
{
    model()->setQuery(context().db(), categories::searchStatement(m_fedtName->text()));
    reload();
}

void Tfrmxf_ItemTypeGL::onAdd()
{
    if (m_openDialog(EditMode::Add, -1) == QDialog::Accepted)
        reload();
}

void Tfrmxf_ItemTypeGL::onModify()
{
    if (currentRow() < 0)
        return;
    if (m_openDialog(EditMode::Modify, currentValue(QStringLiteral("id")).toInt()) == QDialog::Accepted)
        reload();
}

void Tfrmxf_ItemTypeGL::onDelete()
{
    if (currentRow() < 0)
        return;
    if (categories::remove(context(), prompter(), currentValue(QStringLiteral("id")).toInt(),
                           currentValue(QStringLiteral("cpname")).toString()))
        reload();
}

void openCategoryList(AppContext &ctx, QWidget *parent)
{
    Tfrmxf_ItemTypeGL window(ctx, parent);
    window.exec();
}

} // namespace hy
