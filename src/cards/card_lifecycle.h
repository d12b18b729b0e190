#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "core/query_table_model.h"
#include "devices/card_reader.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace hy::cardops {

// The four windows that look a card up before acting on it. Loss report,
// card change and card return act on cards in use; cancel loss on lost ones.
enum class CardSearchKind { Loss, CancelLoss, Change, Return };

inline QString stateInUse()
{
    return QStringLiteral("正使用");
}
inline QString stateLost()
{
    return QStringLiteral("已挂失");
}
inline QString stateReturned()
{
    return QStringLiteral("已退卡");
}

inline constexpr int kLossPurview = 1040;
inline constexpr int kCancelLossPurview = 1050;
inline constexpr int kChangePurview = 1060;
inline constexpr int kReturnPurview = 1070;

// The four search fields. Each non-empty field must be a prefix of its
// column; an empty field adds no condition.
struct CardSearchFilter {
    QString cardId;
    QString name;
    QString identityNo;
    QString telephone;
};

// The search of the window of `kind`: its state, the filter, card type and
// member joined. Fields: CardID, CardJe (balance in yuan), cph, CustomerID,
// Currentj (points), TypeName, CustomerName, Telephone, CardType, zsje, kje.
QueryTableModel::Query searchQuery(CardSearchKind kind, const CardSearchFilter &filter);
std::vector<ColumnSpec> searchColumns(CardSearchKind kind);

// The card a window acts on: the selected grid row.
struct SelectedCard {
    QString cardId;
    QString customerId;
};

// "挂失(&G)" and "取消挂失(&G)": ask, change the state in one transaction
// with the log row, tell the operator. A card no longer in the state the
// window searched for is not changed.
Outcome reportLoss(const AppContext &ctx, Prompter &prompter, const SelectedCard &card);
Outcome cancelLoss(const AppContext &ctx, Prompter &prompter, const SelectedCard &card);

struct CardReturnInput {
    SelectedCard card;
    QString note; // "退卡备注:", becomes the card's notes and the journal description
};

// "退卡(&G)": ask, zero the card's money, gift, deposit, points and spending,
// mark it returned and write the journal row of what was handed back, all in
// one transaction with the log row.
Outcome returnCard(const AppContext &ctx, Prompter &prompter, const CardReturnInput &input);

struct CardChangeInput {
    SelectedCard card;   // the old card (empty when the grid is empty)
    QString newCardId;   // "新卡卡号："
    QString newTypeName; // "新卡类型："
};

// Field names an outcome of changeCard can focus.
inline QString newCardIdField()
{
    return QStringLiteral("fedtNewCardID");
}

// "换卡(&G)": the checks, the new number written onto the card, then every
// table moved to the new number in one transaction with the history row, the
// journal row and the log row. A new number already in use is cleared from
// `input`. An old card that is no longer in use (changed, returned or lost
// since the search) is refused and nothing moves.
Outcome changeCard(const AppContext &ctx, Prompter &prompter, CardReader &reader, CardChangeInput &input);

// Card type names in table order, for "新卡类型：". Throws DbError.
QStringList cardTypeNames(const QSqlDatabase &db);

} // namespace hy::cardops
