/*
 * Builds and maintains the database layout for an SQLite file or a server connection. The layout
 * is written once as SQLite statements in kTables and kIndexes. The server path turns each
 * statement into the server's form through serverTable, serverIndex and serverPreamble. create()
 * runs the tables and then the indexes, and stamps the layout version; upgrade() later adds the
 * changes of each version step between the stored version and kVersion. seed() fills a fresh
 * layout with its first operator, system row, receipt and message settings, branch and parameters.
 */
#include "schema.h"

#include "database.h"
#include "server_schema.h"
#include "settings.h"

#include <functional>
#include <vector>

namespace hy::schema {

namespace {

// Time columns filled on insert hold local time, never UTC.
#define NOW "DEFAULT (datetime('now','localtime'))"
// A SQLite rowid key that keeps rising; AUTOINCREMENT stops the ids of deleted rows from being
// given out again.
#define AUTO "INTEGER PRIMARY KEY AUTOINCREMENT"
// Count columns default to 1, so each inserted row holds 1 unless the insert gives another value.
#define COUNT "INTEGER DEFAULT 1"

// Each entry must begin "CREATE TABLE <name> (" with single spaces, because tableNames() reads the
// name as the third space-separated word. Adjacent string literals splice NOW, AUTO and COUNT in
// at compile time. The list order is kept by tableStatements(), tableNames() and the server
// conversion.
const char *const kTables[] = {
    // Cards and members
    "CREATE TABLE CardInfo (CardID TEXT NOT NULL PRIMARY KEY, CardType INTEGER, CustomerID TEXT, CardPwd TEXT,"
    " CardState TEXT, Balance INTEGER DEFAULT 0, zsje REAL DEFAULT 0, zscs INTEGER DEFAULT 0,"
    " CurrentScore INTEGER DEFAULT 0, TotalScore INTEGER DEFAULT 0, TotalExpenditure INTEGER DEFAULT 0,"
    " CurrentExpenditure INTEGER DEFAULT 0, KJE REAL DEFAULT 0, Kyxq TEXT, zhxf TEXT, Createtime TEXT " NOW ","
    " BZ TEXT, BMMC TEXT, totalum " COUNT ")",
    "CREATE TABLE CustomerInfo (CustomerID TEXT NOT NULL PRIMARY KEY, CustomerName TEXT, Sex TEXT, CPH TEXT,"
    " BirthDay TEXT, cjh TEXT, Telephone TEXT, Mobile TEXT, E_Mail TEXT, qq TEXT, PostalCode TEXT, Addr TEXT,"
    " Company TEXT, Business TEXT, Fax TEXT, Web TEXT, BZ TEXT, sm2 TEXT, ZP BLOB, SM1 TEXT, SG TEXT, JSZJ TEXT,"
    " BDH TEXT, BMMC TEXT, CreateTime TEXT " NOW ", totalnum " COUNT ")",
    "CREATE TABLE RebateInfo (CardType " AUTO ", TypeName TEXT, Rebate REAL DEFAULT 100, FeeTotal REAL DEFAULT 0,"
    " jfgz REAL DEFAULT 0, jzgz REAL DEFAULT 0, clxkyj REAL DEFAULT 0, clxzsje REAL DEFAULT 0,"
    " clxzsjf REAL DEFAULT 0, ysj REAL DEFAULT 0, sd INTEGER DEFAULT 0, sdlx INTEGER DEFAULT 0,"
    " sdnr1 INTEGER DEFAULT 0, sdnr2 INTEGER DEFAULT 0, sdnr3 INTEGER DEFAULT 0, sdnr4 INTEGER DEFAULT 0,"
    " sdnr5 INTEGER DEFAULT 0, sdnr6 INTEGER DEFAULT 0, sdnr7 INTEGER DEFAULT 0, time1 TEXT, time2 TEXT,"
    " Description TEXT, klxbh TEXT, rebateinfo1 TEXT, bz TEXT, rebatenum " COUNT ", yscs " COUNT ")",
    "CREATE TABLE CardBill (ID " AUTO ", CardID TEXT, CardType INTEGER, OpType TEXT, OpUser TEXT,"
    " OpTime TEXT " NOW ", Amount REAL DEFAULT 0, zsje REAL DEFAULT 0, fkyj REAL DEFAULT 0,"
    " kycs INTEGER DEFAULT 0, ConsumeSN INTEGER DEFAULT 0, Description TEXT, BMMC TEXT, totalnum " COUNT ","
    // What the operation did to the card's main account, hundredths (NULL on
    // rows written before it was kept).
    " yebd INTEGER)",
    "CREATE TABLE ChangeCard (id " AUTO ", OldCardID TEXT, NewCardID TEXT, OldKLXName TEXT, NewKlxName TEXT,"
    " CustomerName TEXT, KHBH TEXT, OpUser TEXT, OpTime TEXT " NOW ", changebz TEXT, totalnum " COUNT ")",
    "CREATE TABLE KGSXXB (id " AUTO ", CardID TEXT, CustomerID TEXT, OpSJ TEXT " NOW ", OpUser TEXT, OpLX TEXT)",
    "CREATE TABLE CardKHD (id " AUTO ", khdstart TEXT, khdend TEXT, bmbh TEXT)",
    "CREATE TABLE kzssp (ID " AUTO ", CardID TEXT, ConsumeItemID INTEGER, conitemname TEXT, SM1 TEXT, TM1 TEXT,"
    " typeNo TEXT, dw TEXT, Num INTEGER DEFAULT 0, Price REAL DEFAULT 0, Cost REAL DEFAULT 0,"
    " RealPay REAL DEFAULT 0, Rebate INTEGER DEFAULT 0, ksrq TEXT, jsrq TEXT, ConsumeSN INTEGER, opuser TEXT,"
    " BMMC TEXT, totalnumDet " COUNT ")",
    "CREATE TABLE ywy (id " AUTO ", fcardid TEXT, ywy TEXT, fuserid TEXT, fdatetime TEXT " NOW ","
    " fcardje REAL DEFAULT 0, fcardkyj REAL DEFAULT 0, fcardzsje REAL DEFAULT 0, fbmbh TEXT, BMMC TEXT,"
    " totalnum " COUNT ")",
    // Checkout, expenses and points
    "CREATE TABLE ConsumeMaster (ConsumeSN " AUTO ", CardID TEXT, CardType INTEGER, CustomerID TEXT,"
    " CustName TEXT, UserID TEXT, ConsumeTime TEXT " NOW ", FeeTotal REAL DEFAULT 0, RealFeeTotal REAL DEFAULT 0,"
    " realcard REAL DEFAULT 0, cardzsje REAL DEFAULT 0, RealCash REAL DEFAULT 0, xyk INTEGER DEFAULT 0,"
    " djq REAL DEFAULT 0, mdan REAL DEFAULT 0, fkfs TEXT, CurrJF INTEGER DEFAULT 0, jffx REAL DEFAULT 0,"
    " KYE REAL DEFAULT 0, IsCanceled INTEGER DEFAULT 0, MastBZ TEXT, XSFD TEXT, AssisInfo1 TEXT, AssisInfo2 TEXT,"
    " BMMC TEXT, totalnumMast " COUNT ")",
    "CREATE TABLE ConsumeDetail (ID " AUTO ", ConsumeSN INTEGER, ConsumeItemID INTEGER, ConItemName TEXT,"
    " conTM TEXT, condw TEXT, SM1 TEXT, splx INTEGER, dsppp TEXT, Num REAL DEFAULT 0, Price REAL DEFAULT 0,"
    " Cost REAL DEFAULT 0, Rebate REAL DEFAULT 100, RealPay REAL DEFAULT 0, yhj REAL DEFAULT 0,"
    " jhj REAL DEFAULT 0, zcb REAL DEFAULT 0, Detbz TEXT, iscancelM INTEGER DEFAULT 0, BMMC TEXT,"
    " totalnumDet " COUNT ")",
    "CREATE TABLE spzk (id " AUTO ", cardtype INTEGER, spid INTEGER, ysj REAL DEFAULT 0, spzkl REAL DEFAULT 100,"
    " ssje REAL DEFAULT 0, zk1 TEXT, spzkxz INTEGER DEFAULT 0, lstj INTEGER DEFAULT 0)",
    "CREATE TABLE zdsj (id " AUTO ", klxid INTEGER, jesj REAL DEFAULT 1, jfsj REAL DEFAULT 1, je1 REAL DEFAULT 0,"
    " je2 REAL DEFAULT 0, jf1 REAL DEFAULT 0, jf2 REAL DEFAULT 0, sfsj INTEGER DEFAULT 1)",
    "CREATE TABLE zcqd (ID " AUTO ", OpType TEXT, Amount REAL DEFAULT 0, Description TEXT, lkr TEXT, jbr TEXT,"
    " OpUser TEXT, OpTime TEXT " NOW ", CardID TEXT, ConsumeSN INTEGER, zsje INTEGER, fkyj INTEGER, kycs INTEGER,"
    " CardType INTEGER, zscs INTEGER, klxinfo INTEGER, zgcs INTEGER, zgmc TEXT, BMMC TEXT, totalnum " COUNT ")",
    "CREATE TABLE ZKSP (ID " AUTO ", ConsumeItemID INTEGER, ItemName TEXT, jf_num INTEGER DEFAULT 0, ksrq TEXT,"
    " jsrq TEXT)",
    "CREATE TABLE jf_thsp (ID " AUTO ", CardID TEXT, ConsumeItemID INTEGER, ThItemName TEXT, spnum REAL DEFAULT 0,"
    " jf_num INTEGER DEFAULT 0, THRQ TEXT " NOW ", opuser TEXT, BMMC TEXT, thnum " COUNT ")",
    // Goods and stock
    "CREATE TABLE spinfo (id " AUTO ", lbid INTEGER, spmc TEXT, jm TEXT, dw TEXT, jj REAL DEFAULT 0,"
    " sj REAL DEFAULT 0, kc REAL DEFAULT 0, jrkc TEXT, jy TEXT, dhsp TEXT, dhjf REAL DEFAULT 0, spys TEXT,"
    " spcc TEXT, sppp TEXT, bz TEXT, pds REAL DEFAULT 0, yks REAL DEFAULT 0, cbj TEXT, zdzk TEXT, pl TEXT,"
    " xspl TEXT, ygyn TEXT, xssl REAL DEFAULT 0, spnum " COUNT ")",
    "CREATE TABLE cplb (id " AUTO ", cpname TEXT, jm TEXT, lbbz TEXT, jsfw TEXT, klxcp TEXT, parentid INTEGER,"
    " typenum " COUNT ")",
    "CREATE TABLE dw (id " AUTO ", dwmc TEXT)",
    "CREATE TABLE ysset (id " AUTO ", ysname TEXT)",
    "CREATE TABLE cmset (id " AUTO ", cmname TEXT)",
    "CREATE TABLE ppset (id " AUTO ", ppname TEXT)",
    "CREATE TABLE jhdls (id " AUTO ", jhid TEXT, spid INTEGER, dj REAL DEFAULT 0, sl REAL DEFAULT 0,"
    " zje REAL DEFAULT 0, czy TEXT, jhrq TEXT, bz TEXT, jhth TEXT, lsys TEXT, lscm TEXT, lspp TEXT,"
    " jhnum " COUNT ")",
    "CREATE TABLE jhd (id " AUTO ", jhid INTEGER, spid INTEGER, dj REAL DEFAULT 0, sl REAL DEFAULT 0,"
    " zje REAL DEFAULT 0, czy TEXT, jhrq TEXT, bz TEXT, jhdjhth TEXT, jhys TEXT, jhcm TEXT, jhpp TEXT,"
    " jhdnum " COUNT ")",
    "CREATE TABLE pdinfo (id " AUTO ", bxt TEXT)",
    "CREATE TABLE pdmx (id " AUTO ", lbid INTEGER, spmc TEXT, jm TEXT, dw TEXT, jj REAL DEFAULT 0,"
    " sj REAL DEFAULT 0, bz TEXT, kc REAL DEFAULT 0, jrkc TEXT, zdzk TEXT, jy TEXT, dhsp TEXT, dhjf REAL DEFAULT 0,"
    " spys TEXT, spcc TEXT, sppp TEXT, cbj TEXT, pl TEXT, xspl TEXT, ygyn TEXT, xssl REAL DEFAULT 0,"
    " pds REAL DEFAULT 0, yks REAL DEFAULT 0, pdtime TEXT " NOW ", pdh TEXT, spnum " COUNT ")",
    // Operators, staff and administration
    "CREATE TABLE Users (UserID TEXT NOT NULL PRIMARY KEY, UserName TEXT, UserPwd TEXT, UserType INTEGER DEFAULT 3,"
    " usertel TEXT, useraddr TEXT, usernum " COUNT ")",
    "CREATE TABLE UserPurviews (UserID TEXT, PurviewID INTEGER)",
    "CREATE TABLE OpLog (ID " AUTO ", UserID TEXT, PurviewID INTEGER, Result TEXT, Description TEXT,"
    " OpTime TEXT " NOW ")",
    "CREATE TABLE BM (bmbh TEXT, bmmc TEXT, DH TEXT, dz TEXT)",
    // Settings and messages
    "CREATE TABLE SysParameters (PName TEXT NOT NULL PRIMARY KEY, PValue TEXT)",
    "CREATE TABLE sysSet (id INTEGER PRIMARY KEY, CPID TEXT, SoftMainName TEXT, SoftTitleName TEXT, SoftBZ TEXT,"
    " CPName TEXT, CPWeb TEXT, lxr TEXT, Tel TEXT, Addr TEXT, pjtp TEXT, dltp TEXT, bflj TEXT)",
    "CREATE TABLE PrintSetPos (PID TEXT NOT NULL PRIMARY KEY, IsPrint TEXT, NumPrint TEXT, TitlePrint1 TEXT,"
    " TitlePrint2 TEXT, FootPrint1 TEXT, FootPrint2 TEXT, xyhs INTEGER DEFAULT 0, by1 TEXT, by2 TEXT, con TEXT)",
    "CREATE TABLE setsms (PID TEXT NOT NULL PRIMARY KEY, Isset INTEGER DEFAULT 1, set1 TEXT, set2 TEXT, set3 TEXT)",
    "CREATE TABLE smsuser (uid TEXT NOT NULL PRIMARY KEY, smsid TEXT, smsname TEXT)",
    "CREATE TABLE smsset1 (id " AUTO ", CardID TEXT, cardlx TEXT, CardState TEXT, Balance REAL DEFAULT 0,"
    " KJE REAL DEFAULT 0, CurrentScore REAL DEFAULT 0, cardxm TEXT, cardxb TEXT, mob TEXT, viptz TEXT,"
    " checkses INTEGER DEFAULT 0, cardnum " COUNT ")",
    "CREATE TABLE smsset (cardid TEXT, cardxm TEXT, mob TEXT, CardState TEXT, Balance REAL DEFAULT 0, FDH TEXT,"
    " fzr TEXT, CardPwd TEXT, KJE REAL, CreateTime TEXT, CurrentExpenditure REAL, TotalExpenditure REAL,"
    " CurrentScore REAL, TotalScore REAL, OPSJ TEXT, cardnm TEXT, cardxb TEXT, cardzw TEXT, userzw TEXT,"
    " usercpm TEXT, addr TEXT, bz1 TEXT, bz2 TEXT, cardnum " COUNT ", checkses INTEGER DEFAULT 0)",
    // Prospects and notes
    "CREATE TABLE yxb (id " AUTO ", xname TEXT, xtel TEXT, xb TEXT, yx TEXT, xadd TEXT, xbz TEXT,"
    " xdate TEXT " NOW ")",
    "CREATE TABLE bxt (bname TEXT NOT NULL PRIMARY KEY, bxt TEXT)",
    // Tables only the system reset empties
    "CREATE TABLE ConsumeItemInfo (id " AUTO ", ConsumeItemID INTEGER, ItemName TEXT, Price REAL, bz TEXT)",
    "CREATE TABLE ShouPai (id " AUTO ", bz TEXT)",
    "CREATE TABLE K_Room (id " AUTO ", bz TEXT)",
    "CREATE TABLE gmxm (id " AUTO ", bz TEXT)",
    "CREATE TABLE jsrxx (id " AUTO ", bz TEXT)",
    "CREATE TABLE swxx (id " AUTO ", bz TEXT)",
    "CREATE TABLE spzkinfo (id " AUTO ", bz TEXT)",
    "CREATE TABLE printjfdh (id " AUTO ", bz TEXT)",
    "CREATE TABLE ygset (id " AUTO ", bz TEXT)",
    "CREATE TABLE yginfo (id " AUTO ", bz TEXT)",
};

// Run only after every table exists: createStatements() puts them after the tables, and create()
// calls createIndexes() after createTables().
const char *const kIndexes[] = {
    "CREATE INDEX ix_CardInfo_CustomerID ON CardInfo(CustomerID)",
    "CREATE INDEX ix_CardInfo_CardType ON CardInfo(CardType)",
    "CREATE INDEX ix_CardInfo_Kyxq ON CardInfo(Kyxq)",
    "CREATE INDEX ix_CustomerInfo_CPH ON CustomerInfo(CPH)",
    "CREATE INDEX ix_CustomerInfo_Telephone ON CustomerInfo(Telephone)",
    "CREATE INDEX ix_CustomerInfo_Mobile ON CustomerInfo(Mobile)",
    "CREATE INDEX ix_CustomerInfo_CustomerName ON CustomerInfo(CustomerName)",
    "CREATE INDEX ix_CardBill_OpTime ON CardBill(OpTime)",
    "CREATE INDEX ix_CardBill_CardID ON CardBill(CardID)",
    "CREATE INDEX ix_CardBill_ConsumeSN ON CardBill(ConsumeSN)",
    "CREATE INDEX ix_ConsumeMaster_ConsumeTime ON ConsumeMaster(ConsumeTime)",
    "CREATE INDEX ix_ConsumeMaster_CardID ON ConsumeMaster(CardID)",
    "CREATE INDEX ix_ConsumeDetail_ConsumeSN ON ConsumeDetail(ConsumeSN)",
    "CREATE INDEX ix_ConsumeDetail_ConsumeItemID ON ConsumeDetail(ConsumeItemID)",
    "CREATE INDEX ix_spzk_cardtype_spid ON spzk(cardtype, spid)",
    "CREATE INDEX ix_jf_thsp_THRQ ON jf_thsp(THRQ)",
    "CREATE INDEX ix_jf_thsp_CardID ON jf_thsp(CardID)",
    "CREATE INDEX ix_spinfo_jm ON spinfo(jm)",
    // The till's goods search matches a code prefix without regard to case;
    // LIKE uses an index only when it is NOCASE.
    "CREATE INDEX ix_spinfo_jm_nocase ON spinfo(jm COLLATE NOCASE)",
    "CREATE INDEX ix_spinfo_lbid ON spinfo(lbid)",
    "CREATE INDEX ix_jhd_jhrq ON jhd(jhrq)",
    "CREATE INDEX ix_jhdls_jhid ON jhdls(jhid)",
    "CREATE INDEX ix_zcqd_OpTime ON zcqd(OpTime)",
    "CREATE INDEX ix_OpLog_OpTime ON OpLog(OpTime)",
    "CREATE INDEX ix_UserPurviews_UserID ON UserPurviews(UserID, PurviewID)",
    "CREATE INDEX ix_kzssp_CardID ON kzssp(CardID)",
    "CREATE INDEX ix_ywy_fdatetime ON ywy(fdatetime)",
    "CREATE INDEX ix_ChangeCard_OpTime ON ChangeCard(OpTime)",
    "CREATE INDEX ix_ChangeCard_NewCardID ON ChangeCard(NewCardID)",
    "CREATE INDEX ix_CustomerInfo_CreateTime ON CustomerInfo(CreateTime)",
    "CREATE INDEX ix_ywy_fcardid ON ywy(fcardid)",
    "CREATE INDEX ix_KGSXXB_CardID ON KGSXXB(CardID)",
};

#undef NOW
#undef AUTO
#undef COUNT

// What takes a file from the version before to `version`, in order of
// version (version 1 is the first layout).
struct UpgradeStep {
    // The version this step brings a file up to; upgrade() runs a step only when it lies above the
    // file's version and at or below kVersion.
    int version;
    // Runs inside the transaction that upgrade() opens, together with every other step and the new
    // version stamp.
    std::function<void(QSqlDatabase &)> run;
};

// Adds a column unless the table has it already (a file made by a build
// that wrote the column before it wrote the version).
void addColumn(QSqlDatabase &db, const QString &table, const QString &column, const QString &type)
{
    // Table and column names are this program's own, never input.
    QSqlQuery q =
        isServer(db)
            ? exec(db,
                   QStringLiteral("SELECT 1 FROM information_schema.columns WHERE"
                                  " table_schema=current_schema() AND table_name=lower(:t)"
                                  " AND column_name=lower(:c)"),
                   {{QStringLiteral(":t"), table}, {QStringLiteral(":c"), column}})
            : exec(db, QStringLiteral("SELECT 1 FROM pragma_table_info('%1') WHERE name='%2'").arg(table, column));
    // The lookup returns a row only when the column exists, so a file that already has the column
    // is left unaltered.
    if (q.next())
        return;
    // Ends the lookup statement so it is closed before the table is altered.
    q.finish();
    // On a server the SQLite type is mapped through serverColumnType; on SQLite it is used as
    // given.
    exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                 .arg(table, column, isServer(db) ? serverColumnType(column, type) : type));
}

// Built once on first use; the entries must stay in ascending version order, because upgrade()
// runs them in list order.
const std::vector<UpgradeStep> &upgradeSteps()
{
    static const std::vector<UpgradeStep> steps = {
        // 2: each journal row keeps the money it put on or took off the
        // card's main account (hundredths); older rows keep NULL.
        {2,
         [](QSqlDatabase &db) {
             // Uses addColumn, so a file that already has yebd goes through this step without an
             // error.
             addColumn(db, QStringLiteral("CardBill"), QStringLiteral("yebd"), QStringLiteral("INTEGER"));
         }},
    };
    return steps;
}

} // namespace

