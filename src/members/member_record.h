#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace hy {

// The fields of the member window, one per CustomerInfo column it edits.
struct MemberRecord {
    QString identityNo; // CPH
    QString name;
    QString sex = QStringLiteral("男");
    QString photo; // sm2
    QString mobile;
    QString company;
    QString job; // Business
    QString address;
    QString postalCode;
    QString telephone;
    QString email;
    QDate birthday; // invalid: the stored BirthDay is kept as it is
    QString qq;
    QString anniversary; // cjh
};

// "确定(&O)" of the member window.
struct MemberEditInput {
    QString customerId;       // the member the window was opened for
    QString loadedIdentityNo; // CPH as loaded; the uniqueness check runs only when it changed
    MemberRecord record;
};

namespace members {

inline constexpr int editPurview = 3075;

inline QString fieldIdentityNo()
{
    return QStringLiteral("identityNo");
}

// The member `customerId`, or nothing when there is no such row. A birthday
// that is no "yyyy-mm-dd" date loads as an invalid date. Throws DbError.
std::optional<MemberRecord> loadMember(const QSqlDatabase &db, const QString &customerId);

} // namespace members

// Saves the member: the identity number is required and unique among
// members; the row opened is updated (the notes BZ stay as they are, the
// picture column ZP is emptied, an invalid birthday keeps the stored text)
// and the change logged. A row that no longer exists is a failure.
Outcome saveMember(const AppContext &ctx, Prompter &prompter, const MemberEditInput &in);

} // namespace hy
