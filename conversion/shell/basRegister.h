// Registry string values of Lirvane's settings.
#pragma once

#include "platform/win/registry.h"
#include "platform/win/routines.h"

#include <QString>

namespace lirvane {

using win::RegRoot;
using win::HKEY_CURRENT_USER;
using win::HKEY_LOCAL_MACHINE;

// The stored string, or the default when the key or the value is missing
// (trimmed when it ends in its NUL); writing creates the key and stores the
// text followed by one NUL. Shared with the other programs.
using win::GetRegString;
using win::SetRegString;

} // namespace lirvane
