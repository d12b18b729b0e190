/*
 * Builds the queries and column layouts of the reminder lists (birthdays, low balance, expiring
 * cards, low stock, anniversaries), reads their thresholds and the open-at-start flag from
 * SysParameters, and sends text messages through the context's SMS library. thresholds() supplies
 * the day counts and limits that the list queries take, and columns() gives each tab its fields,
 * titles, formats and widths. send() checks the mobile number and the message length through
 * maySend before it calls Sendsms.
 */
#include "reminders.h"

#include "core/database.h"
#include "core/settings.h"
#include "core/text_format.h"
#include "devices/sms_library.h"

namespace hy::reminders {

namespace {

// Parses the text as a decimal and truncates toward zero: "7.9" gives 7 and "-2.5" gives -2, while
// blank or non-numeric text gives the fallback.
int wholeNumber(const QString &text, int fallback)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? int(v) : fallback;
}

QString monthDay(const QDate &d)
{
    // Example: 5 March gives "03-05", the form compared against substr(BirthDay,6,5).
    return d.toString(QStringLiteral("MM-dd"));
}

// The card lists: each card with its member; money and points keep their cents.
QString cardSelect()
{
    // Balance and CurrentScore are stored times 100; the aliases Balance1, currentscore1 and BZ1
    // carry the divided values and are the field names columns() refers to.
    return QStringLiteral(
        "SELECT CardID, zhxf, CardInfo.CustomerID AS CustomerID, CardState, Balance/100.0 AS Balance1,"
        " CardInfo.BZ AS BZ1, KJE AS kje, CardInfo.Createtime AS Createtime, CurrentScore/100.0 AS currentscore1,"
        " Kyxq, zsje, CardInfo.totalum AS totalnum, CPH AS cph, CustomerName, Company, Sex, BirthDay, Business,"
        " Addr, Telephone, Fax, PostalCode, E_Mail, Mobile, qq"
        " FROM CardInfo INNER JOIN CustomerInfo ON CardInfo.CustomerID=CustomerInfo.CustomerID");
}

// A width of 0 is passed on as given; columns without a set width leave it at that default.
ColumnSpec column(const char *field, const char *title, CellFormat format = CellFormat::Text, int width = 0)
{
    ColumnSpec c;
    c.field = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.format = format;
    c.width = width;
    return c;
}

} // namespace

ReminderThresholds thresholds(const QSqlDatabase &db)
{
    ReminderThresholds t;
    // Each parameter is applied only when its row exists, so a missing one keeps the
    // ReminderThresholds default, while a present but non-numeric value becomes 0.
    bool found = false;
    QString v = settings::sysParam(db, QStringLiteral("fedtsrtx"), &found);
    if (found)
        t.birthdayDays = wholeNumber(v, 0);
    v = settings::sysParam(db, QStringLiteral("fedtkye"), &found);
    if (found)
        t.lowBalanceYuan = wholeNumber(v, 0);
    v = settings::sysParam(db, QStringLiteral("fedtkdq"), &found);
    if (found)
        t.expiryDays = wholeNumber(v, 0);
    v = settings::sysParam(db, QStringLiteral("fedtkctx"), &found);
    if (found)
        t.lowStock = wholeNumber(v, 0);
    return t;
}

bool opensAtStart(const QSqlDatabase &db)
{
    // The stored value is trimmed before the compare, so surrounding blanks still count as on.
    return settings::sysParam(db, QStringLiteral("fedttcck")).trimmed() == settings::on();
}

void setOpensAtStart(const QSqlDatabase &db, bool open)
{
    // This only updates, so when no fedttcck row exists nothing is stored.
    exec(db, QStringLiteral("UPDATE SysParameters SET PValue=:PValue WHERE PName='fedttcck'"),
         {{QStringLiteral(":PValue"), open ? settings::on() : settings::off()}});
}

