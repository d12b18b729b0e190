#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "core/query_table_model.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace hy::memberlists {

inline constexpr int kMemberDeletePurview = 4083;
inline constexpr int kCardDeletePurview = 4082;

inline QString exportFileName()
{
    return QStringLiteral("hyfk_data.xls");
}

// The member list "会员汇总表": every member, newest first.
QueryTableModel::Query memberQuery();
std::vector<ColumnSpec> memberColumns();
// The choices of the member list's quick search, the default first.
QStringList memberSearchChoices();
// Members whose column of `choice` begins with `value`; an unknown choice
// gives the whole list.
QueryTableModel::Query memberSearch(const QString &choice, const QString &value);

// The card list "会员卡汇总": every card with its member and card type.
QueryTableModel::Query cardQuery();
std::vector<ColumnSpec> cardColumns();
QStringList cardSearchChoices();
QueryTableModel::Query cardSearch(const QString &choice, const QString &value);

// "删除(&D)" of the member list: asks, then deletes the member and, for every
// card of the member, the card with its journal, sales and their lines,
// change history, exchanges, count items, card operations and salesperson
// rows, in one transaction with the log row.
Outcome deleteMember(const AppContext &ctx, Prompter &prompter, const QString &customerId, const QString &name);

// "删除(&D)" of the card list: the same for one card, and its member when the
// member has no other card.
Outcome deleteCard(const AppContext &ctx, Prompter &prompter, const QString &cardId);

} // namespace hy::memberlists
