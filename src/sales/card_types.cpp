/*
 * Loads, checks, saves and deletes the card-type rows of RebateInfo, and builds the pieces of the
 * card-type list. load turns a row into a CardTypeForm. save runs the field checks and the
 * name-uniqueness check, then hands the write to addRow or modifyRow. Both writers build their SQL
 * from the single kColumns list and their binds from rowValues, so the column set and the bind
 * names stay in step. Writes and deletes go through runLogged, with a LoggedOp that carries the
 * log and prompt texts; the list helpers only shape text and column specs.
 */
#include "card_types.h"

#include "core/database.h"
#include "core/logged_operation.h"
#include "core/text_format.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace hy::cardtypes {

namespace {

// Builds the log text shared by the success and failure entries, so an add that fails is logged
// with the same name and discount text the operator typed.
QString rowDescription(const QString &what, const CardTypeForm &form)
{
    return what + QStringLiteral(".卡类型名[") + form.name + QStringLiteral("],卡折扣[") + form.rebateText +
           QStringLiteral("]");
}

QString timeText(const QTime &t)
{
    // Always writes two-digit hours with seconds, e.g. 8:05 becomes "08:05:00", which is the first
    // form parseTime tries.
    return t.toString(QStringLiteral("HH:mm:ss"));
}

// Stored times are locale time texts; the ones this program writes are
// "HH:mm:ss", older rows may lack the leading zero or the seconds.
QTime parseTime(const QString &text, const QTime &fallback)
{
    // "H" accepts one or two hour digits, so "08:05:00" and "8:05:00" both match the first format
    // and "8:05" matches the second; anything else, including an empty column, keeps the fallback
    // the caller passes.
    const QString t = text.trimmed();
    for (const QString &f : {QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")}) {
        const QTime v = QTime::fromString(t, f);
        if (v.isValid())
            return v;
    }
    return fallback;
}

// Yes/no and three-way columns hold 2 for on and 1 for off.
int flag(bool on)
{
    return on ? 2 : 1;
}

// Maps each column of kColumns to a bind named ":" plus the column, so it must gain an entry
// whenever kColumns gains a column. Only the name is trimmed; every other value is written as the
// form holds it.
QVariantMap rowValues(const CardTypeForm &form)
{
    QVariantMap v;
    v[QStringLiteral(":TypeName")] = form.name.trimmed();
    v[QStringLiteral(":Description")] = form.description;
    v[QStringLiteral(":FeeTotal")] = form.validDays;
    v[QStringLiteral(":Rebate")] = form.rebate;
    v[QStringLiteral(":jfgz")] = form.pointsRule;
    v[QStringLiteral(":jzgz")] = form.carryOverRule;
    v[QStringLiteral(":ysj")] = form.presetAmount;
    v[QStringLiteral(":clxzsje")] = form.giftAmount;
    v[QStringLiteral(":clxzsjf")] = form.giftPoints;
    v[QStringLiteral(":clxkyj")] = form.deposit;
    v[QStringLiteral(":sd")] = flag(form.timeLimited);
    // Daily wins when both daily and weekly are set; with neither set the column is 1, and weekly
    // alone gives 3.
    v[QStringLiteral(":sdlx")] = form.daily ? 2 : (form.weekly ? 3 : 1);
    v[QStringLiteral(":time1")] = timeText(form.from);
    v[QStringLiteral(":time2")] = timeText(form.to);
    // Seven flags bound as :sdnr1 to :sdnr7, with weekdays[0] going to sdnr1.
    for (int i = 0; i < 7; ++i)
        v[QStringLiteral(":sdnr%1").arg(i + 1)] = flag(form.weekdays[static_cast<size_t>(i)]);
    return v;
}

// The one column list both SQL builders read; its order is the order of the INSERT values.
const QString kColumns = QStringLiteral("TypeName,Description,FeeTotal,Rebate,jfgz,jzgz,ysj,clxzsje,clxzsjf,clxkyj,"
                                        "sd,sdlx,time1,time2,sdnr1,sdnr2,sdnr3,sdnr4,sdnr5,sdnr6,sdnr7");

QString insertSql()
{
    QString values = kColumns;
    // Turns "TypeName,Description,..." into ":TypeName,:Description,...": each comma gains a colon
    // after it, and the first name gets one in front.
    values.replace(QLatin1Char(','), QStringLiteral(",:")).prepend(QLatin1Char(':'));
    return QStringLiteral("INSERT INTO RebateInfo(") + kColumns + QStringLiteral(") VALUES(") + values +
           QLatin1Char(')');
}

QString updateSql()
{
    QStringList sets;
    // Each column becomes "c=:c", e.g. "Rebate=:Rebate", reusing the bind names of rowValues;
    // :CardType is the only extra bind.
    for (const QString &c : kColumns.split(QLatin1Char(',')))
        sets << c + QStringLiteral("=:") + c;
    return QStringLiteral("UPDATE RebateInfo SET ") + sets.join(QLatin1Char(',')) +
           QStringLiteral(" WHERE CardType=:CardType");
}

Outcome addRow(const AppContext &ctx, Prompter &prompter, const CardTypeForm &form)
{
    // Add logs both outcomes and sets the error texts shown when the insert fails.
    LoggedOp op;
    op.purview = kPurview;
    op.successText = rowDescription(QStringLiteral("新增卡类型成功"), form);
    op.failureText = rowDescription(QStringLiteral("新增卡类型失败"), form);
    op.errorText = QStringLiteral("增加卡类型失败。");
    op.errorCaption = QStringLiteral("提示");
    op.doneText = QStringLiteral("增加卡类型成功.");
    return runLogged(ctx, prompter, op,
                     [&](const QSqlDatabase &db, LoggedOp &) { exec(db, insertSql(), rowValues(form)); });
}

Outcome modifyRow(const AppContext &ctx, Prompter &prompter, int key, const CardTypeForm &form)
{
    LoggedOp op;
    op.purview = kPurview;
    op.successText = rowDescription(QStringLiteral("修改卡类型成功"), form);
    // Unlike addRow, no failure log row and no error texts are set; the row is found by CardType,
    // which rowValues leaves out of the SET list.
    op.logFailure = false;
    op.doneText = QStringLiteral("修改卡类型成功.");
    return runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        QVariantMap values = rowValues(form);
        values[QStringLiteral(":CardType")] = key;
        exec(db, updateSql(), values);
    });
}

} // namespace

