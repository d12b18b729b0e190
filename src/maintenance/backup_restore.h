#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QString>

namespace hy::maintenance {

inline constexpr int kBackupPurview = 4070;
inline constexpr int kRestorePurview = 4080;

// Fields an outcome names.
inline QString fileField()
{
    return QStringLiteral("file");
}
inline QString passwordField()
{
    return QStringLiteral("password");
}

struct BackupInput {
    QString fileName;
    // The till writes the log row and remembers the folder; the admin
    // tool, run without an operator, does neither.
    bool byOperator = true;
};

struct RestoreInput {
    QString password; // the signed-in operator's own password
    QString fileName;
    // The till asks the password and asks before replacing; the admin tool
    // is run by the owner of the files and does neither. Both write the log
    // row, the admin tool as the superuser.
    bool byOperator = true;
};

// The file name the backup window proposes: the folder of the last backup,
// the date and time as "yyyyMMddhhmmss", ".dat"; empty when no backup has
// been made yet. Throws DbError.
QString proposedBackupName(const AppContext &ctx);

// "确定(&O)" of the backup window: the name rules (a refusal names the file
// field, the window stays), then a consistent copy of the live database to
// a new file. A failed copy is refused without a field: the window closes
// after the copy either way.
Outcome backupDatabase(const AppContext &ctx, Prompter &prompter, const BackupInput &input);

// "确定(&O)" of the restore window: the operator's password, the file name,
// the question (each refusal names its field, the window stays), then the
// check that the file is a sound database of this system, and the
// replacement of the live data in one step. Anything that fails leaves the
// live database as it was; the window closes after the attempt.
Outcome restoreDatabase(const AppContext &ctx, Prompter &prompter, const RestoreInput &input);

} // namespace hy::maintenance
