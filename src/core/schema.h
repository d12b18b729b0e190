#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace hy::schema {

// The version of the database layout this program writes, kept in the
// file's `PRAGMA user_version` (on a server, in its version table). A file of an older version is brought up to
// this one by upgrade(); a newer one is refused, since its rows may mean
// what this program does not know. To change the layout: raise kVersion and
// add the step that reaches it to the list in schema.cpp (and the change to
// the CREATE statements, which make new files at kVersion at once).
inline constexpr int kVersion = 2;

// The version of the open database `db`: its user_version, where 0 (a file
// written before versions were kept) counts as version 1. Throws DbError.
int fileVersion(const QSqlDatabase &db);
// Runs each step from `fromVersion` up to kVersion and records kVersion,
// in one transaction; nothing is changed on failure. Throws DbError.
void upgrade(QSqlDatabase &db, int fromVersion);

// Statements that create every table and index of the database.
QStringList createStatements();
QStringList tableStatements();
QStringList indexStatements();
// Creates every table and index on an empty database and marks it with
// kVersion. Throws DbError.
void create(QSqlDatabase &db);
// The two halves of create(): a bulk load runs between them, since building
// an index once over loaded rows is much faster than keeping it up per row.
void createTables(QSqlDatabase &db);
void createIndexes(QSqlDatabase &db);
// Inserts the rows a new database must hold: the superuser, the display
// texts, the receipt and message templates, the settings. Throws DbError.
void seed(QSqlDatabase &db, const QString &superuserPasswordHash);
// The same on a PostgreSQL server: the preamble (collation, functions,
// version table), then every table and index in the server's types.
QStringList serverStatements();
// Names of every table, as created.
QStringList tableNames();

} // namespace hy::schema