CardTypeForm load(const QSqlDatabase &db, int key, QString *loadedName)
{
    // The defaults a new card type shows; rebateText "100" matches the default rebate of 100.
    CardTypeForm form;
    form.rebateText = QStringLiteral("100");
    form.from = CardTypeForm::newFrom();
    form.to = CardTypeForm::newTo();
    // Cleared first, so a missing row leaves the caller an empty name.
    if (loadedName)
        loadedName->clear();
    QSqlQuery q =
        exec(db, QStringLiteral("SELECT * FROM RebateInfo WHERE CardType=:key"), {{QStringLiteral(":key"), key}});
    // When no row has this key, the defaults are returned rather than an error.
    if (!q.next())
        return form;
    auto value = [&](const char *column) { return q.value(QString::fromLatin1(column)); };
    form.name = value("TypeName").toString().trimmed();
    if (loadedName)
        *loadedName = form.name;
    form.description = value("Description").toString();
    form.rebate = value("Rebate").toDouble();
    // Rebuilt from the stored number, so the log shows the stored discount and not the "100"
    // default.
    form.rebateText = fmt::general(form.rebate);
    // Read as a double and truncated, so a stored 365.0 gives 365.
    form.validDays = static_cast<int>(value("FeeTotal").toDouble());
    form.pointsRule = value("jfgz").toDouble();
    form.carryOverRule = value("jzgz").toDouble();
    form.presetAmount = value("ysj").toDouble();
    form.giftAmount = value("clxzsje").toDouble();
    form.giftPoints = value("clxzsjf").toDouble();
    form.deposit = value("clxkyj").toDouble();
    // Any stored value other than 1 loads as on, so a 0 or a null column (read as 0) counts as on;
    // the weekday flags below follow the same rule.
    form.timeLimited = value("sd").toInt() != 1;
    // An sdlx of 1, or any value other than 2 or 3, leaves both daily and weekly off.
    form.daily = value("sdlx").toInt() == 2;
    form.weekly = value("sdlx").toInt() == 3;
    // The new-type times serve as the fallback when a stored time does not parse.
    form.from = parseTime(value("time1").toString(), form.from);
    form.to = parseTime(value("time2").toString(), form.to);
    for (int i = 0; i < 7; ++i)
        form.weekdays[static_cast<size_t>(i)] = q.value(QStringLiteral("sdnr%1").arg(i + 1)).toInt() != 1;
    return form;
}

