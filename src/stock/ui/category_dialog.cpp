/*
 * Shows a small form to add or change one category: a name box, a remark box, an OK button and a
 * close button. The constructor builds the form and, in Modify mode, fills it from
 * categories::load. save() then hands a CategoryRecord to categories::add or categories::modify,
 * which report problems through the prompter. The dialog is accepted only when the Outcome is ok.
 */
#include "category_dialog.h"

#include "core/app_context.h"
#include "core/db_error.h"
#include "stock/category_editor.h"
#include "widgets/button_row.h"
#include "widgets/enter_chain.h"
#include "widgets/message_box_prompter.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hy {

Tfrmxf_ItemType::Tfrmxf_ItemType(AppContext &ctx, EditMode mode, int id, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_modify(mode == EditMode::Modify), m_id(id)
{
    setObjectName(QStringLiteral("Tfrmxf_ItemType"));
    setWindowTitle(m_modify ? QStringLiteral("修改商品分类") : QStringLiteral("增加商品分类"));

    m_name = new QLineEdit(this);
    // The limits of 100 characters for the name and 250 for the remark stop typing at that length.
    m_name->setMaxLength(100);
    m_remark = new QLineEdit(this);
    m_remark->setMaxLength(250);
    auto *form = new QFormLayout;
    auto *nameLabel = new QLabel(QStringLiteral("分类名称"), this);
    nameLabel->setBuddy(m_name);
    auto *remarkLabel = new QLabel(QStringLiteral("备注信息"), this);
    remarkLabel->setBuddy(m_remark);
    form->addRow(nameLabel, m_name);
    form->addRow(remarkLabel, m_remark);

    auto *buttons = new ButtonRow(this);
    m_ok = buttons->add(QStringLiteral("确定(&O)"));
    m_cancel = buttons->addClose(this, QStringLiteral("退出(&C)"));
    connect(m_ok, &QPushButton::clicked, this, &Tfrmxf_ItemType::save);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addLayout(buttons);
    setMinimumWidth(380);

    m_chain = new EnterChain(this);
    m_chain->setFields({m_name, m_remark});
    // Return moves from the name to the remark, and Return in the remark saves just as OK does.
    m_chain->setOnLast([this] { save(); });

    if (m_modify) {
        try {
            // An empty result, such as an id with no row, leaves both boxes blank. A database
            // error is shown, and the dialog still opens.
            if (const auto c = categories::load(m_ctx.db(), m_id)) {
                m_name->setText(c->name);
                m_remark->setText(c->remark);
            }
        } catch (const DbError &e) {
            MessageBoxPrompter(this).error(e.text());
        }
    }
    m_name->setFocus();
}

void Tfrmxf_ItemType::save()
{
    MessageBoxPrompter prompter(this);
    const CategoryRecord c{m_id, m_name->text(), m_remark->text()};
    // In Add mode m_id still goes into the record, with the default of -1.
    const Outcome out = m_modify ? categories::modify(m_ctx, prompter, m_id, c) : categories::add(m_ctx, prompter, c);
    if (out.ok) {
        accept();
        return;
    }
    // A refused save keeps the dialog open. Focus moves only for a refusal that names the name
    // field; other refusals leave it where it was.
    if (out.focus == categories::fieldName())
        m_name->setFocus(Qt::OtherFocusReason);
}

int openCategoryDialog(AppContext &ctx, QWidget *parent, EditMode mode, int id)
{
    Tfrmxf_ItemType dialog(ctx, mode, id, parent);
    return dialog.exec();
}

} // namespace hy
