/*
 * Test helpers that insert categories, pick-list entries and goods rows through exec, and that
 * count rows. Where a caller needs to link rows, the helpers return the new id from lastInsertId.
 * GoodsRow gives a default to every column that addGoodsRow binds, so a test only has to name the
 * code, name and category. Columns not in GoodsRow are written as fixed literals in the SQL.
 */
#pragma once

#include "core/database.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hy::test {

// Small helpers to put goods, categories and list entries into a test database.
inline int addCategoryRow(const QSqlDatabase &db, const QString &name)
{
    return exec(db, QStringLiteral("INSERT INTO cplb(jm,cpname,lbbz) VALUES('',:n,'')"), {{QStringLiteral(":n"), name}})
        .lastInsertId()
        .toInt();
}

// Table and column are spliced into the SQL text with arg and only the value is bound, so both
// must be literal identifiers supplied by the test.
inline void addListEntries(const QSqlDatabase &db, const QString &table, const QString &column,
                           const QStringList &names)
{
    for (const QString &n : names)
        exec(db, QStringLiteral("INSERT INTO %1(%2) VALUES(:n)").arg(table, column), {{QStringLiteral(":n"), n}});
}

struct GoodsRow {
    QString code;
    QString name = QStringLiteral("衬衫");
    int lbid = 0;
    QString colour = QStringLiteral("不关心颜色");
    QString size = QStringLiteral("不关心尺码");
    QString brand = QStringLiteral("雅戈尔");
    QString status = QStringLiteral("上架");
    double quantity = 0;
};

inline int addGoodsRow(const QSqlDatabase &db, const GoodsRow &g)
{
    return exec(
               db,
               QStringLiteral("INSERT INTO spinfo(lbid,spmc,jm,dw,jj,sj,bz,kc,jrkc,jy,dhsp,dhjf,spys,spcc,sppp)"
                              " VALUES(:lbid,:spmc,:jm,'件',10,20,'',:kc,'库存商品',:jy,'不允许',0,:spys,:spcc,:sppp)"),
               {{QStringLiteral(":lbid"), g.lbid},
                {QStringLiteral(":spmc"), g.name},
                {QStringLiteral(":jm"), g.code},
                {QStringLiteral(":kc"), g.quantity},
                {QStringLiteral(":jy"), g.status},
                {QStringLiteral(":spys"), g.colour},
                {QStringLiteral(":spcc"), g.size},
                {QStringLiteral(":sppp"), g.brand}})
        .lastInsertId()
        .toInt();
}

// The table name is spliced into the SQL text, as in addListEntries.
inline int countRows(const QSqlDatabase &db, const QString &table)
{
    return scalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}

} // namespace hy::test
