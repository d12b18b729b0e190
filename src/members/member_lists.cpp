/*
 * Builds the queries, column layouts and quick searches of the member and card lists, and deletes
 * a member or a card together with the rows recorded for it. A search looks up the operator's
 * caption in a fixed choice table. It then wraps the list's base query so the chosen result column
 * can be filtered by prefix. Both deletions ask first, then run their deletes through runLogged
 * with its log texts. deleteCardRows is the per-card delete they share.
 */
#include "member_lists.h"

#include "core/database.h"
#include "core/logged_operation.h"
#include "core/sql_text.h"
#include "core/text_format.h"

#include <QSqlQuery>

namespace hy::memberlists {

namespace {

// Field names are ASCII and read as Latin-1; titles are Chinese literals decoded as UTF-8. A width
// of 0 is used when none is given.
ColumnSpec column(const char *field, const char *title, CellFormat format = CellFormat::Text, int width = 0)
{
    ColumnSpec c;
    c.field = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.format = format;
    c.width = width;
    return c;
}

// A search caption paired with the result column it filters; both point at string literals.
struct Choice {
    const char *caption;
    const char *column;
};

// Quick-search choices and the result column each one matches.
const Choice kMemberChoices[] = {{"会员姓名", "CustomerName"},
                                 {"身份证号", "CPH"},
                                 {"所属公司", "Company"},
                                 {"联系地址", "Addr"},
                                 {"会员性别", "Sex"}};
// The columns are names from cardBase's select list, some of them aliases such as cph, TypeName
// and BZ1. Aliases can only be filtered in an outer query, which is why prefixSearch wraps the
// base.
const Choice kCardChoices[] = {
    {"会员卡号", "CardID"},     {"身份证号", "cph"},     {"卡类型", "TypeName"},   {"会员姓名", "CustomerName"},
    {"卡状态", "CardState"},    {"公司名称", "Company"}, {"会员性别", "Sex"},      {"手机号码", "Mobile"},
    {"联系电话", "Telephone"},  {"会员邮箱", "E_Mail"},  {"会员生日", "BirthDay"}, {"所属职务", "Business"},
    {"邮政编码", "PostalCode"}, {"QQ号码", "qq"},        {"联系地址", "Addr"},     {"备注信息", "BZ1"}};

// Captions come back in table order, so the first entry is the default choice.
template <size_t N>
QStringList captions(const Choice (&choices)[N])
{
    QStringList out;
    for (const Choice &c : choices)
        out << QString::fromUtf8(c.caption);
    return out;
}

// Returns null for a caption not in the table, and prefixSearch turns null into the unfiltered
// base.
template <size_t N>
const char *columnOf(const Choice (&choices)[N], const QString &caption)
{
    for (const Choice &c : choices)
        if (QString::fromUtf8(c.caption) == caption)
            return c.column;
    return nullptr;
}

// `base` narrowed to rows whose `column` begins with `value`. The column
// comes from the fixed choice table, never from the operator.
QueryTableModel::Query prefixSearch(const QString &base, const char *column, const QString &value)
{
    // No column: the base query is returned as it is, with no binds.
    if (!column)
        return {base, {}};
    const SqlCondition c = prefixCondition(QString::fromLatin1(column), QStringLiteral(":v"), value);
    // Example: the choice 会员姓名 wraps "SELECT * FROM CustomerInfo" as found and appends
    // prefixCondition's test on CustomerName, with its binds for :v.
    return {QStringLiteral("SELECT * FROM (") + base + QStringLiteral(") AS found WHERE ") + c.sql, c.binds};
}

QString cardBase()
{
    // Balance and CurrentScore are divided by 100.0, so a stored 12345 shows as 123.45. The inner
    // joins leave out any card whose member row or card type row is missing.
    return QStringLiteral(
        "SELECT CardInfo.CardID, CardInfo.zhxf, CardInfo.CardType, CardInfo.CustomerID, CardInfo.CardState,"
        " CardInfo.Balance/100.0 AS Balance1, CardInfo.BZ AS BZ1, CardInfo.KJE AS kje,"
        " CardInfo.Createtime AS Createtime, CardInfo.CurrentScore/100.0 AS currentscore1, CardInfo.Kyxq,"
        " CardInfo.zsje, CardInfo.totalum AS totalnum, CustomerInfo.CPH AS cph, CustomerInfo.CustomerName,"
        " CustomerInfo.Company, CustomerInfo.Sex, CustomerInfo.BirthDay, CustomerInfo.Business, CustomerInfo.Addr,"
        " CustomerInfo.Telephone, CustomerInfo.Fax, CustomerInfo.PostalCode, CustomerInfo.E_Mail,"
        " CustomerInfo.Mobile, CustomerInfo.qq, RebateInfo.TypeName"
        " FROM CardInfo JOIN CustomerInfo ON CardInfo.CustomerID=CustomerInfo.CustomerID"
        " JOIN RebateInfo ON CardInfo.CardType=RebateInfo.CardType");
}

// Everything recorded for card `cardId`, in the order the deletes run.
void deleteCardRows(const QSqlDatabase &db, const QString &cardId)
{
    // ConsumeDetail must go before ConsumeMaster, because its subquery finds the sale numbers
    // through the card's ConsumeMaster rows; in the other order the lines would be left behind.
    // CardInfo goes first, so a caller that needs the card's member must read it before calling.
    static const char *const statements[] = {
        "DELETE FROM CardInfo WHERE CardID=:c",
        "DELETE FROM CardBill WHERE CardID=:c",
        "DELETE FROM ConsumeDetail WHERE ConsumeSN IN (SELECT ConsumeSN FROM ConsumeMaster WHERE CardID=:c)",
        "DELETE FROM ConsumeMaster WHERE CardID=:c",
        "DELETE FROM ChangeCard WHERE NewCardID=:c",
        "DELETE FROM JF_THSP WHERE CardID=:c",
        "DELETE FROM KGSXXB WHERE CardID=:c",
        "DELETE FROM kzssp WHERE CardID=:c",
        "DELETE FROM ywy WHERE fcardid=:c",
    };
    // Every statement binds the same :c. ChangeCard is matched on NewCardID and ywy on fcardid.
    for (const char *sql : statements)
        exec(db, QString::fromLatin1(sql), {{QStringLiteral(":c"), cardId}});
}

} // namespace

QueryTableModel::Query memberQuery()
{
    return {QStringLiteral("SELECT * FROM CustomerInfo ORDER BY CreateTime DESC"), {}};
}

std::vector<ColumnSpec> memberColumns()
{
    // The name column carries the footer label, and the ID-number column counts the rows.
    ColumnSpec name = column("CustomerName", "姓名", CellFormat::Text, 10);
    name.footer = FooterKind::Label;
    name.footerText = QStringLiteral("汇总");
    ColumnSpec cph = column("CPH", "身份证", CellFormat::Text, 18);
    cph.footer = FooterKind::Count;
    return {name,
            cph,
            column("Sex", "性别", CellFormat::Text, 4),
            column("BirthDay", "生日", CellFormat::Text, 10),
            column("Telephone", "联系电话", CellFormat::Text, 14),
            column("Mobile", "手机号码", CellFormat::Text, 12),
            column("qq", "QQ号", CellFormat::Text, 10),
            column("Company", "公司", CellFormat::Text, 16),
            column("Business", "职务", CellFormat::Text, 8),
            column("Addr", "地址", CellFormat::Text, 24),
            column("cjh", "纪念日", CellFormat::Text, 10),
            column("PostalCode", "邮政编码", CellFormat::Text, 8),
            column("CreateTime", "时间", CellFormat::Text, 19)};
}

QStringList memberSearchChoices()
{
    return captions(kMemberChoices);
}

QueryTableModel::Query memberSearch(const QString &choice, const QString &value)
{
    return prefixSearch(QStringLiteral("SELECT * FROM CustomerInfo"), columnOf(kMemberChoices, choice), value);
}

QueryTableModel::Query cardQuery()
{
    return {cardBase(), {}};
}

std::vector<ColumnSpec> cardColumns()
{
    ColumnSpec id = column("CardID", "会员卡号", CellFormat::Text, 14);
    id.footer = FooterKind::Label;
    id.footerText = QStringLiteral("汇总");
    const auto sum = [](ColumnSpec c) {
        c.footer = FooterKind::Sum;
        return c;
    };
    // Points show whole, as everywhere on screen; the footer sums the stored values.
    ColumnSpec points = sum(column("currentscore1", "可用积分", CellFormat::Integer, 10));
    // static_cast truncates toward zero, so 12.9 points show as 12 and -3.7 as -3.
    points.compute = [](const QVariant &v) { return QVariant(static_cast<qint64>(v.toDouble())); };
    return {id,
            column("TypeName", "卡类型", CellFormat::Text, 10),
            column("CustomerName", "姓名", CellFormat::Text, 10),
            column("CardState", "卡状态", CellFormat::Text, 8),
            sum(column("totalnum", "卡数", CellFormat::Integer, 6)),
            sum(column("Balance1", "卡余额", CellFormat::Money, 10)),
            sum(column("kje", "卡押金", CellFormat::Money, 8)),
            sum(column("zsje", "赠送金额", CellFormat::Money, 10)),
            points,
            column("Kyxq", "有效期", CellFormat::Text, 19),
            column("cph", "身份证号", CellFormat::Text, 18),
            column("Sex", "性别", CellFormat::Text, 4),
            column("BirthDay", "生日", CellFormat::Text, 10),
            column("Mobile", "手机号码", CellFormat::Text, 12),
            column("Telephone", "联系电话", CellFormat::Text, 14),
            column("Company", "公司名称", CellFormat::Text, 16),
            column("Business", "职务", CellFormat::Text, 8),
            column("Addr", "地址", CellFormat::Text, 24),
            column("PostalCode", "邮政编码", CellFormat::Text, 8),
            column("E_Mail", "邮箱", CellFormat::Text, 16),
            column("qq", "QQ号", CellFormat::Text, 10),
            column("BZ1", "备注", CellFormat::Text, 16),
            column("Createtime", "开卡时间", CellFormat::Text, 19)};
}

QStringList cardSearchChoices()
{
    return captions(kCardChoices);
}

QueryTableModel::Query cardSearch(const QString &choice, const QString &value)
{
    return prefixSearch(cardBase(), columnOf(kCardChoices, choice), value);
}

Outcome deleteMember(const AppContext &ctx, Prompter &prompter, const QString &customerId, const QString &name)
{
    // An empty id is refused silently, before any question is asked.
    if (customerId.isEmpty())
        return Outcome::refused();
    // A No refuses without naming a field, and nothing is written.
    if (!prompter.askDefaultNo(QStringLiteral("是否确定删除此会员的所有相关信息？<") + name + QStringLiteral(">?"),
                               Prompter::sysCaption()))
        return Outcome::refused();
    LoggedOp op;
    op.purview = kMemberDeletePurview;
    op.successText = QStringLiteral("删除会员成功.姓名:[") + name + QLatin1Char(']');
    op.failureText = QStringLiteral("删除会员信息失败.姓名:[") + name + QLatin1Char(']');
    op.showError = false;
    const Outcome out = runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        // Every card of the member goes with it, not only the first: a card
        // left behind would belong to nobody.
        QStringList cards;
        // The card numbers are read to the end into a list before any delete runs, so CardInfo is
        // not changed while this result is being walked. ORDER BY fixes the order of the per-card
        // deletes.
        QSqlQuery q = exec(db, QStringLiteral("SELECT CardID FROM CardInfo WHERE CustomerID=:k ORDER BY CardID"),
                           {{QStringLiteral(":k"), customerId}});
        while (q.next())
            cards << q.value(0).toString();
        for (const QString &card : std::as_const(cards))
            deleteCardRows(db, card);
        // The member row goes last, after its cards. A member with no card loses only this row.
        exec(db, QStringLiteral("DELETE FROM CustomerInfo WHERE CustomerID=:k"), {{QStringLiteral(":k"), customerId}});
    });
    // A failed run is reported here as well as returned to the caller.
    if (!out)
        prompter.info(QStringLiteral("删除会员信息操作失败。"));
    return out;
}

