#pragma once

#include "card_type_form.h"

#include "core/app_context.h"
#include "core/edit_mode.h"
#include "core/prompter.h"
#include "core/query_table_model.h"

#include <QSqlDatabase>
#include <QString>

namespace hy {

namespace cardtypes {

inline constexpr int kPurview = 4020;

// The dialog's values for card type `key`, or the defaults of a new card
// type when there is no such row. `loadedName` receives the stored name,
// trimmed (empty without a row). Throws DbError.
CardTypeForm load(const QSqlDatabase &db, int key, QString *loadedName = nullptr);

// "确定(&O)": the checks in their order, then the insert (Add, in a
// transaction with its log row) or the update (Modify). A refusal tells the
// operator why and names the field to focus; the valid-days check also
// resets form.validDays to 0, as the dialog then shows it. Succeeds when a
// row was written.
Outcome save(const AppContext &ctx, Prompter &prompter, EditMode mode, int key, CardTypeForm &form,
             const QString &loadedName);

// "删除(&D)" for card type `key`: asks, refuses while any card has the type,
// deletes and logs. Succeeds when the row is gone.
Outcome remove(const AppContext &ctx, Prompter &prompter, int key);

// True when another card type's stored name, trimmed, equals `name` trimmed.
bool nameExists(const QSqlDatabase &db, const QString &name);

// The list's calculated columns.
QString validityText(double feeTotal); // "365天" or "永久使用"
QString timeLimitText(int sd);         // "无" when sd is 1, else "有"

// The list's query, the footer's sum of rebatenum, and the list's columns
// with that sum under the second one.
QString listSql();
double rebatenumSum(const QSqlDatabase &db);
std::vector<ColumnSpec> listColumns(double rebatenumSum);

} // namespace cardtypes
} // namespace hy
