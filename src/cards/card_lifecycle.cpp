/*
 * Carries out the card operations that follow issue: searching cards by state with optional prefix
 * filters, reporting and cancelling a loss, returning a card and changing it for a new number.
 * Each operation first asks the operator to confirm, then runs its writes through runLogged in one
 * logged transaction. A guarded update or a locked read refuses there when the card's state has
 * changed since the search. Loss and cancel share changeState; return and change write their own
 * CardBill journal rows, and change also writes the new number onto the card before touching any
 * table.
 */
#include "card_lifecycle.h"

#include "card_number.h"
#include "card_texts.h"

#include "core/database.h"
#include "core/logged_operation.h"
#include "core/settings.h"
#include "core/shop_lock.h"
#include "core/sql_text.h"
#include "core/text_format.h"

#include <QSqlQuery>

namespace hy::cardops {

namespace {

// Cancelling a loss lists lost cards; every other search kind lists cards in use.
QString stateSearched(CardSearchKind kind)
{
    return kind == CardSearchKind::CancelLoss ? stateLost() : stateInUse();
}

// Field names are Latin-1 column names, and titles are read as UTF-8 so the Chinese headings
// survive; width defaults to 0 when none is given.
ColumnSpec column(const char *field, const char *title, CellFormat format, int width = 0)
{
    ColumnSpec c;
    c.field = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.format = format;
    c.width = width;
    return c;
}

QString idText(const SelectedCard &card)
{
    // Builds the bracketed customer and card IDs that every log text in this file carries.
    return QStringLiteral("身份证号[") + card.customerId + QStringLiteral("]卡号[") + card.cardId + QLatin1Char(']');
}

// Moves a card between two states; the card must still be in `from`.
Outcome changeState(const AppContext &ctx, Prompter &prompter, const SelectedCard &card, const QString &from,
                    const QString &to, const LoggedOp &op, const QString &done)
{
    // The WHERE on the old state makes the update itself the check: if another till moved the card
    // meanwhile, no row matches.
    const Outcome out = runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        const QSqlQuery q =
            exec(db, QStringLiteral("UPDATE CardInfo SET CardState=:to WHERE CardID=:id AND CardState=:from"),
                 {{QStringLiteral(":to"), to}, {QStringLiteral(":id"), card.cardId}, {QStringLiteral(":from"), from}});
        // Anything but exactly one affected row throws OperationRefused out of the transaction
        // body, naming the state the card has left.
        if (q.numRowsAffected() != 1)
            throw OperationRefused{QStringLiteral("卡号[") + card.cardId + QStringLiteral("]已不是") + from +
                                   QStringLiteral("状态,请重新查询。")};
    });
    // The confirmation message appears only after a successful run.
    if (out)
        prompter.info(done, cardtext::captionPrompt());
    return out;
}

} // namespace

QueryTableModel::Query searchQuery(CardSearchKind kind, const CardSearchFilter &filter)
{
    QueryTableModel::Query q;
    // Balance is stored in hundredths and divided by 100.0 here, so CardJe comes out in yuan; the
    // inner joins drop cards with no matching member or card type.
    q.sql =
        QStringLiteral("SELECT CardInfo.CardID, CardInfo.Balance/100.0 AS CardJe, CardInfo.zsje, CardInfo.KJE AS kje,"
                       " CustomerInfo.CPH AS cph, CustomerInfo.CustomerID, CardInfo.CurrentScore AS Currentj,"
                       " RebateInfo.TypeName, CustomerInfo.CustomerName, CustomerInfo.Telephone, CardInfo.CardType"
                       " FROM CardInfo JOIN CustomerInfo ON CardInfo.CustomerID=CustomerInfo.CustomerID"
                       " JOIN RebateInfo ON CardInfo.CardType=RebateInfo.CardType"
                       " WHERE CardInfo.CardState=:state");
    q.binds.insert(QStringLiteral(":state"), stateSearched(kind));
    // Each filter text pairs with its column and bind name; the struct holds references to the
    // filter's strings, valid for the length of this call.
    const struct {
        const QString &text;
        const char *column;
        const char *bind;
    } prefixes[] = {{filter.cardId, "CardInfo.CardID", ":cardId"},
                    {filter.name, "CustomerInfo.CustomerName", ":name"},
                    {filter.identityNo, "CustomerInfo.CPH", ":cph"},
                    {filter.telephone, "CustomerInfo.Telephone", ":tel"}};
    // Empty fields add nothing; each non-empty one adds an AND condition from prefixCondition and
    // merges its binds. Worked: with only cardId "88" set, the query has the state condition, one
    // CardID condition, then the ORDER BY.
    for (const auto &p : prefixes) {
        if (p.text.isEmpty())
            continue;
        const SqlCondition c = prefixCondition(QString::fromLatin1(p.column), QString::fromLatin1(p.bind), p.text);
        q.sql += QStringLiteral(" AND ") + c.sql;
        q.binds.insert(c.binds);
    }
    // The ORDER BY is appended last, after every condition.
    q.sql += QStringLiteral(" ORDER BY CardInfo.CardID");
    return q;
}

