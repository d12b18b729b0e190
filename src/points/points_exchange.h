#pragma once

#include "core/prompter.h"
#include "core/query_table_model.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

namespace hy {
class AppContext;
}

// Points exchange ("积分兑换"): goods taken for points, and the undo of an
// exchange made today.
namespace hy::points {

struct ExchangeCard {
    QString cardNo;
    int cardType = 0;
    double balance = 0;
    QString typeName;
    int rebate = 100; // whole percent
    QString name;
    qint64 points = 0; // whole points: CurrentScore / 100 truncated
    QString birthday;  // "mm-dd"
    bool birthdaySoon = false;
};

// The card with number `cardNo` in use; "此卡不是有效的卡。" for any other.
std::optional<ExchangeCard> loadExchangeCard(const AppContext &ctx, Prompter &prompter, const QString &cardNo);

// "读卡": a card read on the reader must be in use ("此卡不可用，请验证其它卡").
bool exchangeCardUsable(const AppContext &ctx, Prompter &prompter, const QString &cardNo);
// A card presented in the verification dialog must be in use
// ("此卡不是有效的卡,请再验证其它的卡。").
bool verifiedCardUsable(const AppContext &ctx, Prompter &prompter, const QString &cardNo);

// Left list "可兑换商品": goods on sale, open to exchange, that `points` can pay for.
QueryTableModel::Query goodsStatement(qint64 points);
std::vector<ColumnSpec> goodsColumns();
// Right list "已兑换商品": the card's exchanges of `day`, newest first.
QueryTableModel::Query todayStatement(const QString &cardNo, const QDate &day);
std::vector<ColumnSpec> todayColumns();

struct ExchangeInput {
    std::optional<ExchangeCard> card; // the card loaded in the window
    QString typedCardNo;
    bool goodsListEmpty = false;
    int goodsId = -1;    // the goods chosen in the left list
    double quantity = 1; // "兑换数量:"
};

// "兑换(&T)>". On success `pointsLeft` holds the card's whole points now.
Outcome exchangeGoods(const AppContext &ctx, Prompter &prompter, const ExchangeInput &input,
                      qint64 *pointsLeft = nullptr);

struct UndoInput {
    std::optional<ExchangeCard> card; // the card loaded in the window
    QString typedCardNo;
    int exchangeId = -1; // JF_THSP.ID of the chosen row of the right list
};

// "<取消(&C)". On success `pointsLeft` holds the card's whole points now.
Outcome undoExchange(const AppContext &ctx, Prompter &prompter, const UndoInput &input, qint64 *pointsLeft = nullptr);

} // namespace hy::points
