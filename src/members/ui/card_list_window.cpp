/*
 * Builds the card summary window on the shared list base. cardListConfig chooses which buttons
 * show. The constructor gives the model the card columns and query, places the quick search in the
 * bottom panel, and wires deletion keyed by CardID. Each search replaces the model's query
 * outright and reloads, so searches do not narrow one another.
 */
#include "card_list_window.h"

#include "quick_search_panel.h"

#include "core/oplog.h"
#include "members/member_lists.h"

#include <QVBoxLayout>

namespace hy {

namespace {

ListWindowConfig cardListConfig(const AppContext &ctx)
{
    ListWindowConfig c;
    c.printTitle = QStringLiteral("VIP卡信息表");
    c.add.visible = false;
    c.modify.visible = false;
    // The second value is decided once, when the window is built, from the operator's card-delete
    // purview.
    c.remove = {QStringLiteral("删除(&D)"), HasPurview(ctx.db(), ctx.operatorId, memberlists::kCardDeletePurview)};
    c.exportList = {QStringLiteral("导出(&O)"), true};
    c.print.visible = false;
    c.back.caption = QStringLiteral("返回(&R)");
    return c;
}

} // namespace

TfrmcxVipKXX::TfrmcxVipKXX(AppContext &ctx, QWidget *parent) : TfrmkyBase(ctx, parent, cardListConfig(ctx))
{
    setObjectName(QStringLiteral("TfrmcxVipKXX"));
    setWindowTitle(QStringLiteral("会员卡汇总"));
    setExportFileName(memberlists::exportFileName());
    resize(1100, 640);
    model()->setColumns(memberlists::cardColumns());
    model()->setQuery(ctx.db(), memberlists::cardQuery());
    setSortable(true);

    // Both the panel and its layout belong to bottomPanel, so the base window destroys them with
    // it.
    m_search = new QuickSearchPanel(memberlists::cardSearchChoices(), bottomPanel());
    auto *panel = new QVBoxLayout(bottomPanel());
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(m_search);
    connect(m_search, &QuickSearchPanel::searchRequested, this, [this](const QString &choice, const QString &value) {
        model()->setQuery(context().db(), memberlists::cardSearch(choice, value));
        reload();
    });

    ListEditing editing;
    editing.keyField = QStringLiteral("CardID");
    // The key is the current row's CardID; only deleteCard's ok flag is passed back to the base.
    editing.remove = [this](const QVariant &key) {
        return memberlists::deleteCard(context(), prompter(), key.toString()).ok;
    };
    setEditing(editing);
}

void openCardList(AppContext &ctx, QWidget *parent)
{
    // Runs modally on the stack and is destroyed once closed.
    TfrmcxVipKXX window(ctx, parent);
    window.exec();
}

} // namespace hy
