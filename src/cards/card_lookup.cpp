/*
 * Runs the main window's quick card lookup. run builds one query joining card, member and card
 * type, takes the first row matching the typed card number, name, identity number or telephone,
 * and turns it into the CardPanel texts and colours. Both public lookups go through run: success
 * fills the panel and remembers the member key, failure warns, clears the panel and forgets the
 * key. memberToModify needs that key from an earlier successful lookup, while saveNotes writes
 * straight to the card table. The static helpers format and colour the birthday and the expiry.
 */
#include "card_lookup.h"

#include "core/database.h"
#include "core/shop_info.h"
#include "core/text_format.h"
#include "members/member_photo.h"

#include <QSqlQuery>

#include <cmath>

namespace hy {

namespace {

QString inUse()
{
    return QStringLiteral("正使用");
}

// The columns every search reads; the search by telephone reads the same
// row without the telephone columns and keeps the typed number.
QString selectPart(bool withTelephones)
{
    // The text ends in "AND " so each search appends exactly one condition. Without the telephone
    // columns, reading "Mobile" or "Telephone" would give empty values, so run uses the typed
    // number for a telephone search.
    return QStringLiteral("SELECT CustomerInfo.BirthDay AS BirthDay,") +
           (withTelephones ? QStringLiteral(" CustomerInfo.Telephone AS Telephone, CustomerInfo.Mobile AS Mobile,")
                           : QString()) +
           QStringLiteral(" CustomerInfo.CPH AS cph, CustomerInfo.sm2 AS sm2, CardInfo.Kyxq AS kyxq,"
                          " CardInfo.BZ AS BZ, CardInfo.CustomerID AS cid, CardInfo.CardID AS CardID,"
                          " CardInfo.Balance AS Balance, CardInfo.CardState AS CardState,"
                          " CustomerInfo.CustomerName AS CustomerName, RebateInfo.TypeName AS TypeName,"
                          " CardInfo.CurrentScore AS CurrentScore"
                          " FROM CardInfo, CustomerInfo, RebateInfo"
                          " WHERE CardInfo.CustomerID = CustomerInfo.CustomerID"
                          " AND RebateInfo.CardType = CardInfo.CardType AND ");
}

// A value outside the four cases falls through to an empty message.
QString notFoundText(CardLookup::By by)
{
    switch (by) {
    case CardLookup::By::CardNumber:
        return QStringLiteral("你输入的卡不正确.");
    case CardLookup::By::Name:
        return QStringLiteral("你输入的姓名不正确.");
    case CardLookup::By::IdentityNumber:
        return QStringLiteral("你输入的身份证号不正确.");
    case CardLookup::By::Telephone:
        return QStringLiteral("你输入的电话不正确.");
    }
    return {};
}

// The member window and card issue share the photo names.
QString photoFile(const AppContext &ctx, const QString &sm2)
{
    return memberphoto::existingFile(ctx, sm2);
}

} // namespace

bool CardLookup::lookup(By by, const QString &text, Prompter &prompter)
{
    return run(by, text, notFoundText(by), prompter);
}

bool CardLookup::lookupReadCard(const QString &cardNo, Prompter &prompter)
{
    return run(By::CardNumber, cardNo, QStringLiteral("卡号不正确."), prompter);
}

bool CardLookup::run(By by, const QString &text, const QString &notFound, Prompter &prompter)
{
    // The three member searches may match several members and end with LIMIT 1. The card-number
    // search has no LIMIT, and every search keeps only the row the first q.next() returns.
    const QString key = QStringLiteral(":v");
    QString sql;
    switch (by) {
    case By::CardNumber:
        sql = selectPart(true) + QStringLiteral("CardInfo.CardID = :v");
        break;
    case By::Name:
        sql = selectPart(true) + QStringLiteral("CustomerInfo.CustomerName = :v LIMIT 1");
        break;
    case By::IdentityNumber:
        sql = selectPart(true) + QStringLiteral("CustomerInfo.CPH = :v LIMIT 1");
        break;
    case By::Telephone:
        sql = selectPart(false) + QStringLiteral("(CustomerInfo.Telephone = :v OR CustomerInfo.Mobile = :v) LIMIT 1");
        break;
    }
    // An empty field finds nothing: it would match any member whose
    // telephone, name or identity number was left empty.
    QSqlQuery q;
    if (!text.isEmpty())
        q = exec(m_ctx.db(), sql, {{key, text}});
    // With empty text q is never executed, and the short-circuit keeps q.next() from being called
    // on it.
    if (text.isEmpty() || !q.next()) {
        prompter.warn(notFound);
        clear();
        return false;
    }

    CardPanel p;
    // A card-number search keeps the typed text rather than the stored CardID.
    p.cardNo = by == By::CardNumber ? text : q.value(QStringLiteral("CardID")).toString();
    // Balance is stored in fen, so 12345 becomes "123.45".
    p.balance = fmt::fixed2(q.value(QStringLiteral("Balance")).toDouble() / 100.0);
    p.cardType = q.value(QStringLiteral("TypeName")).toString();
    p.name = q.value(QStringLiteral("CustomerName")).toString();
    p.identityNo = q.value(QStringLiteral("cph")).toString();
    m_customerId = q.value(QStringLiteral("cid")).toString();

    const QString kyxq = q.value(QStringLiteral("kyxq")).toString();
    const QDateTime expiry = fmt::parseDbDateTime(kyxq);
    // An expiry that cannot be parsed shows as empty text and stays black, because expired also
    // needs a valid date.
    p.expiry = expiry.isValid() ? fmt::date(expiry.date()) : QString();
    p.expiryColour = expired(kyxq, m_ctx.now()) ? TextColour::Red : TextColour::Black;

    p.photoFile = photoFile(m_ctx, q.value(QStringLiteral("sm2")).toString());

    p.birthday = birthdayText(q.value(QStringLiteral("BirthDay")).toString());
    p.birthdayColour = birthdaySoon(p.birthday, m_ctx.clock().today()) ? TextColour::Red : TextColour::Black;

    if (by == By::Telephone) {
        p.telephone = text;
    } else {
        const QString mobile = q.value(QStringLiteral("Mobile")).toString();
        // The mobile number is preferred; the landline is shown only when the mobile is empty.
        p.telephone = mobile.isEmpty() ? q.value(QStringLiteral("Telephone")).toString() : mobile;
    }

    const double score = q.value(QStringLiteral("CurrentScore")).toDouble();
    // Points are stored in hundredths and truncated toward zero: 1999 gives "19" and -150 gives
    // "-1".
    p.points = QString::number(static_cast<qint64>(std::trunc(score / 100.0)));
    p.notes = q.value(QStringLiteral("BZ")).toString();
    p.state = q.value(QStringLiteral("CardState")).toString();
    // Any state other than in use is red. An in-use card is navy only when it was found by name.
    if (p.state != inUse())
        p.stateColour = TextColour::Red;
    else
        p.stateColour = by == By::Name ? TextColour::Navy : TextColour::Black;
    m_panel = p;
    return true;
}

void CardLookup::clear()
{
    m_panel = CardPanel{};
    m_customerId.clear();
}

Outcome CardLookup::saveNotes(const QString &cardNo, const QString &notes, Prompter &prompter)
{
    if (cardNo.isEmpty()) {
        prompter.warn(QStringLiteral("会员卡号不能为空."));
        return Outcome::refused(fieldCardNo());
    }
    // The limit counts GBK bytes, where a Chinese character takes two, so 500 bytes hold 250 such
    // characters.
    if (gbk::byteLength(notes) > maxNotesBytes) {
        prompter.info(QStringLiteral("备注信息不能超过500个汉字。"));
        return Outcome::refused(fieldNotes());
    }
    // An unknown card number updates no row and still returns success.
    exec(m_ctx.db(), QStringLiteral("UPDATE CardInfo SET BZ=:BZ WHERE CardID=:id"),
         {{QStringLiteral(":BZ"), notes}, {QStringLiteral(":id"), cardNo}});
    return Outcome::success();
}

CardLookup::MemberChoice CardLookup::memberToModify(const QString &cardNo, Prompter &prompter)
{
    // The key is empty when no lookup has succeeded since the last failure or clear.
    if (m_customerId.isEmpty()) {
        prompter.info(QStringLiteral("请输入卡号。"));
        return {};
    }
    QSqlQuery q = exec(m_ctx.db(),
                       QStringLiteral("SELECT CustomerID FROM CustomerInfo WHERE CustomerID IN"
                                      " (SELECT CustomerID FROM CardInfo WHERE CardID=:id)"),
                       {{QStringLiteral(":id"), cardNo}});
    if (!q.next()) {
        prompter.warn(QStringLiteral("你输入的卡号不正确."));
        // Not ok, and the window should clear the card number.
        return {false, true, {}};
    }
    // The remembered key is replaced by the member of `cardNo`, which need not be the card found
    // by the last lookup.
    m_customerId = q.value(0).toString();
    return {true, false, m_customerId};
}

QString CardLookup::birthdayText(const QString &stored)
{
    // Only the text before the first space is kept, which drops a time part. For example "1990-3-7
    // 00:00:00" becomes "1990-3-7", matches "yyyy-M-d" and gives "03-07".
    const QString day = stored.trimmed().section(QLatin1Char(' '), 0, 0);
    for (const char *format : {"yyyy-MM-dd", "yyyy-M-d", "yyyy/MM/dd", "yyyy/M/d"}) {
        const QDate d = QDate::fromString(day, QString::fromLatin1(format));
        if (d.isValid())
            return d.toString(QStringLiteral("MM-dd"));
    }
    return {};
}

bool CardLookup::birthdaySoon(const QString &mmdd, const QDate &today)
{
    if (mmdd.isEmpty())
        return false;
    const QString from = today.toString(QStringLiteral("MM-dd"));
    const QString until = today.addDays(7).toString(QStringLiteral("MM-dd"));
    // With today 03-05, the limit is "03-12", so "03-05" through "03-11" are soon and "03-12" is
    // not.
    return mmdd >= from && mmdd < until;
}

bool CardLookup::expired(const QString &stored, const QDateTime &now)
{
    const QDateTime expiry = fmt::parseDbDateTime(stored);
    // An empty or unparseable expiry never counts as expired, and a `now` equal to the expiry does
    // not count either.
    return expiry.isValid() && now > expiry;
}

} // namespace hy