std::vector<ColumnSpec> searchColumns(CardSearchKind kind)
{
    // Eight columns for most kinds and ten for Return, which adds the gift amount and deposit
    // after the balance.
    std::vector<ColumnSpec> cols;
    cols.push_back(column("CardID", "会员卡号", CellFormat::Text, 14));
    cols.push_back(column("CardJe", "卡余额", CellFormat::Money, 10));
    if (kind == CardSearchKind::Return) {
        cols.push_back(column("zsje", "赠送金额", CellFormat::Money, 10));
        cols.push_back(column("kje", "卡押金", CellFormat::Money, 10));
    }
    cols.push_back(column("cph", "身份证号", CellFormat::Text, 20));
    cols.push_back(column("CustomerID", "会员编号", CellFormat::Text, 12));
    ColumnSpec points = column("Currentj", "可用积分", CellFormat::Integer, 10);
    // CurrentScore is stored in the scaled form and converted for display by pointsFromStored.
    points.compute = [](const QVariant &v) { return QVariant(money::pointsFromStored(v.toLongLong())); };
    cols.push_back(points);
    cols.push_back(column("TypeName", "卡类型", CellFormat::Text, 10));
    cols.push_back(column("CustomerName", "姓名", CellFormat::Text, 10));
    cols.push_back(column("Telephone", "电话", CellFormat::Text, 14));
    return cols;
}

Outcome reportLoss(const AppContext &ctx, Prompter &prompter, const SelectedCard &card)
{
    // No selected card refuses without a message or field; the confirmation defaults to No.
    if (card.cardId.isEmpty())
        return Outcome::refused();
    if (!prompter.askDefaultNo(QStringLiteral("是否挂失<") + card.cardId + QStringLiteral(">这张卡?")))
        return Outcome::refused();
    LoggedOp op;
    op.purview = kLossPurview;
    op.successText = QStringLiteral("挂失成功.") + idText(card);
    op.failureText = QStringLiteral("挂失失败.") + idText(card);
    // Only a card still in use can be reported lost; changeState refuses otherwise.
    return changeState(ctx, prompter, card, stateInUse(), stateLost(), op, QStringLiteral("卡操作成功，挂失完成。"));
}

Outcome cancelLoss(const AppContext &ctx, Prompter &prompter, const SelectedCard &card)
{
    if (card.cardId.isEmpty())
        return Outcome::refused();
    if (!prompter.askDefaultNo(QStringLiteral("是否取消<") + card.cardId + QStringLiteral(">这张卡的挂失?")))
        return Outcome::refused();
    LoggedOp op;
    op.purview = kCancelLossPurview;
    op.successText = QStringLiteral("取消挂失成功.") + idText(card);
    op.failureText = QStringLiteral("取消挂失失败.") + idText(card);
    // The reverse move: only a card still lost goes back to in use.
    return changeState(ctx, prompter, card, stateLost(), stateInUse(), op,
                       QStringLiteral("卡操作成功，取消挂失完成。"));
}

