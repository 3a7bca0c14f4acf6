#include "platform/xlscrt/formula.h"

#include "platform/xlscrt/workbook.h"

namespace xls {

namespace {

constexpr uint8_t kPtgInt = 0x1E;
constexpr uint8_t kPtgAttr = 0x19;
constexpr uint16_t kFuncSum = 4;
constexpr uint16_t kFuncMid = 31;

// Reads a formula from left to right. It holds the text by reference, so the string must outlive
// the scanner. The reading methods skip spaces first, even when the match then fails; tabs are not
// skipped.
class Scanner {
public:
    explicit Scanner(const QString &s) : s_(s) {}
    void blanks()
    {
        while (pos_ < s_.size() && s_[pos_] == QLatin1Char(' '))
            ++pos_;
    }
    bool eat(QChar c)
    {
        blanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool atEnd()
    {
        blanks();
        return pos_ >= s_.size();
    }
    // Returns ASCII letters in upper case, so "sum" matches "SUM". The result is empty when no
    // letter follows.
    QString word()
    {
        blanks();
        const qsizetype start = pos_;
        while (pos_ < s_.size() && s_[pos_].isLetter() && s_[pos_].unicode() < 128)
            ++pos_;
        return s_.mid(start, pos_ - start).toUpper();
    }
    // A cell name such as "C8"; false (position unchanged) when there is none.
    bool cell(int *row, int *col)
    {
        blanks();
        qsizetype p = pos_;
        int c = 0, letters = 0;
        // Reads up to three letters although two are the limit, so that "ABC1" is seen as too
        // long. For the same reason "SUM(" is no cell and stays available to word().
        while (p < s_.size() && letters < 3) {
            const char16_t ch = QChar(s_[p]).toUpper().unicode();
            if (ch < u'A' || ch > u'Z')
                break;
            // Letters count in base 26 with A as 1: "AB" gives 1 * 26 + 2 = 28, stored as the
            // zero-based column 27.
            c = c * 26 + (ch - u'A' + 1);
            ++letters;
            ++p;
        }
        if (letters == 0 || letters > 2)
            return false;
        long r = 0;
        int digits = 0;
        // Six digits at most keep the number far from overflow. A seventh is left over and makes
        // the check after the number fail.
        while (p < s_.size() && s_[p].isDigit() && s_[p].unicode() < 128 && digits < 6) {
            r = r * 10 + (s_[p].unicode() - u'0');
            ++digits;
            ++p;
        }
        if (digits == 0 || r < 1 || r > kMaxRows || c > kMaxColumns)
            return false;
        // The name must end here, so "C8x" is refused instead of being read as C8 with a rest.
        if (p < s_.size() && (s_[p].isLetterOrNumber() || s_[p] == QLatin1Char('$')))
            return false;
        *row = static_cast<int>(r) - 1;
        *col = c - 1;
        pos_ = p;
        return true;
    }
    // Reads 0 to 32767 without a sign. Five digits cannot overflow a long, 40000 fails the range
    // check, and a sixth digit fails the check for a following letter or digit.
    bool integer(int *v)
    {
        blanks();
        qsizetype p = pos_;
        long n = 0;
        int digits = 0;
        while (p < s_.size() && s_[p].isDigit() && s_[p].unicode() < 128 && digits < 5) {
            n = n * 10 + (s_[p].unicode() - u'0');
            ++digits;
            ++p;
        }
        if (digits == 0 || n > 32767)
            return false;
        if (p < s_.size() && s_[p].isLetterOrNumber())
            return false;
        *v = static_cast<int>(n);
        pos_ = p;
        return true;
    }

private:
    const QString &s_;
    qsizetype pos_ = 0;
};

// Reads one cell or two joined by a colon, and sorts the corners: "B3:A1" gives rows 0 to 2 and
// columns 0 to 1. A lone cell has equal corners. After a failure the scanner may already have
// moved, so callers give up.
bool area(Scanner &sc, FormulaArea *a)
{
    int r1, c1;
    if (!sc.cell(&r1, &c1))
        return false;
    int r2 = r1, c2 = c1;
    if (sc.eat(QLatin1Char(':')) && !sc.cell(&r2, &c2))
        return false;
    a->row1 = std::min(r1, r2);
    a->row2 = std::max(r1, r2);
    a->col1 = std::min(c1, c2);
    a->col2 = std::max(c1, c2);
    return true;
}

// Appends the low 16 bits, low byte first, as BIFF stores its numbers.
void put16(QByteArray &b, int v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}

// Relative row and column flags, as a spreadsheet writes plain references.
constexpr int kRelFlags = 0xC000;

} // namespace

bool parseFormula(const QString &text, Formula *f)
{
    Scanner sc(text);
    if (!sc.eat(QLatin1Char('=')))
        return false;
    Formula out;
    int r, c;
    // A cell is tried first. If that fails, the position is still before the word, which can then
    // be read as a function name.
    if (sc.cell(&r, &c)) {
        out.kind = Formula::Kind::Ref;
        out.areas.push_back({r, c, r, c});
    } else {
        const QString name = sc.word();
        if (!sc.eat(QLatin1Char('(')))
            return false;
        if (name == QLatin1String("SUM")) {
            out.kind = Formula::Kind::Sum;
            do {
                FormulaArea a;
                if (!area(sc, &a))
                    return false;
                out.areas.push_back(a);
            } while (sc.eat(QLatin1Char(',')) && out.areas.size() < 30);
        } else if (name == QLatin1String("MID")) {
            out.kind = Formula::Kind::Mid;
            if (!sc.cell(&r, &c))
                return false;
            out.areas.push_back({r, c, r, c});
            // MID counts characters from 1, so a start of 0 is refused; a count of 0 is accepted.
            if (!sc.eat(QLatin1Char(',')) || !sc.integer(&out.midStart) || out.midStart < 1)
                return false;
            if (!sc.eat(QLatin1Char(',')) || !sc.integer(&out.midCount))
                return false;
        } else {
            return false;
        }
        if (!sc.eat(QLatin1Char(')')))
            return false;
    }
    // Catches text after a valid beginning: "=A1+1" reads A1 and is then refused.
    if (!sc.atEnd())
        return false;
    *f = std::move(out);
    return true;
}

// Writes the text form that parseFormula reads. Ref and Mid need at least one entry in areas. A
// Kept formula has no text and gives an empty string.
QString formulaText(const Formula &f)
{
    auto areaText = [](const FormulaArea &a) {
        QString s = cellName(a.row1, a.col1);
        if (!a.single())
            s += QLatin1Char(':') + cellName(a.row2, a.col2);
        return s;
    };
    switch (f.kind) {
    case Formula::Kind::Ref:
        return QLatin1Char('=') + areaText(f.areas.at(0));
    case Formula::Kind::Sum: {
        QStringList parts;
        for (const auto &a : f.areas)
            parts << areaText(a);
        return QStringLiteral("=SUM(") + parts.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    case Formula::Kind::Mid:
        return QStringLiteral("=MID(%1,%2,%3)").arg(areaText(f.areas.at(0))).arg(f.midStart).arg(f.midCount);
    case Formula::Kind::Kept:
        break;
    }
    return QString();
}

// Emits tokens in the BIFF8 layout, operands before their function, without a length in front. For
// "=MID(C8,1,2)" the bytes are 44 07 00 02 C0, 1E 01 00, 1E 02 00, 41 1F 00.
QByteArray compileFormula(const Formula &f)
{
    QByteArray b;
    auto ref = [&](const FormulaArea &a, uint8_t ptg) {
        b.append(static_cast<char>(ptg));
        put16(b, a.row1);
        // BIFF8 keeps both relative flags in the top bits of the column field, so column 2 is
        // written as C002 and the row stays plain.
        put16(b, a.col1 | kRelFlags);
    };
    auto areaTok = [&](const FormulaArea &a) {
        b.append(static_cast<char>(0x25));
        put16(b, a.row1);
        put16(b, a.row2);
        put16(b, a.col1 | kRelFlags);
        put16(b, a.col2 | kRelFlags);
    };
    switch (f.kind) {
    case Formula::Kind::Ref:
        ref(f.areas.at(0), 0x44); // value class
        break;
    case Formula::Kind::Sum:
        for (const auto &a : f.areas) {
            // SUM takes its operands in the reference class, hence 0x24 here and not the value
            // class 0x44 used for the other kinds.
            if (a.single())
                ref(a, 0x24);
            else
                areaTok(a);
        }
        b.append(static_cast<char>(0x42)); // function with a variable argument count
        b.append(static_cast<char>(f.areas.size()));
        put16(b, kFuncSum);
        break;
    case Formula::Kind::Mid:
        ref(f.areas.at(0), 0x44);
        b.append(static_cast<char>(kPtgInt));
        put16(b, f.midStart);
        b.append(static_cast<char>(kPtgInt));
        put16(b, f.midCount);
        // The function token for a fixed argument count carries no count byte, unlike the one for
        // SUM.
        b.append(static_cast<char>(0x41));
        put16(b, kFuncMid);
        break;
    case Formula::Kind::Kept:
        if (f.kept.size() >= 2) {
            // The kept bytes begin with a two-byte token length, low byte first, and anything
            // after that many bytes is dropped. The casts stop bytes from 0x80 up from being
            // sign-extended.
            const int cce = static_cast<uint8_t>(f.kept[0]) | (static_cast<uint8_t>(f.kept[1]) << 8);
            b = f.kept.mid(2, cce);
        }
        break;
    }
    return b;
}

// Runs the tokens over an operand stack: references and integers are pushed, and a function must
// use up the whole stack to become the result. Anything but the three known shapes returns false
// and leaves f untouched.
bool decompileFormula(const uint8_t *t, size_t size, int biff, Formula *f)
{
    struct Item {
        enum { Area, Int } kind;
        FormulaArea area;
        int value = 0;
    };
    std::vector<Item> stack;
    std::optional<Formula> result;
    size_t p = 0;
    // Reads without a bounds check, so need() has to approve the bytes first.
    auto u16 = [&](size_t at) { return static_cast<int>(t[at] | (t[at + 1] << 8)); };
    auto need = [&](size_t n) { return p + n <= size; };
    while (p < size) {
        if (result)
            return false; // tokens after the function
        const uint8_t ptg = t[p++];
        // Folds the three operand classes into one: 0x24, 0x44 and 0x64 all become 0x24. Tokens
        // below 0x20 have no class and stay as they are.
        const uint8_t base = (ptg & 0x60) ? static_cast<uint8_t>((ptg & 0x1F) | 0x20) : ptg;
        if (base == 0x24) { // reference
            Item it{Item::Area, {}, 0};
            if (biff == 8) {
                if (!need(4))
                    return false;
                const int rw = u16(p), col = u16(p + 2) & 0xFF;
                // Formula has no mark for absolute references, so only those with row and column
                // both relative are taken; accepting others would lose the difference.
                if ((u16(p + 2) & kRelFlags) != kRelFlags)
                    return false;
                it.area = {rw, col, rw, col};
                p += 4;
            } else {
                if (!need(3))
                    return false;
                const int rwf = u16(p);
                if ((rwf & kRelFlags) != kRelFlags)
                    return false;
                // Before BIFF8 the flags share the row word, which leaves 14 bits for the row:
                // C007 means row 7, relative both ways. The column is a single byte.
                const int rw = rwf & 0x3FFF, col = t[p + 2];
                it.area = {rw, col, rw, col};
                p += 3;
            }
            stack.push_back(it);
        } else if (base == 0x25) { // area
            Item it{Item::Area, {}, 0};
            if (biff == 8) {
                if (!need(8))
                    return false;
                if ((u16(p + 4) & kRelFlags) != kRelFlags || (u16(p + 6) & kRelFlags) != kRelFlags)
                    return false;
                // The token stores both rows and then both columns, while FormulaArea wants row
                // and column of one corner at a time.
                it.area = {u16(p), u16(p + 4) & 0xFF, u16(p + 2), u16(p + 6) & 0xFF};
                p += 8;
            } else {
                if (!need(6))
                    return false;
                if ((u16(p) & kRelFlags) != kRelFlags || (u16(p + 2) & kRelFlags) != kRelFlags)
                    return false;
                it.area = {u16(p) & 0x3FFF, t[p + 4], u16(p + 2) & 0x3FFF, t[p + 5]};
                p += 6;
            }
            if (it.area.row1 > it.area.row2 || it.area.col1 > it.area.col2)
                return false;
            stack.push_back(it);
        } else if (ptg == kPtgInt) {
            if (!need(2))
                return false;
            stack.push_back({Item::Int, {}, u16(p)});
            p += 2;
        } else if (ptg == kPtgAttr) {
            if (!need(3))
                return false;
            const uint8_t flags = t[p];
            // This attribute is a short form of SUM with one argument, and no function token
            // follows it.
            if (flags == 0x10) { // a sum of the single argument
                if (stack.size() != 1 || stack[0].kind != Item::Area)
                    return false;
                Formula out;
                out.kind = Formula::Kind::Sum;
                out.areas.push_back(stack[0].area);
                stack.clear();
                result = out;
            } else if (flags != 0x40 && flags != 0x01) { // blanks and volatile marks only
                return false;
            }
            p += 3;
        } else if (base == 0x22) { // function, variable argument count
            if (!need(3))
                return false;
            // The top bit of the count and of the function number is a flag, masked off before
            // comparing.
            const int argc = t[p] & 0x7F;
            const int func = u16(p + 1) & 0x7FFF;
            p += 3;
            if (func != kFuncSum || argc < 1 || static_cast<size_t>(argc) != stack.size())
                return false;
            Formula out;
            out.kind = Formula::Kind::Sum;
            for (const auto &it : stack) {
                if (it.kind != Item::Area)
                    return false;
                out.areas.push_back(it.area);
            }
            stack.clear();
            result = out;
        } else if (base == 0x21) { // function, fixed argument count
            if (!need(2))
                return false;
            const int func = u16(p);
            p += 2;
            // Operands lie in the order they were pushed: cell, start, count. The start has the
            // same lower limit as in parseFormula.
            if (func != kFuncMid || stack.size() != 3 || stack[0].kind != Item::Area || !stack[0].area.single()
                || stack[1].kind != Item::Int || stack[2].kind != Item::Int || stack[1].value < 1)
                return false;
            Formula out;
            out.kind = Formula::Kind::Mid;
            out.areas.push_back(stack[0].area);
            out.midStart = stack[1].value;
            out.midCount = stack[2].value;
            stack.clear();
            result = out;
        } else {
            return false;
        }
    }
    if (!result) {
        // Without a function only one single cell makes a formula; a lone area or number is
        // refused.
        if (stack.size() != 1 || stack[0].kind != Item::Area || !stack[0].area.single())
            return false;
        Formula out;
        out.kind = Formula::Kind::Ref;
        out.areas.push_back(stack[0].area);
        result = out;
    }
    // Token fields can hold rows and columns beyond the sheet. Indices count from zero, so the
    // limit itself is already outside.
    for (const auto &a : result->areas)
        if (a.row2 >= kMaxRows || a.col2 >= kMaxColumns)
            return false;
    *f = std::move(*result);
    return true;
}

// Gives the length of the token at t including its first byte, or 0 when it is unknown or runs
// past the left bytes. A nonzero result therefore means the whole token can be read.
size_t formulaTokenSize(const uint8_t *t, size_t left)
{
    if (left == 0)
        return 0;
    const uint8_t ptg = t[0];
    size_t n = 0;
    if (ptg >= 0x20 && ptg < 0x80) {
        // Indexed by the low five bits, since a token has the same length in all three classes:
        // 0x24, 0x44 and 0x64 all find 5. Zero marks codes that are not handled.
        static const uint8_t classed[32] = {8, 3, 4, 5, 5, 9, 7, 7, 7, 3, 5, 9, 5, 9, 0, 0,
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 11, 7, 11, 0, 0};
        n = classed[ptg & 0x1F];
    } else if (ptg == 0x01 || ptg == 0x02) {
        n = 5;
    } else if (ptg >= 0x03 && ptg <= 0x16) {
        n = 1;
    } else if (ptg == 0x17) { // text constant
        if (left < 3)
            return 0;
        // Three leading bytes, then one or two bytes per character by the flag: 3 wide characters
        // make 3 + 6 = 9.
        n = 3 + size_t(t[1]) * ((t[2] & 1) ? 2 : 1);
    } else if (ptg == kPtgAttr) {
        if (left < 4)
            return 0;
        // With this bit set a jump table follows, holding one more two-byte offset than its count
        // says: a count of 3 gives 4 + 2 * 4 = 12 bytes.
        n = (t[1] & 0x04) ? 4 + 2 * (size_t(t[2] | (t[3] << 8)) + 1) : 4;
    } else if (ptg == 0x1C || ptg == 0x1D) {
        n = 2;
    } else if (ptg == kPtgInt) {
        n = 3;
    } else if (ptg == 0x1F) {
        n = 9;
    }
    return n <= left ? n : 0;
}

// Copies a shared formula token by token and replaces relative offsets with the positions seen
// from row and col. Tokens keep their length. When it returns false, out may hold the part done so
// far.
bool sharedFormulaForCell(const uint8_t *t, size_t size, int row, int col, QByteArray *out)
{
    out->clear();
    size_t p = 0;
    while (p < size) {
        const size_t n = formulaTokenSize(t + p, size - p);
        if (n == 0)
            return false;
        const uint8_t ptg = t[p];
        const uint8_t base = ptg >= 0x20 && ptg < 0x80 ? (ptg & 0x1F) : 0;
        QByteArray tok(reinterpret_cast<const char *>(t + p), qsizetype(n));
        auto at16 = [&](size_t off) { return int(uint8_t(tok[qsizetype(off)]) | (uint8_t(tok[qsizetype(off + 1)]) << 8)); };
        auto set16 = [&](size_t off, int v) {
            tok[qsizetype(off)] = char(v & 0xFF);
            tok[qsizetype(off + 1)] = char((v >> 8) & 0xFF);
        };
        // A relative row or column is an offset from the cell; absolute ones stay.
        auto place = [&](size_t rwAt, size_t colAt) {
            const int colField = at16(colAt);
            // Offsets are signed: a stored row FFFE is -2, so from row 10 it gives row 8. The
            // masks wrap at 65536 rows and 256 columns, so an offset past one edge comes in at the
            // other.
            int rw = at16(rwAt);
            int c = colField & 0xFF;
            if (colField & 0x8000)
                rw = (row + int16_t(rw)) & 0xFFFF;
            if (colField & 0x4000)
                c = (col + int8_t(c)) & 0xFF;
            set16(rwAt, rw);
            // The flags are kept, so the cell found is still marked relative in the ordinary
            // token.
            set16(colAt, (colField & 0xC000) | c);
        };
        if (ptg == 0x01 || ptg == 0x02)
            return false; // no shared formula inside a shared formula
        if (base == 0x0C) { // relative reference -> reference
            // Subtracting 8 changes the token but not its class: 2C becomes 24 and 4C becomes 44.
            tok[0] = char(ptg - 0x08);
            place(1, 3);
        } else if (base == 0x0D) { // relative area -> area
            tok[0] = char(ptg - 0x08);
            // Each corner follows its own flags, so one can stay fixed while the other moves with
            // the cell, as in a running total.
            const int c1 = at16(5), c2 = at16(7);
            int r1 = at16(1), r2 = at16(3);
            int k1 = c1 & 0xFF, k2 = c2 & 0xFF;
            if (c1 & 0x8000)
                r1 = (row + int16_t(r1)) & 0xFFFF;
            if (c2 & 0x8000)
                r2 = (row + int16_t(r2)) & 0xFFFF;
            if (c1 & 0x4000)
                k1 = (col + int8_t(k1)) & 0xFF;
            if (c2 & 0x4000)
                k2 = (col + int8_t(k2)) & 0xFF;
            set16(1, r1);
            set16(3, r2);
            set16(5, (c1 & 0xC000) | k1);
            set16(7, (c2 & 0xC000) | k2);
        } else if (base == 0x1A || base == 0x1C) { // references to other sheets
            // Offsets into other sheets are not worked out here, so a relative one is refused and
            // an absolute one is copied as it stands.
            if (at16(5) & 0xC000)
                return false;
        } else if (base == 0x1B || base == 0x1D) {
            // An area has two column fields, and a relative flag in either is enough to refuse it.
            if ((at16(7) & 0xC000) || (at16(9) & 0xC000))
                return false;
        }
        out->append(tok);
        p += n;
    }
    return true;
}

} // namespace xls
