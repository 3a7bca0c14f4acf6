// Small helpers: file test, byte widths, conversions that never fail, window
// placement and text fitting.
#pragma once

#include "platform/win/conversions.h"
#include "platform/win/routines.h"

#include <QString>
#include <QVariant>

class QWidget;

namespace lirvane {

// True when the file can be opened for reading.
bool FileExists(const QString &path);

// The number of bytes of the text in the system code page (GBK).
qint32 AnsiByteLen(const QString &text);

// Conversions of loosely typed values (an invalid QVariant is Null); 0 when
// the value is no number or out of the target's range. Integers take the
// nearest whole number, a half going to the even neighbour; SafeCDbl removes
// every "," first. Shared with the other programs.
using win::SafeCInt;
using win::SafeCLng;
using win::SafeCSng;
using win::SafeCDbl;

// The text without every character that occurs in set.
QString RemoveChars(const QString &text, const QString &set);

// The text padded with blanks to width GBK bytes (align 0 left, 1 right,
// 2 centred); the text unchanged when that is not possible exactly.
QString PadToByteWidth(const QString &text, int width, int align);

// Appends "\" unless the trimmed path already ends in "/" or "\".
using win::EnsureTrailingSlash;

// Centres form over owner (nullptr: the screen), then moves it right to the
// screen's left edge or left to its right edge (a form wider than the screen
// ends with a negative left), and up when its bottom is below the screen.
void CenterForm(QWidget *form, QWidget *owner /* nullptr = the screen */);

} // namespace lirvane
