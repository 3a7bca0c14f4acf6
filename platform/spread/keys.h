// Key codes and shift bits as the grid's key events report them: the
// virtual-key numbers of the Windows keyboard, so that handlers compare with
// the same numbers the rest of the program uses.
#pragma once

#include <Qt>

namespace spread {

namespace vk {
constexpr int Back = 8;
constexpr int Tab = 9;
constexpr int Return = 13;
constexpr int Shift = 16;
constexpr int Control = 17;
constexpr int Menu = 18; // Alt
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int Prior = 33; // Page Up
constexpr int Next = 34;  // Page Down
constexpr int End = 35;
constexpr int Home = 36;
constexpr int Left = 37;
constexpr int Up = 38;
constexpr int Right = 39;
constexpr int Down = 40;
constexpr int Insert = 45;
constexpr int Delete = 46;
constexpr int F1 = 112; // F1..F24 follow on
} // namespace vk

// Shift state bits.
constexpr int ShiftMask = 1;
constexpr int CtrlMask = 2;
constexpr int AltMask = 4;

// The virtual-key number of a Qt key; 0 for keys that have none.
int vkFromQtKey(int qtKey);
// The Qt key of a virtual-key number; 0 for numbers we do not map.
int qtKeyFromVk(int vkCode);
int shiftBits(Qt::KeyboardModifiers mods);
Qt::KeyboardModifiers modifiersFromShift(int shift);

} // namespace spread
