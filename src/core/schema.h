#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace hy::schema {

// Statements that create every table and index of the database.
QStringList createStatements();
QStringList tableStatements();
QStringList indexStatements();
// Creates every table and index on an empty database. Throws DbError.
void create(QSqlDatabase &db);
// The two halves of create(): a bulk load runs between them, since building
// an index once over loaded rows is much faster than keeping it up per row.
void createTables(QSqlDatabase &db);
void createIndexes(QSqlDatabase &db);
// Inserts the rows a new database must hold: the superuser, the display
// texts, the receipt and message templates, the settings. Throws DbError.
void seed(QSqlDatabase &db, const QString &superuserPasswordHash);
// Names of every table, as created.
QStringList tableNames();

} // namespace hy::schema
