/*
 * Builds the member summary window on the shared list base. memberListConfig chooses the buttons.
 * The constructor gives the model the member columns and query, and places the quick search in the
 * bottom panel. Editing is keyed by CustomerID: modify opens the member window, and remove runs
 * the cascade delete with the member's name. Each search swaps the model's query and reloads, so
 * it always starts from all members rather than the rows on show.
 */
#include "member_list_window.h"

#include "member_window.h"
#include "quick_search_panel.h"

#include "core/oplog.h"
#include "members/member_lists.h"

#include <QVBoxLayout>

namespace hy {

namespace {

ListWindowConfig memberListConfig(const AppContext &ctx)
{
    ListWindowConfig c;
    c.printTitle = QStringLiteral("会员资料信息表");
    c.add.visible = false;
    c.modify.caption = QStringLiteral("修改(&M)");
    // Deleting a member takes everything of its cards with it: only for the
    // operators allowed to.
    c.remove = {QStringLiteral("删除(&D)"), HasPurview(ctx.db(), ctx.operatorId, memberlists::kMemberDeletePurview)};
    c.exportList = {QStringLiteral("导出(&O)"), true};
    c.print.visible = false;
    c.back.caption = QStringLiteral("返回(&R)");
    return c;
}

} // namespace

TfrmVip_KyZL::TfrmVip_KyZL(AppContext &ctx, QWidget *parent) : TfrmkyBase(ctx, parent, memberListConfig(ctx))
{
    setObjectName(QStringLiteral("TfrmVip_KyZL"));
    setWindowTitle(QStringLiteral("会员汇总表"));
    setExportFileName(memberlists::exportFileName());
    resize(1100, 640);
    model()->setColumns(memberlists::memberColumns());
    model()->setQuery(ctx.db(), memberlists::memberQuery());
    setSortable(true);

    m_search = new QuickSearchPanel(memberlists::memberSearchChoices(), bottomPanel());
    auto *panel = new QVBoxLayout(bottomPanel());
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(m_search);
    connect(m_search, &QuickSearchPanel::searchRequested, this, [this](const QString &choice, const QString &value) {
        model()->setQuery(context().db(), memberlists::memberSearch(choice, value));
        reload();
    });

    ListEditing editing;
    editing.keyField = QStringLiteral("CustomerID");
    // Opens the member window for this CustomerID and returns true whichever button closed it.
    editing.modify = [this](const QVariant &key) {
        editMember(context(), this, key.toString());
        return true;
    };
    // The name is read from the current row's CustomerName column, next to the key.
    editing.remove = [this](const QVariant &key) {
        return memberlists::deleteMember(context(), prompter(), key.toString(),
                                         currentValue(QStringLiteral("CustomerName")).toString())
            .ok;
    };
    setEditing(editing);
}

void openMemberList(AppContext &ctx, QWidget *parent)
{
    // Runs modally on the stack and is destroyed once closed.
    TfrmVip_KyZL window(ctx, parent);
    window.exec();
}

} // namespace hy