// Reports the layout version a database was stamped with by recordVersion().
int fileVersion(const QSqlDatabase &db)
{
    // A server keeps the version in a table of its own and reads the largest stored value.
    if (isServer(db))
        return scalar(db, QStringLiteral("SELECT max(version) FROM ") + QLatin1String(kServerVersionTable)).toInt();
    // A fresh SQLite file reports user_version 0.
    const int v = scalar(db, QStringLiteral("PRAGMA user_version")).toInt();
    // A file that was never stamped counts as version 1, the first layout. For example, 0 reads as
    // 1, and 2 reads as 2.
    return v == 0 ? 1 : v;
}

namespace {

// Stamps kVersion as the database's layout version, the value fileVersion() reads back.
void recordVersion(QSqlDatabase &db)
{
    // kVersion is a number of this program, never input.
    if (isServer(db)) {
        // Deletes every older row first, so the table holds just the one row inserted next and
        // max(version) equals kVersion.
        exec(db, QStringLiteral("DELETE FROM ") + QLatin1String(kServerVersionTable));
        exec(
            db,
            QStringLiteral("INSERT INTO %1(version) VALUES(%2)").arg(QLatin1String(kServerVersionTable)).arg(kVersion));
    } else {
        exec(db, QStringLiteral("PRAGMA user_version=%1").arg(kVersion));
    }
}

} // namespace

