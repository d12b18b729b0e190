/*
 * Checks cards against CardInfo for the card-verification dialog. readCardForVerification reads
 * the card and requires its state to be exactly 正使用. checkCardPassword compares the typed password
 * with the stored one. Each refusal shows a message and names the field to clear. Database errors
 * are shown as errors and also refuse.
 */
#include "card_verification.h"

#include "card_number.h"

#include "core/database.h"
#include "core/password_hash.h"

namespace hy {

namespace {

QString inUse()
{
    return QStringLiteral("正使用");
}

} // namespace

Outcome checkCardPassword(const AppContext &ctx, Prompter &prompter, const CardCheckInput &input)
{
    const QString number = input.cardNumber.trimmed();
    // A number made only of blanks counts as empty, and the trimmed number is the one looked up.
    if (number.isEmpty()) {
        prompter.info(QStringLiteral("请先刷卡。"));
        return Outcome::refused(cardverify::fieldCardNumber());
    }
    try {
        const QSqlDatabase db = ctx.db();
        QSqlQuery q = exec(db, QStringLiteral("SELECT CardPwd FROM CardInfo WHERE CardID=:id"),
                           {{QStringLiteral(":id"), number}});
        if (!q.next()) {
            prompter.info(QStringLiteral("卡号不正确"));
            return Outcome::refused(cardverify::fieldCardNumber());
        }
        const QString stored = q.value(0).toString();
        bool rehash = false;
        // Through `rehash`, verify reports a match against a stored value that is still to be
        // replaced by a hash.
        if (!password::verify(input.password, stored, &rehash)) {
            prompter.info(QStringLiteral("密码不正确"));
            return Outcome::refused(cardverify::fieldPassword());
        }
        if (rehash) {
            // Replaced only while it still holds the value just compared.
            try {
                const QString hashed = password::hash(input.password);
                // In SQL, `=` never matches NULL, so a NULL password needs its own IS NULL test.
                // If another check has already replaced the value, either update changes no row.
                if (q.value(0).isNull())
                    exec(db, QStringLiteral("UPDATE CardInfo SET CardPwd=:h WHERE CardID=:id AND CardPwd IS NULL"),
                         {{QStringLiteral(":h"), hashed}, {QStringLiteral(":id"), number}});
                else
                    exec(db, QStringLiteral("UPDATE CardInfo SET CardPwd=:h WHERE CardID=:id AND CardPwd=:old"),
                         {{QStringLiteral(":h"), hashed},
                          {QStringLiteral(":id"), number},
                          {QStringLiteral(":old"), stored}});
            } catch (const DbError &) {
                // The card stays usable; the hash is stored at its next check.
            }
        }
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused(cardverify::fieldCardNumber());
    }
    // Reached only after verify accepted the password; a failed rehash does not change this.
    return Outcome::success();
}

Outcome readCardForVerification(const AppContext &ctx, Prompter &prompter, QString &cardNumber)
{
    const CardReadResult read = readCardNumber(ctx.reader(), prompter);
    // Stopped means the read has already shown its message, so nothing more is shown.
    if (read.stopped())
        return Outcome::refused();
    // When nothing was read, the number already in the field is checked instead, so a typed number
    // can still be refused for its state.
    if (read.isRead())
        cardNumber = read.number;
    try {
        const QVariant state = scalar(ctx.db(), QStringLiteral("SELECT CardState FROM CardInfo WHERE CardID=:id"),
                                      {{QStringLiteral(":id"), cardNumber.trimmed()}});
        // The state must equal 正使用 exactly; any other value, including an empty one, gets this
        // message.
        if (state.toString() != inUse()) {
            prompter.info(QStringLiteral("此卡不可用，请验证其它卡"));
            return Outcome::refused();
        }
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }
    // A usable card whose number was not read is refused here without a message.
    if (!read.isRead())
        return Outcome::refused();
    // Success, with the password field as the next focus.
    return Outcome{true, cardverify::fieldPassword()};
}

} // namespace hy
