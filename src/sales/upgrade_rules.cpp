/*
 * Reads and writes the automatic upgrade rules kept in zdsj. rules() joins each rule to RebateInfo
 * on the card type and turns flags and bounds into display strings, so a rule whose type has no
 * RebateInfo row is not listed. add() checks the form in a fixed order, adjusting it on some
 * refusals so the window can redisplay it, then looks up the type and inserts inside runLogged.
 * remove() deletes by id in the same way, with logging off.
 */
#include "upgrade_rules.h"

#include "core/database.h"
#include "core/logged_operation.h"
#include "core/text_format.h"

#include <QSqlQuery>

namespace hy::upgraderules {

QStringList cardTypeNames(const QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q = exec(db, QStringLiteral("SELECT TypeName FROM RebateInfo ORDER BY CardType"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// For example " 2 " trims to "2", which gives 2.0 and "是"; "1" gives "否", and so does a null or
// empty value, which converts to 0.
QString yesNo(const QVariant &flag)
{
    // Flags are 2 for on and 1 for off, whether stored as text or number.
    return flag.toString().trimmed().toDouble() == 2.0 ? QStringLiteral("是") : QStringLiteral("否");
}

QStringList headers()
{
    return {QStringLiteral("自动升级"), QStringLiteral("按金额"),   QStringLiteral("按积分"),
            QStringLiteral("开始金额"), QStringLiteral("结束金额"), QStringLiteral("开始积分"),
            QStringLiteral("结束积分"), QStringLiteral("卡类型")};
}

QList<UpgradeRuleRow> rules(const QSqlDatabase &db)
{
    QList<UpgradeRuleRow> out;
    // Values are read by position, so the select list must keep the order the loop indexes, 0 to
    // 9.
    QSqlQuery q = exec(db, QStringLiteral("SELECT zdsj.id, jesj, jfsj, je1, je2, jf1, jf2, klxid, sfsj, typename "
                                          "FROM zdsj, RebateInfo WHERE RebateInfo.CardType=zdsj.klxid "
                                          "ORDER BY zdsj.id"));
    while (q.next()) {
        UpgradeRuleRow r;
        r.id = q.value(0).toInt();
        r.bySpending = yesNo(q.value(1));
        r.byPoints = yesNo(q.value(2));
        r.je1 = fmt::fixed2(q.value(3).toDouble());
        r.je2 = fmt::fixed2(q.value(4).toDouble());
        r.jf1 = fmt::fixed2(q.value(5).toDouble());
        r.jf2 = fmt::fixed2(q.value(6).toDouble());
        r.automatic = yesNo(q.value(8));
        r.typeName = q.value(9).toString();
        out << r;
    }
    return out;
}

Outcome add(const AppContext &ctx, Prompter &prompter, UpgradeRuleForm &form)
{
    // With no way chosen the form is switched to by spending, which also zeroes the points bounds
    // and ticks the automatic box, so the next press can succeed.
    if (!form.bySpending && !form.byPoints) {
        prompter.info(QStringLiteral("请选择一种升级方式"));
        form.setBySpending(true);
        return Outcome::refused();
    }
    // Both ticked: setBySpending(false) clears only its own flag, so byPoints stays on, and the
    // spending bounds are zeroed by hand, leaving a points rule on screen.
    if (form.bySpending && form.byPoints) {
        prompter.info(QStringLiteral("只能选择一种升级方式"));
        form.setBySpending(false);
        form.je1 = 0;
        form.je2 = 0;
        return Outcome::refused();
    }
    // Equal bounds are refused as well: 100 to 100 fails because 100 <= 100.
    if (form.bySpending && form.je2 <= form.je1) {
        prompter.info(QStringLiteral("结束金额数应大于开始金额数"));
        return Outcome::refused(UpgradeRuleForm::fieldJe2());
    }
    if (form.byPoints && form.jf2 <= form.jf1) {
        prompter.info(QStringLiteral("结束积分数应大于开始积分数"));
        return Outcome::refused(UpgradeRuleForm::fieldJf2());
    }
    // The card type is checked only after the way and the bounds, so a form with bad bounds and no
    // type reports the bounds first.
    if (form.typeName.trimmed().isEmpty()) {
        prompter.info(QStringLiteral("请先添加卡类型."));
        return Outcome::refused(UpgradeRuleForm::fieldType());
    }
    LoggedOp op;
    op.logSuccess = false;
    op.logFailure = false;
    op.doneText = QStringLiteral("升级规则设置成功");
    return runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        // A rule must point at an existing card type; one that does not would
        // never be listed nor applied, so nothing is stored without a type.
        const QVariant type = scalar(db, QStringLiteral("SELECT CardType FROM RebateInfo WHERE TypeName=:t"),
                                     {{QStringLiteral(":t"), form.typeName}});
        // An invalid or null scalar means that no RebateInfo row has this type name.
        if (!type.isValid() || type.isNull())
            throw OperationRefused(QStringLiteral("卡类型不存在,请重新选择."), UpgradeRuleForm::fieldType());
        // Flags are stored as 2 for on and 1 for off, as yesNo reads them. The way not chosen is
        // stored with bounds of 0, and sfsj is written as 2 for every added rule; by points from
        // 100 to 500 stores jesj 1, jfsj 2, je1 0, je2 0, jf1 100, jf2 500.
        const bool spending = form.bySpending;
        exec(db,
             QStringLiteral("INSERT INTO zdsj(jesj,jfsj,je1,je2,jf1,jf2,klxid,sfsj) "
                            "VALUES(:jesj,:jfsj,:je1,:je2,:jf1,:jf2,:klxid,:sfsj)"),
             {{QStringLiteral(":jesj"), spending ? 2 : 1},
              {QStringLiteral(":jfsj"), spending ? 1 : 2},
              {QStringLiteral(":je1"), spending ? form.je1 : 0.0},
              {QStringLiteral(":je2"), spending ? form.je2 : 0.0},
              {QStringLiteral(":jf1"), spending ? 0.0 : form.jf1},
              {QStringLiteral(":jf2"), spending ? 0.0 : form.jf2},
              {QStringLiteral(":klxid"), type.toInt()},
              {QStringLiteral(":sfsj"), 2}});
    });
}

Outcome remove(const AppContext &ctx, Prompter &prompter, int id)
{
    LoggedOp op;
    op.logSuccess = false;
    op.logFailure = false;
    return runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        // An id that has no row deletes nothing.
        exec(db, QStringLiteral("DELETE FROM zdsj WHERE id=:id"), {{QStringLiteral(":id"), id}});
    });
}

} // namespace hy::upgraderules