Outcome returnCard(const AppContext &ctx, Prompter &prompter, const CardReturnInput &input)
{
    const SelectedCard &card = input.card;
    if (card.cardId.isEmpty())
        return Outcome::refused();
    // Return asks under the system caption, unlike loss and cancel.
    if (!prompter.askDefaultNo(QStringLiteral("是否退卡<") + card.cardId + QStringLiteral(">?"),
                               Prompter::sysCaption()))
        return Outcome::refused();
    LoggedOp op;
    op.purview = kReturnPurview;
    op.successText = QStringLiteral("退卡成功.") + idText(card);
    op.failureText = QStringLiteral("退卡失败.") + idText(card);
    const Outcome out = runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        // What is handed back comes from the stored values, read in the same
        // transaction that zeroes them.
        QSqlQuery row = exec(db,
                             // Locked on a server, so that no other till sells on it
                             // between this read and the zeroing.
                             QStringLiteral("SELECT CardType, Balance, zsje, KJE, CurrentScore FROM CardInfo"
                                            " WHERE CardID=:id AND CustomerID=:cid AND CardState=:state") +
                                 forUpdate(db),
                             {{QStringLiteral(":id"), card.cardId},
                              {QStringLiteral(":cid"), card.customerId},
                              {QStringLiteral(":state"), stateInUse()}});
        // No row means the card has changed state, or belongs to another customer, since the
        // search; nothing has been written yet.
        if (!row.next())
            throw OperationRefused{QStringLiteral("卡号[") + card.cardId + QStringLiteral("]已不是") + stateInUse() +
                                   QStringLiteral("状态,请重新查询。")};
        // CardType is kept as the raw QVariant so the journal row gets the stored value unchanged.
        const QVariant cardType = row.value(0);
        const qint64 balance = row.value(1).toLongLong();
        const double gift = row.value(2).toDouble();
        const double deposit = row.value(3).toDouble();
        const double points = row.value(4).toDouble();
        // With the gift money kept apart (hbje 2) the balance is all paid-in
        // money; with it merged (hbje 1) the gift part is not handed back.
        const bool giftMerged = settings::sysParam(db, QStringLiteral("hbje")) == settings::off();
        // Worked: balance 12000 with gift 20 hands back 12000 - 2000 = 10000 when giftMerged
        // holds, and all 12000 otherwise.
        const qint64 handedBack = giftMerged ? balance - money::toCents(gift) : balance;

        // Every money and points field is zeroed and the card marked returned; the operator's note
        // goes into BZ and into the journal description.
        exec(db,
             QStringLiteral("UPDATE CardInfo SET CardState=:state, KJE=0, zsje=0, CurrentScore=0, Balance=0,"
                            " CurrentExpenditure=0, BZ=:bz WHERE CardID=:id AND CustomerID=:cid"),
             {{QStringLiteral(":state"), stateReturned()},
              {QStringLiteral(":bz"), input.note},
              {QStringLiteral(":id"), card.cardId},
              {QStringLiteral(":cid"), card.customerId}});
        // Amount carries the handed-back sum, while zsje and fkyj keep the gift and deposit as
        // they were read before the zeroing.
        exec(db,
             QStringLiteral("INSERT INTO CardBill(CardID, CardType, OpType, OpUser, OpTime, Amount, Description,"
                            " zsje, fkyj, BMMC, yebd, kycs) VALUES(:id, :type, :optype, :user, :time, :amount, :desc,"
                            " :zsje, :fkyj, :bmmc, :yebd, :kycs)"),
             {{QStringLiteral(":id"), card.cardId},
              {QStringLiteral(":type"), cardType},
              {QStringLiteral(":optype"), QStringLiteral("退卡管理")},
              {QStringLiteral(":user"), ctx.operatorId},
              {QStringLiteral(":time"), fmt::dbDateTime(ctx.now())},
              {QStringLiteral(":amount"), handedBack},
              {QStringLiteral(":desc"), input.note},
              {QStringLiteral(":zsje"), gift},
              {QStringLiteral(":fkyj"), deposit},
              {QStringLiteral(":bmmc"), ctx.branchName},
              // What the return took off the card: all its money and points.
              {QStringLiteral(":yebd"), -balance},
              {QStringLiteral(":kycs"), points / 100.0}});
    });
    if (out)
        prompter.info(QStringLiteral("卡操作成功，退卡完成。"), cardtext::captionPrompt());
    return out;
}

