#pragma once

#include <QString>

namespace hy::program_folder {

// What decides where a shop lives.
struct Where {
    QString homeVariable;   // HUIYUAN_HOME, empty when unset
    QString executableDir;  // the folder of the running program
    bool installed = false; // the program is installed (its folder is not the user's to write)
    QString dataHome;       // the user's data folder ($XDG_DATA_HOME, by default ~/.local/share)
};

// The program folder, always absolute and ending in '/': HUIYUAN_HOME when
// set; else the program's own folder, as a copy unpacked or built in a
// folder of the user's keeps its shop beside it; else, for an installed
// program, "huiyuan" in the user's data folder.
QString choose(const Where &where);

// `where` of the running process: an installed program is one whose folder
// the user may not write, or one run from the folders the package puts it in
// (so that root, who may write them, does not put a shop there either).
Where ofThisProcess();

// Creates `dir` and its missing parents, each readable by its owner only
// (0700); folders that are already there keep their mode. False with the
// reason when it cannot.
bool make(const QString &dir, QString *why);

// Read-only files the package ships beside the programs (the help file),
// ending in '/'.
QString sharedDataDir();

} // namespace hy::program_folder