// Brings a database from fromVersion up to kVersion. Each step runs in one transaction with the
// new version stamp, so the stamp is written only together with the steps.
void upgrade(QSqlDatabase &db, int fromVersion)
{
    Transaction tx(db);
    // The steps run in list order, which is also version order.
    for (const UpgradeStep &step : upgradeSteps()) {
        // Steps at or below the file's version are already in the file. Steps above kVersion are
        // not yet part of this program's layout. With fromVersion 1 and kVersion 2, only step 2
        // runs; with fromVersion 2, no step runs.
        if (step.version <= fromVersion || step.version > kVersion)
            continue;
        step.run(db);
    }
    // The version is stamped even when no step ran, so the stored version is kVersion afterwards.
    recordVersion(db);
    // commit() is reached only after every step and the stamp have returned.
    tx.commit();
}

// Returns the table statements in SQLite form and in kTables order.
QStringList tableStatements()
{
    QStringList out;
    for (const char *s : kTables)
        out << QString::fromUtf8(s);
    return out;
}

// Returns the index statements in SQLite form and in kIndexes order.
QStringList indexStatements()
{
    QStringList out;
    for (const char *s : kIndexes)
        out << QString::fromUtf8(s);
    return out;
}

// Returns the whole SQLite layout, with the tables first so that every index finds its table.
QStringList createStatements()
{
    return tableStatements() + indexStatements();
}

