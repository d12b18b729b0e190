#pragma once

#include "core/spreadsheet_export.h"

namespace hy {

// The opener windows use for written files (exports): the desktop's
// default program. Tests install their own so that nothing is launched;
// an empty opener restores the default.
FileOpener desktopFileOpener();
void setDesktopFileOpener(FileOpener opener);

} // namespace hy
