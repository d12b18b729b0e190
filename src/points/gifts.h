#pragma once

#include "core/prompter.h"
#include "core/query_table_model.h"

#include <QDate>
#include <QString>

#include <vector>

namespace hy {
class AppContext;
}

// Gifts members may take for points ("添加可兑换的商品"), table ZKSP.
namespace hy::points {

QueryTableModel::Query giftStatement();
std::vector<ColumnSpec> giftColumns();

struct GiftInput {
    QString name;   // "礼品名称"
    int points = 0; // "使用积分"
    QDate from;     // "有效期从"
    QDate to;       // "到结束期"
};

// The checks of "增加" and of Enter in the name, in their order.
Outcome checkGift(const AppContext &ctx, Prompter &prompter, const GiftInput &input);
// "增加(&A)": checks, then the insert, logged.
Outcome addGift(const AppContext &ctx, Prompter &prompter, const GiftInput &input);
// "删除(&D)": asks, then deletes gift `id`, logged.
Outcome removeGift(const AppContext &ctx, Prompter &prompter, int id, const QString &name);

} // namespace hy::points
