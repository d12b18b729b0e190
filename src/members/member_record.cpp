/*
 * Loads and saves one CustomerInfo row for the member window. loadMember maps its columns into a
 * MemberRecord. saveMember requires an identity number and checks it against other members. It
 * then writes every field back in one UPDATE run through runLogged under the edit purview. The
 * caller passes the identity number as loaded, so the uniqueness query runs only when it changed.
 */
#include "member_record.h"

#include "core/database.h"
#include "core/logged_operation.h"
#include "core/text_format.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace hy {

namespace {

// Turns the UTF-8 source literals into QString.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

namespace members {

std::optional<MemberRecord> loadMember(const QSqlDatabase &db, const QString &customerId)
{
    QSqlQuery q = exec(db, QStringLiteral("SELECT * FROM CustomerInfo WHERE CustomerID=:id"),
                       {{QStringLiteral(":id"), customerId}});
    // Only the first matching row is read; no row gives nullopt rather than an empty record.
    if (!q.next())
        return std::nullopt;
    const QSqlRecord r = q.record();
    // Reads a column by name as text; a NULL value becomes an empty string.
    const auto v = [&r](const char *name) { return r.value(QString::fromLatin1(name)).toString(); };
    MemberRecord m;
    m.identityNo = v("CPH");
    m.name = v("CustomerName");
    m.sex = v("Sex");
    m.photo = v("sm2");
    m.mobile = v("Mobile");
    m.company = v("Company");
    m.job = v("Business");
    m.address = v("Addr");
    m.postalCode = v("PostalCode");
    m.telephone = v("Telephone");
    m.email = v("E_Mail");
    // Text in any other form, such as a blank or slash-separated value, gives an invalid QDate,
    // which saveMember then leaves untouched in the database.
    m.birthday = QDate::fromString(v("BirthDay").trimmed(), QStringLiteral("yyyy-MM-dd"));
    m.qq = v("qq");
    m.anniversary = v("cjh");
    return m;
}

} // namespace members

Outcome saveMember(const AppContext &ctx, Prompter &prompter, const MemberEditInput &in)
{
    const MemberRecord &m = in.record;
    // Checked before any database access; the field name returned lets the window put focus back
    // on the identity number.
    if (m.identityNo.isEmpty()) {
        prompter.info(u("身份证号不能为空."));
        return Outcome::refused(members::fieldIdentityNo());
    }
    try {
        // The edited row is excluded by CustomerID, so keeping one's own number never clashes; a
        // valid result means another member already holds it.
        if (m.identityNo != in.loadedIdentityNo &&
            scalar(ctx.db(), QStringLiteral("SELECT 1 FROM CustomerInfo WHERE CPH=:c AND CustomerID<>:id"),
                   {{QStringLiteral(":c"), m.identityNo}, {QStringLiteral(":id"), in.customerId}})
                .isValid()) {
            prompter.info(u("身份证号码已经存在"));
            return Outcome::refused(members::fieldIdentityNo());
        }
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }

    LoggedOp op;
    op.purview = members::editPurview;
    op.successText = u("修改会员成功.身份证号:[") + m.identityNo + u("]");
    op.logFailure = false;
    // A birthday the operator left alone keeps the stored text, also one that
    // is no date.
    const QVariant birthDay = m.birthday.isValid() ? QVariant(fmt::date(m.birthday)) : QVariant();
    const Outcome saved = runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        QSqlQuery q = exec(db,
                           QStringLiteral("UPDATE CustomerInfo SET CPH=:cph, sm2=:sm2, CustomerName=:n, Sex=:sex,"
                                          " Company=:co, Business=:job, BirthDay=COALESCE(:bd, BirthDay),"
                                          " Addr=:addr, Telephone=:tel,"
                                          " PostalCode=:pc, E_Mail=:mail, qq=:qq, ZP=NULL, Mobile=:mob, cjh=:cjh"
                                          " WHERE CustomerID=:id"),
                           {{QStringLiteral(":cph"), m.identityNo},
                            {QStringLiteral(":sm2"), m.photo},
                            {QStringLiteral(":n"), m.name},
                            {QStringLiteral(":sex"), m.sex},
                            {QStringLiteral(":co"), m.company},
                            {QStringLiteral(":job"), m.job},
                            {QStringLiteral(":bd"), birthDay},
                            {QStringLiteral(":addr"), m.address},
                            {QStringLiteral(":tel"), m.telephone},
                            {QStringLiteral(":pc"), m.postalCode},
                            {QStringLiteral(":mail"), m.email},
                            {QStringLiteral(":qq"), m.qq},
                            {QStringLiteral(":mob"), m.mobile},
                            {QStringLiteral(":cjh"), m.anniversary},
                            {QStringLiteral(":id"), in.customerId}});
        // Zero changed rows means no row has this CustomerID any more; the throw carries the
        // message and the identity field to focus.
        if (q.numRowsAffected() != 1)
            throw OperationRefused(u("会员资料不存在,修改失败。"), members::fieldIdentityNo());
    });
    // A failed run's Outcome is returned unchanged, so any focus field it holds still reaches the
    // window.
    if (!saved)
        return saved;
    prompter.info(u("修改用户成功."), u("提示"));
    return Outcome::success();
}

} // namespace hy