// Returns the server form of the whole layout as text, in the order createTables() and
// createIndexes() run it on a server. Unlike createTables(), it does not stamp a version.
QStringList serverStatements()
{
    // The preamble comes first, ahead of any table, just as createTables() runs it.
    QStringList out = serverPreamble();
    for (const QString &s : tableStatements())
        out << serverTable(s);
    for (const QString &s : indexStatements())
        out << serverIndex(s);
    return out;
}

// Returns the table names in kTables order, cut from the statements themselves so the two lists
// cannot drift apart.
QStringList tableNames()
{
    QStringList out;
    for (const char *s : kTables) {
        // Sections are counted from 0 on single spaces. For "CREATE TABLE CardInfo (CardID ...",
        // section 2 is "CardInfo".
        const QString t = QString::fromUtf8(s).section(QLatin1Char(' '), 2, 2);
        out << t;
    }
    return out;
}

// Tables must exist before the indexes that name them, so the order of these two calls matters.
void create(QSqlDatabase &db)
{
    createTables(db);
    createIndexes(db);
}

// Creates every table and stamps kVersion in one transaction, so a new database reads as current
// and upgrade() has no step to run on it.
void createTables(QSqlDatabase &db)
{
    Transaction tx(db);
    // A server first runs its preamble, then each table converted by serverTable; SQLite runs the
    // statements as written.
    if (isServer(db)) {
        for (const QString &s : serverPreamble())
            exec(db, s);
        for (const QString &s : tableStatements())
            exec(db, serverTable(s));
    } else {
        for (const QString &s : tableStatements())
            exec(db, s);
    }
    // The stamp goes into the same transaction as the tables.
    recordVersion(db);
    tx.commit();
}

