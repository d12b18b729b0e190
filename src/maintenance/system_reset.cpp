/*
 * Empties the shop's business tables for a system reset. resetSystem lets the work start only
 * after the superuser role, the superuser's password, two confirmations and the shop lock. It then
 * walks deletionOrder inside runLogged and reports progress through the caller's callback.
 * deletionOrder is the one source of table order. resetTables builds its published list from it by
 * dropping what kept() protects, so the two stay in step when a table is added.
 */
#include "system_reset.h"

#include "admin/sign_in.h"
#include "core/database.h"
#include "core/logged_operation.h"
#include "core/shop_lock.h"

namespace hy::maintenance {

namespace {

// Every table the reset empties, in order, with BM in its place: the
// progress bar moves after each of the first fifteen.
const QStringList &deletionOrder()
{
    // There are 35 names, and BM is the eighth. The step counter counts every entry, kept or not,
    // so the bar is full after ZKSP, the fifteenth. The last twenty deletions run with the bar
    // already full.
    static const QStringList t = {QStringLiteral("ConsumeDetail"),
                                  QStringLiteral("ConsumeMaster"),
                                  QStringLiteral("ConsumeItemInfo"),
                                  QStringLiteral("UserPurviews"),
                                  QStringLiteral("CardBill"),
                                  QStringLiteral("OpLog"),
                                  QStringLiteral("Users"),
                                  QStringLiteral("BM"),
                                  QStringLiteral("CardInfo"),
                                  QStringLiteral("RebateInfo"),
                                  QStringLiteral("KGSXXB"),
                                  QStringLiteral("CustomerInfo"),
                                  QStringLiteral("jf_thsp"),
                                  QStringLiteral("ywy"),
                                  QStringLiteral("ZKSP"),
                                  QStringLiteral("CardKHD"),
                                  QStringLiteral("zdsj"),
                                  QStringLiteral("ChangeCard"),
                                  QStringLiteral("ShouPai"),
                                  QStringLiteral("K_Room"),
                                  QStringLiteral("gmxm"),
                                  QStringLiteral("jsrxx"),
                                  QStringLiteral("kzssp"),
                                  QStringLiteral("swxx"),
                                  QStringLiteral("zcqd"),
                                  QStringLiteral("spinfo"),
                                  QStringLiteral("spzk"),
                                  QStringLiteral("spzkinfo"),
                                  QStringLiteral("cplb"),
                                  QStringLiteral("jhd"),
                                  QStringLiteral("jhdls"),
                                  QStringLiteral("printjfdh"),
                                  QStringLiteral("yginfo"),
                                  QStringLiteral("ygset"),
                                  QStringLiteral("yxb")};
    return t;
}

// Only BM passes. Both the deletion loop and resetTables test tables through here, so they agree
// on what is kept.
bool kept(const QString &table)
{
    return table == QStringLiteral("BM");
}

// With kResetProgressMax at 150, each step adds 150 / 15 = 10, so the bar reads 0, 10, 20 ... 150.
constexpr int kProgressSteps = 15;

} // namespace

const QStringList &resetTables()
{
    // Built once, on the first call, and shared after that. It holds the 34 names left once BM is
    // dropped, in deletion order.
    static const QStringList t = [] {
        QStringList out;
        for (const QString &table : deletionOrder())
            if (!kept(table))
                out << table;
        return out;
    }();
    return t;
}

Outcome resetSystem(const AppContext &ctx, Prompter &prompter, const ResetInput &input)
{
    if (!ctx.isSuperuser()) {
        prompter.info(QStringLiteral("只有超级用户才能使用此功能项,请用超级用户登录系统。"));
        return Outcome::refused();
    }
    bool right = false;
    try {
        // A database error during the check is swallowed and leaves right false. It is then
        // reported as a wrong password, and the window clears the field.
        right = checkOperatorPassword(ctx.db(), AppContext::superuserId(), input.password);
    } catch (const DbError &) {
    }
    if (!right) {
        prompter.info(QStringLiteral("密码不正确。"));
        return Outcome::refused(resetPasswordField());
    }
    // The test short-circuits, so a No to the first question skips the second. Either No refuses
    // without naming a field, so the window stays open and the typed password is kept.
    if (!prompter.ask(QStringLiteral("系统还原,所有数据将被删除,确定要继续此操作吗?"), Prompter::sysCaption(),
                      Icon::Question) ||
        !prompter.ask(QStringLiteral("系统还原后,所有数据将被删除,确定要进行系统还原处理吗?"), Prompter::sysCaption(),
                      Icon::Question))
        return Outcome::refused();

    // On a server no other till may work while the shop is emptied.
    const ShopLock alone(ctx.db());
    // The lock object lives until this function returns, so it covers the logged run below. If it
    // cannot be taken, its own error text is shown and nothing is deleted.
    if (!alone.held()) {
        prompter.info(alone.error());
        return Outcome::refused();
    }
    // The deletion loop can report without checking for a callback each time; with an empty
    // callback, progress calls do nothing.
    auto progress = [&](int value) {
        if (input.progress)
            input.progress(value);
    };
    LoggedOp op;
    op.purview = kResetPurview;
    op.successText = QStringLiteral("系统还原完成。");
    op.failureText = QStringLiteral("系统还原失败。");
    op.showError = false;
    const Outcome out = runLogged(ctx, prompter, op, [&](const QSqlDatabase &tx, LoggedOp &) {
        progress(0);
        int step = 0;
        for (const QString &table : deletionOrder()) {
            // The table names come from the fixed list above.
            if (table == QStringLiteral("Users"))
                exec(tx, QStringLiteral("DELETE FROM Users WHERE UserID<>:super"),
                     {{QStringLiteral(":super"), AppContext::superuserId()}});
            else if (!kept(table))
                exec(tx, QStringLiteral("DELETE FROM ") + table);
            // The guard stops after fifteen reports, so the value never goes past
            // kResetProgressMax. For example, Users is the seventh table and reports 7 * 10 = 70.
            if (step < kProgressSteps)
                progress(++step * (kResetProgressMax / kProgressSteps));
        }
    });
    // A failed run returns its outcome unchanged. It names no field, so the window stays open with
    // the password as typed.
    if (!out) {
        prompter.info(QStringLiteral("系统还原操作失败。"));
        return out;
    }
    prompter.info(QStringLiteral("系统还原成功。"));
    return out;
}

} // namespace hy::maintenance