QueryTableModel::Query birthdays(const QDate &today, int days)
{
    // A negative count looks back: days -3 on 10 May spans 7 to 10 May, while a positive count
    // looks ahead from today.
    const QDate a = days >= 0 ? today : today.addDays(days);
    const QDate b = days >= 0 ? today.addDays(days) : today;
    QueryTableModel::Query q;
    q.sql = QStringLiteral("SELECT * FROM CustomerInfo WHERE ");
    q.binds[QStringLiteral(":from")] = monthDay(a);
    q.binds[QStringLiteral(":to")] = monthDay(b);
    // From 365 days on the window covers the whole year, and the binds are cleared because this
    // SQL names neither :from nor :to.
    if (a.daysTo(b) >= 365) {
        // A year or more: every day of the year.
        q.sql += QStringLiteral("substr(BirthDay,6,5) >= '01-01' AND substr(BirthDay,6,5) <= '12-31'");
        q.binds.clear();
    } else if (monthDay(a) <= monthDay(b) && a.year() == b.year()) {
        q.sql += QStringLiteral("substr(BirthDay,6,5) >= :from AND substr(BirthDay,6,5) <= :to");
    } else {
        // Across the end of the year: the end of December and the start of January.
        q.sql += QStringLiteral("(substr(BirthDay,6,5) >= :from OR substr(BirthDay,6,5) <= :to)");
    }
    return q;
}

QueryTableModel::Query lowBalance(double yuan)
{
    // money::toCents turns the yuan limit into the stored unit of Balance, which cardSelect
    // divides by 100.0 only for display.
    return {cardSelect() + QStringLiteral(" WHERE Balance < :limit"),
            {{QStringLiteral(":limit"), money::toCents(yuan)}}};
}

QueryTableModel::Query expiring(const QDate &date)
{
    // Every stored form of Kyxq starts with its date, so the day after
    // bounds all times of `date`.
    return {cardSelect() + QStringLiteral(" WHERE Kyxq < :after"),
            {{QStringLiteral(":after"), fmt::date(date.addDays(1))}}};
}

QueryTableModel::Query lowStock(double quantity)
{
    // Only products whose jrkc and jy equal the two bound texts are listed, and kc is compared as
    // stored, with no scaling.
    return {QStringLiteral("SELECT cplb.cpname, spinfo.* FROM cplb, spinfo WHERE cplb.id=spinfo.lbid AND kc < :kc"
                           " AND jrkc=:stock AND jy=:onSale"),
            {{QStringLiteral(":kc"), quantity},
             {QStringLiteral(":stock"), QStringLiteral("库存商品")},
             {QStringLiteral(":onSale"), QStringLiteral("上架")}}};
}

QueryTableModel::Query anniversaries()
{
    // Lists every customer, highest CustomerID first.
    return {QStringLiteral("SELECT * FROM CustomerInfo ORDER BY CustomerID DESC"), {}};
}

QueryTableModel::Query anniversaries(const QString &cjh)
{
    // Exact match on cjh, with no trimming or pattern.
    return {QStringLiteral("SELECT * FROM CustomerInfo WHERE cjh=:cjh"), {{QStringLiteral(":cjh"), cjh}}};
}

