/*
 * Loads and saves the receipt tab's three template rows (Fcard, Addmoney, Consume) as
 * ReceiptTabValues, and picks the printer the tab starts on. load fills each group from its row
 * and takes the feed lines and printer from the issue row alone. save writes every row inside one
 * Transaction: it updates first and inserts when the update touched no row. It then reports
 * success or the database error through the prompter. Flags are stored as "2" for on and "1" for
 * off.
 */
#include "receipt_template_settings.h"

#include "app/database.h"

#include <QSqlQuery>

#include <optional>
#include <utility>

namespace hy {

namespace {

const QString kOn = QStringLiteral("2");
const QString kOff = QStringLiteral("1");

QString flag(bool on)
{
    return on ? kOn : kOff;
}

// Reads one row into `g`; returns the row's xyhs and con, or nothing for a
// missing row.
std::optional<std::pair<int, QString>> loadGroup(const QSqlDatabase &db, ReceiptGroupSettings &g)
{
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT IsPrint, NumPrint, TitlePrint1, TitlePrint2, FootPrint1, FootPrint2, "
                                      "by1, by2, xyhs, con FROM PrintSetPos WHERE PID=:pid"),
                       {{QStringLiteral(":pid"), g.pid}});
    if (!q.next())
        return std::nullopt;
    // IsPrint is trimmed before the compare, so " 2" reads as on; by1 and by2 below are compared
    // untrimmed.
    g.autoPrint = q.value(0).toString().trimmed() == kOn;
    g.copies = q.value(1).toString();
    g.title1 = q.value(2).toString();
    g.title2 = q.value(3).toString();
    g.foot1 = q.value(4).toString();
    g.foot2 = q.value(5).toString();
    // Anything but an exact "1", including an empty value, reads as ticked.
    g.option1 = q.value(6).toString() != kOff;
    g.option2 = q.value(7).toString() != kOff;
    return std::make_pair(q.value(8).toInt(), q.value(9).toString());
}

void saveGroup(const QSqlDatabase &db, const ReceiptTabValues &v, const ReceiptGroupSettings &g, bool withOptions)
{
    QVariantMap binds{{QStringLiteral(":xyhs"), v.feedLines},
                      {QStringLiteral(":IsPrint"), flag(g.autoPrint)},
                      {QStringLiteral(":NumPrint"), g.copies},
                      {QStringLiteral(":TitlePrint1"), g.title1},
                      {QStringLiteral(":TitlePrint2"), g.title2},
                      {QStringLiteral(":FootPrint1"), g.foot1},
                      {QStringLiteral(":FootPrint2"), g.foot2},
                      {QStringLiteral(":con"), v.printer},
                      {QStringLiteral(":pid"), g.pid}};
    // The sale row passes withOptions false, so its by1 and by2 are neither bound nor written.
    if (withOptions) {
        binds.insert(QStringLiteral(":by1"), flag(g.option1));
        binds.insert(QStringLiteral(":by2"), flag(g.option2));
    }
    const QString update = withOptions
        ? QStringLiteral("UPDATE PrintSetPos SET xyhs=:xyhs,IsPrint=:IsPrint,NumPrint=:NumPrint,"
                         "TitlePrint1=:TitlePrint1,TitlePrint2=:TitlePrint2,FootPrint1=:FootPrint1,"
                         "FootPrint2=:FootPrint2,by1=:by1,by2=:by2,con=:con WHERE PID=:pid")
        : QStringLiteral("UPDATE PrintSetPos SET xyhs=:xyhs,IsPrint=:IsPrint,NumPrint=:NumPrint,"
                         "TitlePrint1=:TitlePrint1,FootPrint1=:FootPrint1,TitlePrint2=:TitlePrint2,"
                         "FootPrint2=:FootPrint2,con=:con WHERE PID=:pid");
    // A count of 0, or -1 when the driver cannot tell, falls through to the insert.
    if (exec(db, update, binds).numRowsAffected() > 0)
        return;
    // A template row that is missing is created, so that what the tab
    // reports as saved is what the next receipt uses.
    const QString insert = withOptions
        ? QStringLiteral("INSERT INTO PrintSetPos(PID,xyhs,IsPrint,NumPrint,TitlePrint1,TitlePrint2,FootPrint1,"
                         "FootPrint2,by1,by2,con) VALUES(:pid,:xyhs,:IsPrint,:NumPrint,:TitlePrint1,:TitlePrint2,"
                         ":FootPrint1,:FootPrint2,:by1,:by2,:con)")
        : QStringLiteral("INSERT INTO PrintSetPos(PID,xyhs,IsPrint,NumPrint,TitlePrint1,TitlePrint2,FootPrint1,"
                         "FootPrint2,con) VALUES(:pid,:xyhs,:IsPrint,:NumPrint,:TitlePrint1,:TitlePrint2,"
                         ":FootPrint1,:FootPrint2,:con)");
    // The insert reuses the same binds, so a created row holds exactly the values the update would
    // have set.
    exec(db, insert, binds);
}

} // namespace

ReceiptTabValues ReceiptTemplateSettings::load(const QSqlDatabase &db)
{
    ReceiptTabValues v;
    // Printer and feed lines come only from the issue row; without it they stay empty and 0.
    if (const auto issue = loadGroup(db, v.issue)) {
        v.feedLines = issue->first;
        v.printer = issue->second;
    }
    // A missing recharge or sale row keeps the group defaults: copies "1" and every flag off.
    loadGroup(db, v.recharge);
    loadGroup(db, v.sale);
    return v;
}

Outcome ReceiptTemplateSettings::save(const QSqlDatabase &db, const ReceiptTabValues &v, Prompter &prompter)
{
    try {
        // A DbError in any write skips commit(), and the outcome is refused.
        Transaction tx(db);
        saveGroup(db, v, v.issue, true);
        saveGroup(db, v, v.recharge, true);
        saveGroup(db, v, v.sale, false);
        tx.commit();
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }
    prompter.info(QStringLiteral("小票打印信息设置成功."));
    return Outcome::success();
}

QString ReceiptTemplateSettings::startingPrinter(const QStringList &installed, const QString &systemDefault,
                                                 const QString &stored)
{
    // A blank stored name skips the search; a match returns the installed spelling, surrounding
    // blanks included.
    const QString wanted = stored.trimmed();
    if (!wanted.isEmpty()) {
        for (const QString &name : installed)
            if (name.trimmed() == wanted)
                return name;
    }
    return systemDefault;
}

} // namespace hy