Outcome deleteCard(const AppContext &ctx, Prompter &prompter, const QString &cardId)
{
    // As with members, an empty id is refused before asking.
    if (cardId.isEmpty())
        return Outcome::refused();
    if (!prompter.askDefaultNo(QStringLiteral("是否确定删除此卡的所有相关信息？<") + cardId + QStringLiteral(">?"),
                               Prompter::sysCaption()))
        return Outcome::refused();
    LoggedOp op;
    op.purview = kCardDeletePurview;
    op.successText = QStringLiteral("删除会员卡成功.会员卡号:[") + cardId + QLatin1Char(']');
    op.failureText = QStringLiteral("删除会员卡信息失败.会员卡号:[") + cardId + QLatin1Char(']');
    op.showError = false;
    const Outcome out = runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        // The member is read first, because deleteCardRows removes the CardInfo row this lookup
        // needs. An invalid result is taken as no such card: the member is left alone and only the
        // per-card deletes run.
        const QVariant member = scalar(db, QStringLiteral("SELECT CustomerID FROM CardInfo WHERE CardID=:c"),
                                       {{QStringLiteral(":c"), cardId}});
        // The member goes with its card unless another card of it remains.
        if (member.isValid() &&
            !scalar(db, QStringLiteral("SELECT 1 FROM CardInfo WHERE CustomerID=:k AND CardID<>:c LIMIT 1"),
                    {{QStringLiteral(":k"), member}, {QStringLiteral(":c"), cardId}})
                 .isValid())
            exec(db, QStringLiteral("DELETE FROM CustomerInfo WHERE CustomerID=:k"), {{QStringLiteral(":k"), member}});
        // Example: for a member with cards A and B, deleting A finds B, so the member stays.
        // Deleting B later finds no other card and removes the member too.
        deleteCardRows(db, cardId);
    });
    if (!out)
        prompter.info(QStringLiteral("删除会员卡信息操作失败。"));
    return out;
}

} // namespace hy::memberlists
