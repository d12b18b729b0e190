/*
 * Reads and writes the name/value rows of SysParameters and loads the start-up settings into
 * AppContext. sysParam and setSysParam are the only two routines that touch the table; flagOn and
 * LoadSettings read through sysParam. LoadSettings runs its reads in a fixed order, because the
 * card key it picks depends on the card kind read just before it.
 */
#include "settings.h"

#include "database.h"

#include <QSqlQuery>

namespace hy {

namespace settings {

QString sysParam(const QSqlDatabase &db, const QString &name, bool *found)
{
    QSqlQuery q =
        exec(db, QStringLiteral("SELECT PValue FROM SysParameters WHERE PName=:n"), {{QStringLiteral(":n"), name}});
    const bool has = q.next();
    if (found)
        *found = has;
    return has ? q.value(0).toString() : QString();
}

void setSysParam(const QSqlDatabase &db, const QString &name, const QString &value)
{
    QSqlQuery q = exec(db, QStringLiteral("UPDATE SysParameters SET PValue=:v WHERE PName=:n"),
                       {{QStringLiteral(":v"), value}, {QStringLiteral(":n"), name}});
    // No row updated means the name is new. It is then inserted, so calling this repeatedly leaves
    // one row per name.
    if (q.numRowsAffected() == 0)
        exec(db, QStringLiteral("INSERT INTO SysParameters(PName,PValue) VALUES(:n,:v)"),
             {{QStringLiteral(":n"), name}, {QStringLiteral(":v"), value}});
}

bool flagOn(const QSqlDatabase &db, const QString &name, bool whenMissing)
{
    bool found = false;
    // Surrounding spaces are ignored, so " 2 " reads as on; any other stored text, including
    // off(), reads as false.
    const QString v = sysParam(db, name, &found).trimmed();
    if (!found)
        return whenMissing;
    return v == on();
}

QString scrambleKey(const QString &plain)
{
    QString out;
    for (int i = 0; i < plain.size(); ++i)
        out += QChar(static_cast<char16_t>((plain.at(i).unicode() + i + 1) % 256));
    return out;
}

QString unscrambleKey(const QString &stored)
{
    QString out;
    for (int i = 0; i < stored.size(); ++i)
        out += QChar(static_cast<char16_t>((stored.at(i).unicode() - i - 1 + 256 * 4) % 256));
    return out;
}

} // namespace settings

QString LoadSettings(AppContext &ctx)
{
    const QSqlDatabase db = ctx.db();
    try {
        QSqlQuery q = exec(db, QStringLiteral("SELECT smsid, smsname FROM smsuser WHERE uid=:uid"),
                           {{QStringLiteral(":uid"), settings::smsUserKey()}});
        if (q.next()) {
            ctx.smsAccount = q.value(0).toString();
            ctx.smsPassword = q.value(1).toString();
        }

        bool found = false;
        const QString kind = settings::sysParam(db, QStringLiteral("setklx"), &found);
        // A missing setklx row leaves cardKind as it was before this call.
        if (found)
            ctx.cardKind = kind.trimmed();

        const QString stored = settings::sysParam(db, QStringLiteral("KOPTYPE"), &found);
        // The card key depends on the kind just read. Each known kind falls back to its default
        // key when KOPTYPE is missing; any other kind gets no key.
        if (ctx.cardKind == QStringLiteral("IC4442"))
            ctx.cardKey = found ? settings::unscrambleKey(stored) : settings::sle4442DefaultKey();
        else if (ctx.cardKind == QStringLiteral("M1卡"))
            ctx.cardKey = found ? settings::unscrambleKey(stored) : settings::mifareDefaultKeyA();
        else
            ctx.cardKey.clear();

        // The till's own branch when config.ini names one it has, else the first.
        q = exec(db, QStringLiteral("SELECT bmbh, bmmc FROM BM ORDER BY CASE WHEN bmbh=:own THEN 0 ELSE 1 END LIMIT 1"),
                 {{QStringLiteral(":own"), ctx.config().branchCode}});
        if (q.next()) {
            ctx.branchCode = q.value(0).toString();
            ctx.branchName = q.value(1).toString();
        } else {
            ctx.branchCode.clear();
            ctx.branchName.clear();
        }
    } catch (const DbError &e) {
        // Fields set by earlier steps keep their new values; only the steps after the failing one
        // are skipped.
        return e.text();
    }
    return {};
}

} // namespace hy