bool nameExists(const QSqlDatabase &db, const QString &name)
{
    // Names are stored trimmed; compare trimmed on both sides so that rows
    // written before that rule are found too.
    const QString wanted = name.trimmed();
    // Reads every name and compares them in code, because the stored side has to be trimmed as
    // well; the cost grows with the number of card types.
    QSqlQuery q = exec(db, QStringLiteral("SELECT TypeName FROM RebateInfo"));
    while (q.next()) {
        if (q.value(0).toString().trimmed() == wanted)
            return true;
    }
    return false;
}

Outcome save(const AppContext &ctx, Prompter &prompter, EditMode mode, int key, CardTypeForm &form,
             const QString &loadedName)
{
    // The checks run in this order and stop at the first refusal, so each press shows only one
    // message.
    if (form.pointsRule < 0) {
        prompter.info(QStringLiteral("积分规则不能小于零"));
        return Outcome::refused(CardTypeForm::pointsRuleField());
    }
    if (form.validDays < 0) {
        prompter.info(QStringLiteral("使用天数不能小于零"));
        form.validDays = 0;
        return Outcome::refused(CardTypeForm::validDaysField());
    }
    if (form.carryOverRule < 0) {
        prompter.info(QStringLiteral("结转规则不能小于零"));
        return Outcome::refused(CardTypeForm::carryOverRuleField());
    }
    const QString name = form.name.trimmed();
    // A name made only of spaces counts as empty.
    if (name.isEmpty()) {
        prompter.info(mode == EditMode::Add ? QStringLiteral("请输入卡类型名称.") : QStringLiteral("请输入卡类型名."));
        return Outcome::refused(CardTypeForm::nameField());
    }
    const QSqlDatabase db = ctx.db();
    try {
        // Add refuses when any stored name, after trimming, equals the new one.
        if (mode == EditMode::Add && nameExists(db, name)) {
            prompter.info(QStringLiteral("卡类型已经存在,请重新输入."));
            return Outcome::refused(CardTypeForm::nameField());
        }
        // Modify skips the check when the trimmed name is unchanged, so the row being edited does
        // not count as its own duplicate.
        if (mode == EditMode::Modify && name != loadedName.trimmed() && nameExists(db, name)) {
            prompter.info(QStringLiteral("该卡类型已经存在,请确认。"));
            return Outcome::refused(CardTypeForm::nameField());
        }
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }
    return mode == EditMode::Add ? addRow(ctx, prompter, form) : modifyRow(ctx, prompter, key, form);
}

