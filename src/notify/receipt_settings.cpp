/*
 * Loads and saves the receipt tab's three PrintSetPos template rows: card issue, recharge and
 * sale. load maps each row it finds into a Group and takes the printer and feed lines from the
 * issue row only. save hands runLogged one callback that writes the three rows in turn. Each write
 * puts the shared printer and feed lines plus the row's own fields into its row and first creates
 * the row when it is missing. Logging is switched off, so the operation only shows its done text
 * or the error.
 */
#include "receipt_settings.h"

#include "core/database.h"
#include "core/logged_operation.h"
#include "receipt_template.h"
#include "receipt_texts.h"

namespace hy {

namespace {

ReceiptSettings::Group groupOf(const ReceiptTemplate &t)
{
    ReceiptSettings::Group g;
    g.autoPrint = t.autoPrint();
    g.copies = t.numPrint;
    g.title1 = t.title1;
    g.title2 = t.title2;
    g.foot1 = t.foot1;
    g.foot2 = t.foot2;
    // Only an exact stored "1" turns an option off, so an empty or any other value reads as
    // ticked.
    g.option1 = t.by1 != receipt::flagOff();
    g.option2 = t.by2 != receipt::flagOff();
    return g;
}

QString flag(bool on)
{
    return on ? receipt::flagOn() : receipt::flagOff();
}

void saveGroup(const QSqlDatabase &db, const ReceiptSettings &s, const QString &pid, const ReceiptSettings::Group &g,
               bool withOptions)
{
    // :by1 and :by2 are added below only for rows with options, because the sale row's update
    // names neither column.
    QVariantMap binds{{QStringLiteral(":xyhs"), s.feedLines},
                      {QStringLiteral(":IsPrint"), flag(g.autoPrint)},
                      {QStringLiteral(":NumPrint"), g.copies},
                      {QStringLiteral(":TitlePrint1"), g.title1},
                      {QStringLiteral(":TitlePrint2"), g.title2},
                      {QStringLiteral(":FootPrint1"), g.foot1},
                      {QStringLiteral(":FootPrint2"), g.foot2},
                      {QStringLiteral(":con"), s.printer},
                      {QStringLiteral(":pid"), pid}};
    // A template row that went missing is created, so the save is never
    // reported for an update that changed nothing.
    exec(
        db,
        QStringLiteral("INSERT INTO PrintSetPos(PID,IsPrint,NumPrint,xyhs,by1,by2,con) SELECT :pid,'1','1',0,'1','1',''"
                       " WHERE NOT EXISTS (SELECT 1 FROM PrintSetPos WHERE PID=:pid2)"),
        {{QStringLiteral(":pid"), pid}, {QStringLiteral(":pid2"), pid}});
    // The insert runs before the update, so the update always finds its row; a newly created sale
    // row keeps the inserted by1 and by2 of "1".
    if (withOptions) {
        binds.insert(QStringLiteral(":by1"), flag(g.option1));
        binds.insert(QStringLiteral(":by2"), flag(g.option2));
        exec(db,
             QStringLiteral("Update PrintSetPos set xyhs=:xyhs,IsPrint=:IsPrint,NumPrint=:NumPrint,"
                            "TitlePrint1=:TitlePrint1,TitlePrint2=:TitlePrint2,FootPrint1=:FootPrint1,"
                            "FootPrint2=:FootPrint2,by1=:by1,by2=:by2,con=:con where PID=:pid"),
             binds);
    } else {
        exec(db,
             QStringLiteral("Update PrintSetPos set xyhs=:xyhs,IsPrint=:IsPrint,NumPrint=:NumPrint,"
                            "TitlePrint1=:TitlePrint1,FootPrint1=:FootPrint1,TitlePrint2=:TitlePrint2,"
                            "FootPrint2=:FootPrint2,con=:con where PID=:pid"),
             binds);
    }
}

} // namespace

ReceiptSettings ReceiptSettings::load(const QSqlDatabase &db)
{
    ReceiptSettings s;
    // A missing issue row also leaves printer empty and feedLines at 0, besides the issue group's
    // defaults.
    if (const auto t = ReceiptTemplate::load(db, receipt::issuePid())) {
        s.issue = groupOf(*t);
        s.printer = t->printer;
        s.feedLines = t->feedLines;
    }
    if (const auto t = ReceiptTemplate::load(db, receipt::rechargePid()))
        s.recharge = groupOf(*t);
    if (const auto t = ReceiptTemplate::load(db, receipt::salePid()))
        s.sale = groupOf(*t);
    return s;
}

Outcome ReceiptSettings::save(const AppContext &ctx, Prompter &prompter, const ReceiptSettings &v)
{
    // The receipt settings have never been logged.
    LoggedOp op;
    op.logSuccess = false;
    op.logFailure = false;
    op.doneText = receipt::settingsSaved();
    return runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        // Each saveGroup call writes v.printer and v.feedLines, so all three rows end up with the
        // same con and xyhs.
        saveGroup(db, v, receipt::issuePid(), v.issue, true);
        saveGroup(db, v, receipt::rechargePid(), v.recharge, true);
        saveGroup(db, v, receipt::salePid(), v.sale, false);
    });
}

} // namespace hy
