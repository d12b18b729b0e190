#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "core/query_table_model.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace hy::prospects {

// Every prospect, newest first: the list as the window opens.
QueryTableModel::Query allQuery();
// Prospects whose name or telephone begins with `condition` (an empty
// condition adds nothing) entered between `from` and `to` inclusive.
QueryTableModel::Query searchQuery(const QString &condition, const QDateTime &from, const QDateTime &to);
std::vector<ColumnSpec> columns();

// The six entry fields of "增加信息".
struct ProspectInput {
    QString name;
    QString telephone;
    QString address;
    QString sex;
    QString email;
    QString notes;
};

inline QString nameField()
{
    return QStringLiteral("fedtName");
}

// "新增(&A)": a named prospect entered now.
Outcome add(const AppContext &ctx, Prompter &prompter, const ProspectInput &input);

// Enter in the notes field: stores `notes` into prospect `id`, the row whose
// values were copied into the fields (0 when none). Nothing happens while the
// name is empty.
Outcome updateNotes(const AppContext &ctx, Prompter &prompter, int id, const QString &name, const QString &notes);

// "删除(&D)": deletes prospect `id` at once. Throws DbError.
void remove(const QSqlDatabase &db, int id);

} // namespace hy::prospects

namespace hy::notepad {

// The shop's one note. Throws DbError.
QString load(const QSqlDatabase &db);
// Stores the whole note, creating its row when it is missing. Throws DbError.
void save(const QSqlDatabase &db, const QString &text);

} // namespace hy::notepad
