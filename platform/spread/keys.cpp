/*
 * Translates key codes and modifier flags between Qt's numbering and the virtual-key numbers and
 * shift bits of the header, in both directions. Letters, digits and function keys are computed
 * from their ranges, and the other keys come from one table that both directions search from the
 * top. A key that fits neither a range nor a table row gives 0.
 */
#include "platform/spread/keys.h"

namespace spread {

namespace {
struct KeyPair {
    int qt;
    int vk;
};

// Row order matters where two rows share a number, because the reverse search stops at the first:
// 9 gives Key_Tab rather than Key_Backtab, and 13 gives Key_Return rather than Key_Enter.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, vk::Back},   {Qt::Key_Tab, vk::Tab},
    {Qt::Key_Backtab, vk::Tab},      {Qt::Key_Return, vk::Return},
    {Qt::Key_Enter, vk::Return},     {Qt::Key_Shift, vk::Shift},
    {Qt::Key_Control, vk::Control},  {Qt::Key_Alt, vk::Menu},
    {Qt::Key_Escape, vk::Escape},    {Qt::Key_Space, vk::Space},
    {Qt::Key_PageUp, vk::Prior},     {Qt::Key_PageDown, vk::Next},
    {Qt::Key_End, vk::End},          {Qt::Key_Home, vk::Home},
    {Qt::Key_Left, vk::Left},        {Qt::Key_Up, vk::Up},
    {Qt::Key_Right, vk::Right},      {Qt::Key_Down, vk::Down},
    {Qt::Key_Insert, vk::Insert},    {Qt::Key_Delete, vk::Delete},
    // Punctuation keys of a US keyboard (the unshifted character's key).
    {Qt::Key_Semicolon, 186},        {Qt::Key_Equal, 187},
    {Qt::Key_Comma, 188},            {Qt::Key_Minus, 189},
    {Qt::Key_Period, 190},           {Qt::Key_Slash, 191},
    {Qt::Key_QuoteLeft, 192},        {Qt::Key_BracketLeft, 219},
    {Qt::Key_Backslash, 220},        {Qt::Key_BracketRight, 221},
    {Qt::Key_Apostrophe, 222},
};
} // namespace

int vkFromQtKey(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey; // 'A'..'Z' share their numbers
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return qtKey;
    // Both numberings run on without gaps, so F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return vk::F1 + (qtKey - Qt::Key_F1);
    for (const KeyPair &k : kKeys)
        if (k.qt == qtKey)
            return k.vk;
    return 0;
}

int qtKeyFromVk(int vkCode)
{
    if (vkCode >= 'A' && vkCode <= 'Z')
        return vkCode;
    if (vkCode >= '0' && vkCode <= '9')
        return vkCode;
    if (vkCode >= vk::F1 && vkCode < vk::F1 + 24)
        return Qt::Key_F1 + (vkCode - vk::F1);
    for (const KeyPair &k : kKeys)
        if (k.vk == vkCode)
            return k.qt;
    return 0;
}

// Shift with Alt gives 1 | 4 = 5. Other modifiers, such as the keypad flag, have no bit and are
// dropped, so modifiersFromShift cannot bring them back.
int shiftBits(Qt::KeyboardModifiers mods)
{
    int s = 0;
    if (mods & Qt::ShiftModifier)
        s |= ShiftMask;
    if (mods & Qt::ControlModifier)
        s |= CtrlMask;
    if (mods & Qt::AltModifier)
        s |= AltMask;
    return s;
}

Qt::KeyboardModifiers modifiersFromShift(int shift)
{
    Qt::KeyboardModifiers m;
    if (shift & ShiftMask)
        m |= Qt::ShiftModifier;
    if (shift & CtrlMask)
        m |= Qt::ControlModifier;
    if (shift & AltMask)
        m |= Qt::AltModifier;
    return m;
}

} // namespace spread