QStringList cardTypeNames(const QSqlDatabase &db)
{
    // Type names in CardType order; empty when RebateInfo has no rows.
    QStringList names;
    QSqlQuery q = exec(db, QStringLiteral("SELECT TypeName FROM RebateInfo ORDER BY CardType"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

Outcome changeCard(const AppContext &ctx, Prompter &prompter, CardReader &reader, CardChangeInput &input)
{
    const QString oldId = input.card.cardId;
    const QString newId = input.newCardId.trimmed();
    // The new number is checked before the selected card, so an empty new number is reported even
    // when no card is selected.
    if (newId.isEmpty()) {
        prompter.info(QStringLiteral("新卡卡号不能为空."));
        return Outcome::refused(newCardIdField());
    }
    // No selected card refuses without a message.
    if (oldId.isEmpty())
        return Outcome::refused();
    // A number the card cannot give back would leave a card that reads as
    // another number; refuse it before anything is written.
    if (usesCardReader(ctx.cardKind) && gbk::byteLength(newId) > maxCardNumberLength(ctx.cardKind)) {
        prompter.info(QStringLiteral("新卡卡号不能超过") + QString::number(maxCardNumberLength(ctx.cardKind)) +
                      QStringLiteral("位."));
        return Outcome::refused(newCardIdField());
    }
    if (!prompter.askDefaultNo(QStringLiteral("是否换卡<") + oldId + QStringLiteral(">?")))
        return Outcome::refused();

    const QSqlDatabase db = ctx.db();
    QVariant newType;
    QString oldTypeName;
    QString customerName;
    QString customerId = input.card.customerId;
    try {
        // The lowest type code wins when names repeat; an unknown name refuses with no field to
        // focus.
        newType = scalar(db, QStringLiteral("SELECT CardType FROM RebateInfo WHERE TypeName=:n ORDER BY CardType"),
                         {{QStringLiteral(":n"), input.newTypeName}});
        if (!newType.isValid()) {
            prompter.info(QStringLiteral("请选择新卡类型."));
            return Outcome::refused();
        }
        // An existing new number clears the field in input, so the window shows it empty.
        if (scalar(db, QStringLiteral("SELECT CardID FROM CardInfo WHERE CardID=:id"), {{QStringLiteral(":id"), newId}})
                .isValid()) {
            prompter.info(QStringLiteral("新卡卡号已存在,请重新输入."));
            input.newCardId.clear();
            return Outcome::refused(newCardIdField());
        }
        // LEFT JOINs keep the row when the old card's type or member is missing, giving empty
        // texts; with no row at all, the customer ID from the search stays in use and the names
        // stay empty.
        QSqlQuery old =
            exec(db,
                 QStringLiteral("SELECT RebateInfo.TypeName, CustomerInfo.CustomerName, CardInfo.CustomerID"
                                " FROM CardInfo LEFT JOIN RebateInfo ON CardInfo.CardType=RebateInfo.CardType"
                                " LEFT JOIN CustomerInfo ON CardInfo.CustomerID=CustomerInfo.CustomerID"
                                " WHERE CardInfo.CardID=:id"),
                 {{QStringLiteral(":id"), oldId}});
        if (old.next()) {
            oldTypeName = old.value(0).toString();
            customerName = old.value(1).toString();
            customerId = old.value(2).toString();
        }
    } catch (const DbError &e) {
        // Errors during these lookups are shown and refuse before the card is touched.
        prompter.error(e.text());
        return Outcome::refused();
    }

    // The card first: a failed write leaves every table as it was.
    if (!writeCardNumber(ctx.cardKind, newId, reader, prompter, cardtext::changeNot4442()))
        return Outcome::refused();

    LoggedOp op;
    op.purview = kChangePurview;
    op.successText =
        QStringLiteral("换卡成功.原卡号为[") + oldId + QStringLiteral("].新卡号为[") + newId + QLatin1Char(']');
    op.failureText = QStringLiteral("换卡失败.原卡号为[") + oldId + QLatin1Char(']');
    // One timestamp serves both the ChangeCard row and the CardBill row.
    const QString now = fmt::dbDateTime(ctx.now());
    const Outcome out = runLogged(ctx, prompter, op, [&](const QSqlDatabase &tdb, LoggedOp &) {
        // move binds :new and :old for each history table whose card number follows the card.
        const auto move = [&](const char *sql) {
            exec(tdb, QString::fromLatin1(sql), {{QStringLiteral(":new"), newId}, {QStringLiteral(":old"), oldId}});
        };
        // The card found by the search must still be in use: one changed or
        // returned since would leave its history moved to a card that was
        // never changed.
        const QSqlQuery card = exec(
            tdb,
            QStringLiteral("UPDATE CardInfo SET CardID=:new, CardType=:type WHERE CardID=:old AND CardState=:state"),
            {{QStringLiteral(":new"), newId},
             {QStringLiteral(":type"), newType},
             {QStringLiteral(":old"), oldId},
             {QStringLiteral(":state"), stateInUse()}});
        // This guarded update runs first, so a stale card refuses before any history row is moved.
        if (card.numRowsAffected() != 1)
            throw OperationRefused{QStringLiteral("卡号[") + oldId + QStringLiteral("]已不是") + stateInUse() +
                                   QStringLiteral("状态,请重新查询。")};
        // Existing journal rows move to the new number; the 换卡管理 row added at the end is written
        // under it directly.
        move("UPDATE CardBill SET CardID=:new WHERE CardID=:old");
        move("UPDATE JF_THSP SET CardID=:new WHERE CardID=:old");
        // ChangeCard keeps both numbers, both type names, the customer ID and name, so the old
        // number stays findable after every other table has moved.
        exec(tdb,
             QStringLiteral("INSERT INTO ChangeCard(NewCardID, OldCardID, KHBH, OldKLXName, NewKlxName, OpTime, OpUser,"
                            " CustomerName) VALUES(:new, :old, :khbh, :oldType, :newType, :time, :user, :name)"),
             {{QStringLiteral(":new"), newId},
              {QStringLiteral(":old"), oldId},
              {QStringLiteral(":khbh"), customerId},
              {QStringLiteral(":oldType"), oldTypeName},
              {QStringLiteral(":newType"), input.newTypeName},
              {QStringLiteral(":time"), now},
              {QStringLiteral(":user"), ctx.operatorId},
              {QStringLiteral(":name"), customerName}});
        move("UPDATE ConsumeMaster SET CardID=:new WHERE CardID=:old");
        move("UPDATE kzssp SET CardID=:new WHERE CardID=:old");
        // Salesperson and card-operation rows follow the card too, so a later
        // member or card delete finds everything of it.
        move("UPDATE ywy SET fcardid=:new WHERE fcardid=:old");
        move("UPDATE KGSXXB SET CardID=:new WHERE CardID=:old");
        // The change journal row has zero amounts and zero yebd, as no money moves; its CardType
        // and kycs are left out.
        exec(tdb,
             QStringLiteral("INSERT INTO CardBill(CardID, OpTime, OpType, OpUser, Amount, Description, zsje, fkyj,"
                            " BMMC, yebd) VALUES(:id, :time, :optype, :user, 0, :desc, 0, 0, :bmmc, 0)"),
             {{QStringLiteral(":id"), newId},
              {QStringLiteral(":time"), now},
              {QStringLiteral(":optype"), QStringLiteral("换卡管理")},
              {QStringLiteral(":user"), ctx.operatorId},
              {QStringLiteral(":desc"), QStringLiteral("会员卡号：") + oldId + QStringLiteral(" ；更换为") + newId},
              {QStringLiteral(":bmmc"), ctx.branchName}});
    });
    // Shown only after a successful run.
    if (out)
        prompter.info(QStringLiteral("换卡操作成功."));
    return out;
}

} // namespace hy::cardops