Outcome remove(const AppContext &ctx, Prompter &prompter, int key)
{
    const QSqlDatabase db = ctx.db();
    QString typeName;
    try {
        const QVariant name = scalar(db, QStringLiteral("SELECT TypeName FROM RebateInfo WHERE CardType=:key"),
                                     {{QStringLiteral(":key"), key}});
        // When there is no such row, the delete is refused without a prompt.
        if (!name.isValid())
            return Outcome::refused();
        typeName = name.toString();
        // Asks before looking for cards, so the operator confirms first and may then be told that
        // the type is still in use.
        if (!prompter.askDefaultNo(QStringLiteral("是否删除卡类型名为<") + typeName + QStringLiteral(">的信息?"),
                                   Prompter::sysCaption(), Icon::Information))
            return Outcome::refused();
        // LIMIT 1 stops at the first card of this type; an invalid value means there are none.
        if (scalar(db, QStringLiteral("SELECT 1 FROM CardInfo WHERE CardType=:key LIMIT 1"),
                   {{QStringLiteral(":key"), key}})
                .isValid()) {
            prompter.info(QStringLiteral("此类型下已有会员卡，不能删除卡类型"));
            return Outcome::refused();
        }
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }
    LoggedOp op;
    op.purview = kPurview;
    op.successText = QStringLiteral("删除卡类型成功.卡类型名[") + typeName + QLatin1Char(']');
    // As in modifyRow, only success is logged; typeName was read before the delete, so the log can
    // still name the type.
    op.logFailure = false;
    return runLogged(ctx, prompter, op, [&](const QSqlDatabase &d, LoggedOp &) {
        exec(d, QStringLiteral("DELETE FROM RebateInfo WHERE CardType=:key"), {{QStringLiteral(":key"), key}});
    });
}

QString validityText(double feeTotal)
{
    return feeTotal != 0 ? fmt::general(feeTotal) + QStringLiteral("天") : QStringLiteral("永久使用");
}

QString timeLimitText(int sd)
{
    return sd == 1 ? QStringLiteral("无") : QStringLiteral("有");
}

QString listSql()
{
    return QStringLiteral("SELECT * FROM RebateInfo");
}

double rebatenumSum(const QSqlDatabase &db)
{
    // COALESCE makes an empty table sum to 0 rather than NULL.
    return scalar(db, QStringLiteral("SELECT COALESCE(SUM(rebatenum),0) FROM RebateInfo")).toDouble();
}

std::vector<ColumnSpec> listColumns(double rebatenumSum)
{
    // Columns default to Number format; only the name, days and description columns pass Text.
    auto column = [](const char *field, const char *title, CellFormat format = CellFormat::Number) {
        ColumnSpec c;
        c.field = QString::fromLatin1(field);
        c.title = QString::fromUtf8(title);
        c.format = format;
        return c;
    };
    std::vector<ColumnSpec> cols;
    ColumnSpec name = column("TypeName", "卡类型", CellFormat::Text);
    name.footer = FooterKind::Label;
    name.footerText = QStringLiteral("汇总");
    name.width = 14;
    cols.push_back(name);
    // Days as "365天" or "永久使用"; the footer shows the sum of rebatenum.
    ColumnSpec days = column("FeeTotal", "有效天数", CellFormat::Text);
    // Each cell's stored day count goes through validityText, so a 0 shows as permanent use.
    days.compute = [](const QVariant &v) { return QVariant(validityText(v.toDouble())); };
    days.footer = FooterKind::Label;
    days.footerText = fmt::general(rebatenumSum);
    days.width = 10;
    cols.push_back(days);
    cols.push_back(column("Rebate", "折扣率"));
    cols.push_back(column("jfgz", "积分规则"));
    cols.push_back(column("jzgz", "结转规则"));
    cols.push_back(column("clxzsje", "赠送金额"));
    cols.push_back(column("clxzsjf", "赠送积分"));
    cols.push_back(column("clxkyj", "卡押金"));
    cols.push_back(column("ysj", "预售价格"));
    cols.push_back(column("Description", "备注", CellFormat::Text));
    return cols;
}

} // namespace hy::cardtypes
