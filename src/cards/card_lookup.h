#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QString>

namespace hy {

// Colour of a text of the quick lookup group.
enum class TextColour { Black, Red, Navy };

// What the quick lookup group "卡资料速查" of the main window shows.
struct CardPanel {
    QString cardNo;
    QString balance; // "0.00"
    QString cardType;
    QString name;
    QString identityNo;
    QString state;
    QString points;   // whole number
    QString birthday; // "mm-dd", empty when the stored birthday is no date
    QString telephone;
    QString expiry; // "YYYY-MM-DD"
    QString notes;
    QString photoFile; // existing picture file, empty = no photo
    TextColour expiryColour = TextColour::Black;
    TextColour stateColour = TextColour::Black;
    TextColour birthdayColour = TextColour::Black;
};

// The quick card lookup of the main window: the four searches, the notes and
// the member to modify. Remembers the member key of the last card found.
class CardLookup {
public:
    enum class By { CardNumber, Name, IdentityNumber, Telephone };

    // Field names an Outcome asks the window to focus.
    static QString fieldCardNo() { return QStringLiteral("cardNo"); }
    static QString fieldNotes() { return QStringLiteral("notes"); }

    explicit CardLookup(const AppContext &ctx) : m_ctx(ctx) {}

    // Looks the card up by the text typed in the field of `by`. Found: the
    // panel is filled and the member key remembered. Not found: the field's
    // message (warning), the panel cleared, the key forgotten. Throws DbError.
    bool lookup(By by, const QString &text, Prompter &prompter);
    // The look-up of a number read from a contactless card: as by card number,
    // with "卡号不正确." when the card is unknown.
    bool lookupReadCard(const QString &cardNo, Prompter &prompter);

    const CardPanel &panel() const { return m_panel; }
    // Member key of the last card found; empty when the last look-up failed.
    const QString &customerId() const { return m_customerId; }

    // Enter in the notes: stores `notes` on card `cardNo`. Refused with focus
    // on the card number ("会员卡号不能为空.", the window clears the field) or
    // on the notes ("备注信息不能超过500个汉字。"). Throws DbError.
    Outcome saveNotes(const QString &cardNo, const QString &notes, Prompter &prompter);

    // "修改": the member of card `cardNo` to open in the member window.
    // Nothing remembered: "请输入卡号。" (focus the card number). No member
    // for the card: "你输入的卡号不正确." (the window clears the card number).
    // Throws DbError.
    struct MemberChoice {
        bool ok = false;
        bool clearCardNo = false;
        QString customerId;
    };
    MemberChoice memberToModify(const QString &cardNo, Prompter &prompter);

    // Clears the panel and forgets the member key.
    void clear();

    static constexpr int maxNotesBytes = 500;

    // The birthday part of a stored birthday ("yyyy-mm-dd" -> "mm-dd"), empty
    // when the text is no date.
    static QString birthdayText(const QString &stored);
    // Red from today's "mm-dd" up to (not including) the "mm-dd" seven days on,
    // compared as texts: nothing is highlighted across the turn of the year.
    static bool birthdaySoon(const QString &mmdd, const QDate &today);
    // Red when `now` is later than the stored expiry.
    static bool expired(const QString &stored, const QDateTime &now);

private:
    bool run(By by, const QString &text, const QString &notFound, Prompter &prompter);

    const AppContext &m_ctx;
    CardPanel m_panel;
    QString m_customerId;
};

} // namespace hy