// Creates every index in a transaction of its own; it expects the tables from createTables() to be
// there already.
void createIndexes(QSqlDatabase &db)
{
    Transaction tx(db);
    // Each index statement is converted for a server connection and run as written on SQLite.
    for (const QString &s : indexStatements())
        exec(db, isServer(db) ? serverIndex(s) : s);
    tx.commit();
}

// Fills freshly created tables with their first rows. It expects empty tables: on a second run the
// primary key of Users rejects UserID "9999" again.
void seed(QSqlDatabase &db, const QString &superuserPasswordHash)
{
    // Every row below is written in one transaction, and commit() is reached only after each
    // insert has returned.
    Transaction tx(db);
    // The first operator, with UserType 1. The password hash is stored exactly as the caller
    // passes it; nothing here hashes it.
    exec(db, QStringLiteral("INSERT INTO Users(UserID,UserName,UserPwd,UserType) VALUES(:id,:name,:pwd,1)"),
         {{QStringLiteral(":id"), QStringLiteral("9999")},
          {QStringLiteral(":name"), QStringLiteral("系统管理员")},
          {QStringLiteral(":pwd"), superuserPasswordHash}});
    // sysSet gets its only row, with id 1; just the name is bound, and the other texts start
    // empty.
    exec(db,
         QStringLiteral("INSERT INTO sysSet(id,CPID,SoftMainName,SoftTitleName,SoftBZ,CPName,CPWeb,lxr,Tel,"
                        "Addr,pjtp,dltp,bflj) VALUES(1,'2008',:name,'','','','','','','','','','')"),
         {{QStringLiteral(":name"), QStringLiteral("服装专卖店会员积分管理系统")}});
    // One PrintSetPos row for each receipt kind, keyed by PID. Every row prints with the same
    // settings and has its own title and footer.
    const struct {
        const char *pid, *title, *foot;
    } receipts[] = {{"Fcard", "会员发卡小票", "谢谢惠顾!"},
                    {"Addmoney", "会员充值小票", "谢谢惠顾!"},
                    {"Consume", "会员消费小票", "谢谢惠顾,欢迎再次光临!"}};
    // PID is PrintSetPos's primary key, so each pid in the list above must be distinct.
    for (const auto &r : receipts)
        exec(db,
             QStringLiteral("INSERT INTO PrintSetPos(PID,IsPrint,NumPrint,TitlePrint1,TitlePrint2,FootPrint1,"
                            "FootPrint2,xyhs,by1,by2,con) VALUES(:pid,'1','1',:t,'',:f,'',3,'1','1','')"),
             {{QStringLiteral(":pid"), QString::fromUtf8(r.pid)},
              {QStringLiteral(":t"), QString::fromUtf8(r.title)},
              {QStringLiteral(":f"), QString::fromUtf8(r.foot)}});
    // One message template for each kind of operation, stored in three parts, set1 to set3, with
    // the middle part left empty.
    const struct {
        const char *pid, *s1, *s2, *s3;
    } sms[] = {{"Fcardsms", "尊敬的", "", ",欢迎您成为本店会员!"},
               {"Addmoneysms", "尊敬的会员,", "", ",感谢您的惠顾!"},
               {"Consumesms", "尊敬的", "", ",感谢您的惠顾!"}};
    for (const auto &s : sms)
        exec(db, QStringLiteral("INSERT INTO setsms(PID,Isset,set1,set2,set3) VALUES(:pid,1,:a,:b,:c)"),
             {{QStringLiteral(":pid"), QString::fromUtf8(s.pid)},
              {QStringLiteral(":a"), QString::fromUtf8(s.s1)},
              {QStringLiteral(":b"), QString::fromUtf8(s.s2)},
              {QStringLiteral(":c"), QString::fromUtf8(s.s3)}});
    // The uid comes from the program's settings rather than from a fixed text.
    exec(db, QStringLiteral("INSERT INTO smsuser(uid,smsid,smsname) VALUES(:uid,'','')"),
         {{QStringLiteral(":uid"), settings::smsUserKey()}});
    // bxt is keyed by bname, so it gets exactly this one row named 'bname'.
    exec(db, QStringLiteral("INSERT INTO bxt(bname,bxt) VALUES('bname','')"));
    // The first branch, numbered '0001'.
    exec(db, QStringLiteral("INSERT INTO BM(bmbh,bmmc,DH,dz) VALUES('0001',:name,'','')"),
         {{QStringLiteral(":name"), QStringLiteral("总店")}});
    // Default system parameters as name and text value pairs. PName is the primary key, so every
    // name in this list must be unique.
    const struct {
        const char *name, *value;
    } params[] = {{"setklx", "磁条卡"}, {"hbje", "2"},     {"nzkl", "1"},      {"fedttwqz", "1"},
                  {"fedtjwqz", "1"},    {"fedtzdjz", "1"}, {"fedttcck", "1"},  {"fedtsrtx", "7"},
                  {"fedtkdq", "10"},    {"fedtkye", "10"}, {"fedtkctx", "10"}, {"ysb", "0"}};
    for (const auto &p : params)
        exec(db, QStringLiteral("INSERT INTO SysParameters(PName,PValue) VALUES(:n,:v)"),
             {{QStringLiteral(":n"), QString::fromUtf8(p.name)}, {QStringLiteral(":v"), QString::fromUtf8(p.value)}});
    tx.commit();
}

} // namespace hy::schema
