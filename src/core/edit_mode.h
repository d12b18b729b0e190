#pragma once

namespace hy {

// Whether a dialog and its save operation add a new row or change an
// existing one.
enum class EditMode { Add, Modify };

} // namespace hy
