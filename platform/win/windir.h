// The Windows folder of this system: the per-user folder "Nusk" below the
// user's configuration folder (where the product's "NUSK.DAT" lies). Its
// name is used exactly as the system gives it; it is never changed in case.
#pragma once

#include <QString>

namespace win {

// The folder, without a trailing separator; created when missing. Empty when
// the user's configuration folder is unknown.
QString windowsDirectory();

} // namespace win