std::vector<ColumnSpec> columns(ReminderTab tab)
{
    const CellFormat money = CellFormat::Money;
    switch (tab) {
    case ReminderTab::Birthdays:
        return {column("CustomerName", "姓名", CellFormat::Text, 10),
                column("Sex", "性别"),
                column("Telephone", "电话", CellFormat::Text, 14),
                column("Mobile", "手机", CellFormat::Text, 14),
                column("BirthDay", "出生日期", CellFormat::Text, 12),
                column("Company", "公司"),
                column("Business", "职务"),
                column("Addr", "地址", CellFormat::Text, 20),
                column("Fax", "传真"),
                column("qq", "QQ号"),
                column("PostalCode", "邮编"),
                column("E_Mail", "邮箱"),
                column("CPH", "身份证", CellFormat::Text, 19),
                column("CreateTime", "开户时间", CellFormat::Text, 19)};
    case ReminderTab::LowBalance:
        // The money columns read the divided aliases Balance1 and currentscore1, so they show
        // whole units rather than stored hundredths.
        return {column("CardID", "会员卡号", CellFormat::Text, 12),
                column("CardState", "卡状态"),
                column("Balance1", "卡余额", money),
                column("kje", "卡押金", money),
                column("zsje", "赠送金额", money),
                column("currentscore1", "可用积分", money),
                column("Company", "公司名称"),
                column("cph", "身份证", CellFormat::Text, 19),
                column("CustomerName", "姓名", CellFormat::Text, 10),
                column("Sex", "性别"),
                column("BirthDay", "生日"),
                column("Business", "职务"),
                column("Addr", "地址", CellFormat::Text, 20),
                column("Telephone", "电话", CellFormat::Text, 14),
                column("Fax", "传真"),
                column("PostalCode", "邮编"),
                column("E_Mail", "邮箱"),
                column("Mobile", "手机", CellFormat::Text, 14),
                column("qq", "QQ号码"),
                column("Kyxq", "有效期"),
                column("Createtime", "发开时间", CellFormat::Text, 19),
                column("zhxf", "最后一次消费时间"),
                column("BZ1", "备注")};
    case ReminderTab::Expiry:
        return {column("CardID", "会员卡号", CellFormat::Text, 12),
                column("zhxf", "最后一次消费"),
                column("CardState", "卡状态"),
                column("Balance1", "余额", money),
                column("BZ1", "备注"),
                column("zsje", "赠送金额", money),
                column("kje", "卡押金", money),
                column("Kyxq", "到期时间", CellFormat::Text, 18),
                column("Createtime", "发卡时间", CellFormat::Text, 19),
                column("currentscore1", "可用积分", money),
                column("Company", "公司"),
                column("cph", "身份证号", CellFormat::Text, 19),
                column("CustomerName", "姓名", CellFormat::Text, 10),
                column("Sex", "性别"),
                column("BirthDay", "出生日期"),
                column("Business", "职务"),
                column("Addr", "地址", CellFormat::Text, 20),
                column("Telephone", "电话", CellFormat::Text, 14),
                column("Fax", "传真"),
                column("PostalCode", "邮编"),
                column("E_Mail", "邮箱"),
                column("Mobile", "手机", CellFormat::Text, 14),
                column("qq", "QQ号")};
    case ReminderTab::LowStock:
        // These field names come from cplb.cpname and spinfo.* in lowStock's select.
        return {column("cpname", "分类", CellFormat::Text, 12),
                column("spmc", "名称", CellFormat::Text, 16),
                column("jm", "简码"),
                column("dw", "单位"),
                column("kc", "库存", CellFormat::Number),
                column("bz", "备注"),
                column("jy", "状态"),
                column("jrkc", "是否库存")};
    case ReminderTab::Anniversaries:
        return {column("CustomerName", "姓名", CellFormat::Text, 10),
                column("Sex", "性别"),
                column("cjh", "纪念日", CellFormat::Text, 12),
                column("BirthDay", "生日"),
                column("Company", "公司"),
                column("Business", "职务"),
                column("Addr", "地址", CellFormat::Text, 20),
                column("Telephone", "电话", CellFormat::Text, 14),
                column("PostalCode", "邮编"),
                column("E_Mail", "邮箱"),
                column("Mobile", "手机", CellFormat::Text, 14),
                column("CPH", "身份证号", CellFormat::Text, 19),
                column("CreateTime", "开户时间", CellFormat::Text, 19),
                column("BZ", "备注"),
                column("qq", "qq")};
    }
    // Reached only for a tab value outside the listed cases, and gives no columns.
    return {};
}

bool maySend(const QString &mobile, const QString &text)
{
    // The limit counts GBK bytes, not characters, and is strict: a text of exactly
    // kMaxMessageBytes bytes is refused.
    return !mobile.trimmed().isEmpty() && gbk::byteLength(text) < kMaxMessageBytes;
}

} // namespace hy::reminders

namespace hy::reminders {

bool send(const AppContext &ctx, const QString &mobile, const QString &text)
{
    if (!maySend(mobile, text))
        return false;
    // Returns Sendsms's own result, and the number is sent trimmed, as maySend checked it.
    return ctx.smsLibrary().Sendsms(QString(), QString(), mobile.trimmed(), text, QString(), QString());
}

} // namespace hy::reminders
