// Registry string values of Lirvane's settings.
#pragma once

#include "platform/win/registry.h"

#include <QString>

namespace lirvane {

using win::RegRoot;
using win::HKEY_CURRENT_USER;
using win::HKEY_LOCAL_MACHINE;

// The stored string, or defaultValue when the key or the value is missing.
// A value that ends in its NUL comes back without it and trimmed of blanks;
// other values come back as stored.
QString GetRegString(RegRoot root, const QString &subKey, const QString &valueName, const QString &defaultValue);

// Creates the key when needed and stores the value followed by one NUL;
// true when written.
bool SetRegString(RegRoot root, const QString &subKey, const QString &valueName, const QString &value);

} // namespace lirvane
