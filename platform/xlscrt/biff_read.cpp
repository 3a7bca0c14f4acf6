// Reads BIFF8 and BIFF5/7 workbook streams into the model. Every length,
// offset and index taken from the file is checked before use.
#include "platform/xlscrt/biff.h"

#include <cmath>
#include <cstring>
#include <map>

namespace xls {

namespace {

struct Record {
    uint16_t id = 0;
    const uint8_t *data = nullptr;
    uint32_t len = 0;
    uint32_t at = 0; // stream offset of the record header

    // Kept inline: the record loops call these for every cell.
    [[gnu::always_inline]] bool has(uint32_t off, uint32_t n) const { return off <= len && n <= len - off; }
    [[gnu::always_inline]] unsigned u8(uint32_t off) const { return has(off, 1) ? data[off] : 0; }
    [[gnu::always_inline]] unsigned u16(uint32_t off) const { return has(off, 2) ? unsigned(data[off] | (data[off + 1] << 8)) : 0; }
    [[gnu::always_inline]] uint32_t u32(uint32_t off) const
    {
        return has(off, 4) ? uint32_t(data[off]) | (uint32_t(data[off + 1]) << 8) | (uint32_t(data[off + 2]) << 16)
                                 | (uint32_t(data[off + 3]) << 24)
                           : 0;
    }
    [[gnu::always_inline]] double f64(uint32_t off) const
    {
        if (!has(off, 8))
            return 0;
        uint64_t bits = uint64_t(u32(off)) | (uint64_t(u32(off + 4)) << 32);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
};

class Cursor {
public:
    // Records from pos on, up to end (the end of the stream by default).
    Cursor(const QByteArray &stream, uint32_t pos, uint32_t end = UINT32_MAX)
        : base_(reinterpret_cast<const uint8_t *>(stream.constData())),
          size_(std::min(end, static_cast<uint32_t>(stream.size()))), pos_(pos)
    {
    }
    bool next(Record *r)
    {
        if (pos_ > size_ || size_ - pos_ < 4)
            return false;
        const uint32_t len = base_[pos_ + 2] | (base_[pos_ + 3] << 8);
        if (size_ - pos_ - 4 < len)
            return false;
        r->id = static_cast<uint16_t>(base_[pos_] | (base_[pos_ + 1] << 8));
        r->len = len;
        r->data = base_ + pos_ + 4;
        r->at = pos_;
        pos_ += 4 + len;
        return true;
    }
    // The record after the current one, without moving.
    bool peek(Record *r)
    {
        const uint32_t save = pos_;
        const bool ok = next(r);
        pos_ = save;
        return ok;
    }

private:
    const uint8_t *base_;
    uint32_t size_;
    uint32_t pos_;
};

// Reads characters of a string that may go on in CONTINUE records; each
// record after the first starts its part of the characters with an option
// byte that tells their width again.
class Continued {
public:
    void add(const uint8_t *d, uint32_t n) { parts_.push_back({d, n}); }

    bool u8(unsigned *v)
    {
        if (!ensure(1))
            return false;
        *v = cur().first[off_++];
        return true;
    }
    bool u16(unsigned *v)
    {
        unsigned a, b;
        if (!u8(&a) || !u8(&b))
            return false;
        *v = a | (b << 8);
        return true;
    }
    bool u32(uint32_t *v)
    {
        unsigned a, b;
        if (!u16(&a) || !u16(&b))
            return false;
        *v = a | (uint32_t(b) << 16);
        return true;
    }
    bool skip(uint64_t n)
    {
        while (n > 0) {
            if (!ensure(1))
                return false;
            const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(n, cur().second - off_));
            off_ += take;
            n -= take;
        }
        return true;
    }
    bool chars(unsigned count, bool wide, QString *out)
    {
        out->reserve(count);
        unsigned left = count;
        while (left > 0) {
            if (idx_ >= parts_.size())
                return false;
            if (off_ >= cur().second) {
                if (idx_ + 1 >= parts_.size())
                    return false;
                ++idx_;
                off_ = 0;
                if (cur().second < 1)
                    return false;
                wide = (cur().first[off_++] & 1) != 0;
                continue;
            }
            const uint32_t width = wide ? 2 : 1;
            const uint32_t avail = (cur().second - off_) / width;
            if (avail == 0)
                return false; // half a character at the end of a record
            const uint32_t n = std::min<uint32_t>(left, avail);
            const uint8_t *d = cur().first + off_;
            for (uint32_t i = 0; i < n; ++i)
                out->append(QChar(wide ? char16_t(d[2 * i] | (d[2 * i + 1] << 8)) : char16_t(d[i])));
            off_ += n * width;
            left -= n;
        }
        return true;
    }

private:
    const std::pair<const uint8_t *, uint32_t> &cur() const { return parts_[idx_]; }
    bool ensure(uint32_t n)
    {
        while (idx_ < parts_.size() && off_ >= cur().second) {
            if (idx_ + 1 >= parts_.size())
                return false;
            ++idx_;
            off_ = 0;
        }
        return idx_ < parts_.size() && cur().second - off_ >= n;
    }

    std::vector<std::pair<const uint8_t *, uint32_t>> parts_;
    size_t idx_ = 0;
    uint32_t off_ = 0;
};

// A BIFF8 string inside one record: length (8 or 16 bits), options, and the
// characters; rich-text runs and phonetic data are stepped over.
bool readString8(const Record &r, uint32_t off, bool longLength, QString *out, uint32_t *end = nullptr)
{
    if (!r.has(off, longLength ? 3 : 2))
        return false;
    const unsigned cch = longLength ? r.u16(off) : r.u8(off);
    off += longLength ? 2 : 1;
    const unsigned flags = r.u8(off++);
    uint32_t runs = 0, ext = 0;
    if (flags & 0x08) {
        runs = r.u16(off);
        off += 2;
    }
    if (flags & 0x04) {
        ext = r.u32(off);
        off += 4;
    }
    const uint32_t width = (flags & 1) ? 2 : 1;
    const uint32_t avail = r.len > off ? (r.len - off) / width : 0;
    const uint32_t n = std::min<uint32_t>(cch, avail); // a string cut short by its record keeps what is there
    out->clear();
    out->reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        out->append(QChar(width == 2 ? char16_t(r.data[off + 2 * i] | (r.data[off + 2 * i + 1] << 8)) : char16_t(r.data[off + i])));
    if (end)
        *end = off + n * width + runs * 4 + ext;
    return true;
}

// A BIFF5 string: length (8 or 16 bits) and 8-bit characters in the book's code page.
bool readString5(const Record &r, uint32_t off, bool longLength, int codePage, QString *out)
{
    if (!r.has(off, longLength ? 2 : 1))
        return false;
    const unsigned cch = longLength ? r.u16(off) : r.u8(off);
    off += longLength ? 2 : 1;
    const uint32_t n = std::min<uint32_t>(cch, r.len - off);
    *out = decodeCodePage(reinterpret_cast<const char *>(r.data + off), n, codePage);
    return true;
}

struct RawXf {
    unsigned font = 0, numberFormat = 0;
    Format format; // with the file's font index in format.font
};

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

uint8_t border(unsigned style) { return style <= 13 ? static_cast<uint8_t>(style) : 0; }

Format decodeXf(const Record &r, int biff)
{
    Format f;
    const unsigned prot = r.u16(4);
    f.locked = prot & 1;
    f.hidden = prot & 2;
    const unsigned alc = r.u8(6);
    f.horizontal = (alc & 7) <= 6 ? static_cast<HAlign>(alc & 7) : HAlign::General;
    f.wrap = alc & 0x08;
    const unsigned v = (alc >> 4) & 7;
    f.vertical = v <= 3 ? static_cast<VAlign>(v) : VAlign::Bottom;
    if (biff == 8) {
        f.rotation = static_cast<uint8_t>(r.u8(7));
        f.indent = r.u8(8) & 0x0F;
        f.shrink = r.u8(8) & 0x10;
        const unsigned dg = r.u16(10);
        f.left.style = border(dg & 0xF);
        f.right.style = border((dg >> 4) & 0xF);
        f.top.style = border((dg >> 8) & 0xF);
        f.bottom.style = border((dg >> 12) & 0xF);
        const unsigned c1 = r.u16(12);
        f.left.colour = c1 & 0x7F;
        f.right.colour = (c1 >> 7) & 0x7F;
        const uint32_t c2 = r.u32(14);
        f.top.colour = c2 & 0x7F;
        f.bottom.colour = (c2 >> 7) & 0x7F;
        f.pattern = (c2 >> 26) & 0x3F;
        const unsigned c3 = r.u16(18);
        f.patternColour = c3 & 0x7F;
        f.backColour = (c3 >> 7) & 0x7F;
    } else {
        const uint32_t a = r.u32(8), b = r.u32(12);
        f.patternColour = a & 0x7F;
        f.backColour = (a >> 7) & 0x7F;
        f.pattern = (a >> 16) & 0x3F;
        f.bottom.style = border((a >> 22) & 7);
        f.bottom.colour = (a >> 25) & 0x7F;
        f.top.style = border(b & 7);
        f.left.style = border((b >> 3) & 7);
        f.right.style = border((b >> 6) & 7);
        f.top.colour = (b >> 9) & 0x7F;
        f.left.colour = (b >> 16) & 0x7F;
        f.right.colour = (b >> 23) & 0x7F;
    }
    return f;
}

} // namespace

bool BiffIo::loadGlobals(Workbook &book, BookSource &src, QString *error)
{
    Cursor cur(src.stream, 0);
    Record r;
    if (!cur.next(&r) || r.id != 0x0809 || r.len < 4)
        return fail(error, QStringLiteral("not a BIFF5 or BIFF8 workbook"));
    const unsigned vers = r.u16(0), dt = r.u16(2);
    if (dt != 0x0005)
        return fail(error, QStringLiteral("not a BIFF5 or BIFF8 workbook"));
    if (vers == 0x0600)
        src.biff = 8;
    else if (vers == 0x0500)
        src.biff = 5;
    else
        return fail(error, QStringLiteral("unsupported workbook version"));
    const int biff = src.biff;
    src.codePage = biff == 8 ? 1200 : 1252;

    std::vector<Font> fonts;
    std::map<unsigned, QString> &numberFormats = src.numberFormats;
    std::vector<RawXf> xfs;
    bool sawEof = false;
    // Where a CONTINUE record goes: after a carried record, with it.
    QByteArray *continues = nullptr;
    auto keep = [&](QByteArray *into) {
        into->append(reinterpret_cast<const char *>(r.data) - 4, qsizetype(r.len) + 4);
        continues = into;
    };
    auto block = [&](const QString &why) {
        if (src.keepProblem.isEmpty())
            src.keepProblem = why;
    };
    while (cur.next(&r)) {
        if (r.id == 0x003C) {
            if (continues)
                keep(continues);
            continue;
        }
        continues = nullptr;
        switch (r.id) {
        case 0x002F:
            return fail(error, QStringLiteral("the workbook is encrypted"));
        case 0x0042:
            src.codePage = static_cast<int>(r.u16(0));
            if (biff == 5 && !codePageKnown(src.codePage))
                return fail(error, QStringLiteral("the workbook's code page %1 is not supported").arg(src.codePage));
            break;
        case 0x0022:
            book.date1904_ = r.u16(0) == 1;
            break;
        case 0x0031: {
            if (r.len < 15)
                break;
            Font f;
            f.height = static_cast<uint16_t>(r.u16(0));
            const unsigned grbit = r.u16(2);
            f.italic = grbit & 0x02;
            f.strike = grbit & 0x08;
            f.colour = static_cast<uint16_t>(r.u16(4));
            f.bold = r.u16(6) >= 700;
            f.underline = static_cast<uint8_t>(r.u8(10));
            f.family = static_cast<uint8_t>(r.u8(11));
            f.charset = static_cast<uint8_t>(r.u8(12));
            if (biff == 8)
                readString8(r, 14, false, &f.name);
            else
                readString5(r, 14, false, src.codePage, &f.name);
            fonts.push_back(f);
            break;
        }
        case 0x041E: {
            if (r.len < 3)
                break;
            QString text;
            if (biff == 8 ? readString8(r, 2, true, &text) : readString5(r, 2, false, src.codePage, &text))
                numberFormats[r.u16(0)] = text;
            break;
        }
        case 0x00E0: {
            if (r.len < (biff == 8 ? 20u : 16u))
                break;
            RawXf x;
            x.font = r.u16(0);
            x.numberFormat = r.u16(2);
            x.format = decodeXf(r, biff);
            xfs.push_back(x);
            break;
        }
        case 0x0085: {
            if (r.len < 7)
                break;
            BookSource::SheetEntry e;
            e.offset = r.u32(0);
            e.visibility = static_cast<uint8_t>(r.u8(4) & 3);
            e.type = static_cast<uint8_t>(r.u8(5));
            if (biff == 8)
                readString8(r, 6, false, &e.name);
            else
                readString5(r, 6, false, src.codePage, &e.name);
            if (src.sheets.size() >= 4096)
                return fail(error, QStringLiteral("too many sheets"));
            for (const auto &other : src.sheets)
                if (other.offset == e.offset)
                    return fail(error, QStringLiteral("the workbook's sheet list is damaged: two sheets share one part"));
            src.sheets.push_back(e);
            break;
        }
        case 0x0092: // colour palette
            src.palette.clear();
            keep(&src.palette);
            break;
        case 0x01AE: // link to this or another book
        case 0x0023: // name in another book
        case 0x0017: // sheets that formulas reference
        case 0x0018: // defined name
            if (biff == 8)
                keep(&src.links);
            else
                block(QStringLiteral("defined names and links of an old-format workbook cannot be kept"));
            break;
        case 0x00EB: // drawing group: pictures, comments, charts
            if (biff == 8)
                keep(&src.drawingGroup);
            break;
        case 0x00D3: // macro project
        case 0x01BA:
            block(QStringLiteral("the workbook holds macros, which cannot be kept"));
            break;
        case 0x00D5: // pivot cache
            block(QStringLiteral("the workbook holds pivot tables, which cannot be kept"));
            break;
        case 0x00FC: {
            if (biff != 8)
                break;
            Continued in;
            in.add(r.data, r.len);
            Record c;
            while (cur.peek(&c) && c.id == 0x003C) {
                cur.next(&c);
                in.add(c.data, c.len);
            }
            uint32_t total, unique;
            if (!in.u32(&total) || !in.u32(&unique))
                break;
            src.sst.reserve(std::min<uint32_t>(unique, static_cast<uint32_t>(src.stream.size() / 3)));
            for (uint32_t k = 0; k < unique; ++k) {
                unsigned cch, flags, runs = 0;
                uint32_t ext = 0;
                if (!in.u16(&cch) || !in.u8(&flags))
                    break;
                if ((flags & 0x08) && !in.u16(&runs))
                    break;
                if ((flags & 0x04) && !in.u32(&ext))
                    break;
                QString s;
                if (!in.chars(cch, flags & 1, &s))
                    break;
                src.sst.push_back(book.internString(s));
                if (!in.skip(uint64_t(runs) * 4 + ext))
                    break;
            }
            break;
        }
        case 0x000A:
            sawEof = true;
            break;
        default:
            break;
        }
        if (sawEof)
            break;
    }
    if (!sawEof)
        return fail(error, QStringLiteral("the workbook is cut short"));

    // Fonts: the file's index 4 does not exist; index 0 is the default font.
    std::vector<uint16_t> &fontMap = src.fontMap;
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (i == 0) {
            book.setDefaultFont(fonts[0]);
            fontMap.push_back(0);
        } else {
            fontMap.push_back(book.internFont(fonts[i]));
        }
    }
    src.xfToFormat.reserve(xfs.size());
    for (const RawXf &x : xfs) {
        Format f = x.format;
        const unsigned fi = x.font >= 4 ? x.font - 1 : x.font;
        f.font = fi < fontMap.size() ? fontMap[fi] : 0;
        auto it = numberFormats.find(x.numberFormat);
        if (it != numberFormats.end())
            f.numberFormat = it->second;
        else if (x.numberFormat < 164)
            f.numberFormat = builtinNumberFormat(static_cast<int>(x.numberFormat));
        else // a format of the book that the file does not hold
            f.numberFormat = QStringLiteral("General");
        src.xfToFormat.push_back(book.internFormat(f));
    }
    book.codePage_ = src.codePage;
    book.biffVersion_ = biff;
    return true;
}

namespace {

// Where a record of a worksheet that the model does not hold goes.
enum class Keep { No, BeforeCells, Drawing, Window, AfterWindow };

Keep keptPlace(uint16_t id)
{
    switch (id) {
    case 0x001A: // vertical page breaks
    case 0x001B: // horizontal page breaks
    case 0x002A: // print row and column headings
    case 0x002B: // print grid lines
    case 0x0082: // grid lines set
    case 0x0080: // outline gutters
    case 0x0083: // centred across
    case 0x0084: // centred down
    case 0x0012: // protection
    case 0x0013:
    case 0x0063:
    case 0x00DD:
        return Keep::BeforeCells;
    case 0x00EC: // drawing
    case 0x00ED: // drawing selection
    case 0x005D: // object
    case 0x01B6: // text of an object
    case 0x001C: // comment
        return Keep::Drawing;
    case 0x023E: // window
    case 0x00A0: // zoom
    case 0x0041: // panes
    case 0x001D: // selection
        return Keep::Window;
    case 0x00E5: // merged cells
    case 0x01B0: // conditional formats
    case 0x01B1:
    case 0x01B8: // hyperlink
    case 0x0800: // hyperlink tip
    case 0x01B2: // data validation
    case 0x01BE:
    case 0x015F: // label ranges
        return Keep::AfterWindow;
    default:
        return Keep::No;
    }
}

// The end of the part that starts at offset (after its EOF), parts inside
// it included; 0 when it does not end.
uint32_t substreamEnd(const QByteArray &stream, uint32_t offset, uint32_t limit)
{
    Cursor cur(stream, offset, limit);
    Record r;
    int depth = 0;
    while (cur.next(&r)) {
        if (r.id == 0x0809)
            ++depth;
        else if (r.id == 0x000A && --depth == 0)
            return r.at + 4 + r.len;
    }
    return 0;
}

} // namespace

bool BiffIo::loadSheet(Workbook &book, BookSource &src, uint32_t index, Sheet &sheet, QString *error)
{
    if (index >= src.sheets.size())
        return fail(error, QStringLiteral("no such sheet"));
    const BookSource::SheetEntry &entry = src.sheets[index];
    const uint32_t offset = entry.offset;
    sheet.visibility = entry.visibility;
    // A sheet's part ends before the next one begins: parts that overlap are
    // never read twice.
    uint32_t limit = UINT32_MAX;
    for (const auto &other : src.sheets)
        if (other.offset > offset)
            limit = std::min(limit, other.offset);
    Cursor cur(src.stream, offset, limit);
    Record r;
    if (!cur.next(&r) || r.id != 0x0809)
        return fail(error, QStringLiteral("the sheet's part of the file is missing"));
    const int biff = src.biff;
    auto block = [&](const QString &why) {
        if (sheet.keepProblem.isEmpty())
            sheet.keepProblem = why;
    };

    // Sheets that are no worksheets read as empty and are kept whole.
    const unsigned bofType = r.u16(2);
    SheetKind kind = SheetKind::Worksheet;
    if (bofType == 0x0020 || entry.type == 2)
        kind = SheetKind::Chart;
    else if (bofType == 0x0040 || entry.type == 1)
        kind = SheetKind::Macro;
    else if (bofType == 0x0006 || entry.type == 6)
        kind = SheetKind::Module;
    else if (bofType != 0x0010)
        return fail(error, QStringLiteral("the sheet's part of the file is of no known kind"));
    auto keepWhole = [&](SheetKind k) {
        const QString name = sheet.name;
        sheet = Sheet();
        sheet.name = name;
        sheet.visibility = entry.visibility;
        sheet.kind = k;
        const uint32_t end = substreamEnd(src.stream, offset, limit);
        if (k == SheetKind::Macro || k == SheetKind::Module)
            block(QStringLiteral("the workbook holds macro sheets, which cannot be kept"));
        else if (biff != 8)
            block(QStringLiteral("charts and dialogs of an old-format workbook cannot be kept"));
        else if (end == 0)
            block(QStringLiteral("a chart or dialog sheet of the workbook is cut short"));
        else if ((src.cellsMade += (end - offset) / sizeof(Cell)) > kMaxBookCells)
            return fail(error, QStringLiteral("the workbook is too large to read"));
        else
            sheet.substream = src.stream.mid(offset, end - offset);
        // Texts from the book's shared strings cannot go along unchanged.
        for (Cursor c(src.stream, offset); !sheet.substream.isEmpty() && c.next(&r) && r.at < end;)
            if (r.id == 0x00FD)
                block(QStringLiteral("a chart or dialog sheet holds texts that cannot be kept"));
        return true;
    };
    if (kind != SheetKind::Worksheet)
        return keepWhole(kind);

    auto fmt = [&](unsigned xf) -> uint16_t { return xf < src.xfToFormat.size() ? src.xfToFormat[xf] : 0; };
    // Cells are made through here, against the book's budget.
    int cachedRow = -1;
    std::vector<Cell> *cachedCells = nullptr;
    bool overBudget = false;
    auto place = [&](unsigned row, unsigned col) -> Cell * {
        if (row >= unsigned(kMaxRows) || col >= unsigned(kMaxColumns) || overBudget)
            return nullptr;
        if (int(row) != cachedRow) {
            auto it = sheet.rows.empty() || sheet.rows.rbegin()->first < int(row) ? sheet.rows.end()
                                                                                   : sheet.rows.find(int(row));
            if (it == sheet.rows.end()) {
                src.cellsMade += 4; // the row's own upkeep
                it = sheet.rows.emplace_hint(sheet.rows.lower_bound(int(row)), int(row), std::vector<Cell>());
            }
            cachedRow = int(row);
            cachedCells = &it->second;
        }
        std::vector<Cell> &cells = *cachedCells;
        if (col >= cells.size()) {
            src.cellsMade += col + 1 - cells.size();
            if (src.cellsMade > kMaxBookCells) {
                overBudget = true;
                return nullptr;
            }
            if (cells.capacity() <= col)
                cells.reserve(std::max<size_t>(size_t(col) + 1, 16));
            cells.resize(size_t(col) + 1);
        }
        return &cells[col];
    };
    auto setValueCell = [&](unsigned row, unsigned col, unsigned xf, const Value &v) {
        if (!place(row, col))
            return;
        book.setValue(sheet, int(row), int(col), v);
        sheet.touch(int(row), int(col)).format = fmt(xf);
    };
    auto setNumberCell = [&](unsigned row, unsigned col, unsigned xf, double v) {
        if (Cell *c = place(row, col)) {
            c->type = CellType::Number;
            c->number = v;
            c->format = fmt(xf);
        }
    };
    auto decodeRk = [](uint32_t rk) {
        double v;
        if (rk & 2) {
            v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
        } else {
            const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
            std::memcpy(&v, &bits, 8);
        }
        return (rk & 1) ? v / 100 : v;
    };
    auto margin = [](const Record &rec) -> std::optional<double> {
        const double v = rec.f64(0);
        if (rec.len < 8 || !std::isfinite(v) || v < 0 || v > 49)
            return std::nullopt;
        return v;
    };
    auto headerText = [&](const Record &rec) -> std::optional<QString> {
        QString text;
        if (rec.len == 0)
            return text; // present and empty
        const bool ok = biff == 8 ? readString8(rec, 0, true, &text) : readString5(rec, 0, false, src.codePage, &text);
        if (!ok)
            return std::nullopt;
        return text;
    };
    // Formulas given as "see the shared formula at" a cell, placed when the
    // sheet has been read.
    struct SharedUse {
        int row, col, hostRow, hostCol;
    };
    struct Shared {
        int row1, row2, col1, col2;
        QByteArray tokens, extra;
    };
    std::vector<SharedUse> sharedUses;
    std::vector<Shared> shared;

    // A formula whose text result follows in a STRING record.
    int pendingRow = -1, pendingCol = -1;
    int depth = 0;
    // Where a CONTINUE record goes: after a kept record, with it.
    QByteArray *continues = nullptr;
    auto keep = [&](QByteArray *into) {
        into->append(reinterpret_cast<const char *>(r.data) - 4, qsizetype(r.len) + 4);
        continues = into;
        src.cellsMade += (r.len + 4) / sizeof(Cell) + 1; // against the same budget
        overBudget = overBudget || src.cellsMade > kMaxBookCells;
    };
    bool ended = false;
    while (!overBudget && cur.next(&r)) {
        if (r.id == 0x0809) {
            // An embedded part (a chart): kept with the drawing objects.
            ++depth;
            if (biff == 8)
                keep(&sheet.kept.drawing);
            else
                block(QStringLiteral("charts in an old-format workbook cannot be kept"));
            continue;
        }
        if (r.id == 0x000A) {
            if (depth == 0) {
                ended = true;
                break;
            }
            --depth;
            if (biff == 8)
                keep(&sheet.kept.drawing);
            continue;
        }
        if (depth > 0) {
            if (r.id == 0x00FD)
                block(QStringLiteral("a chart holds texts that cannot be kept"));
            if (biff == 8)
                keep(&sheet.kept.drawing);
            continue;
        }
        if (r.id == 0x003C) {
            if (continues)
                keep(continues);
            continue;
        }
        continues = nullptr;
        if (const Keep where = keptPlace(r.id); where != Keep::No) {
            const bool sameInBoth = where == Keep::BeforeCells && r.id != 0x001A && r.id != 0x001B;
            if (where == Keep::Window) {
                // An old book's window is laid out otherwise: the default one is written.
                if (biff == 8 && (r.id != 0x023E || r.len >= 10))
                    keep(&sheet.kept.window);
            } else if (biff == 8 || sameInBoth) {
                keep(where == Keep::BeforeCells ? &sheet.kept.beforeCells
                     : where == Keep::Drawing   ? &sheet.kept.drawing
                                                : &sheet.kept.afterWindow);
            } else {
                block(QStringLiteral("comments, drawing objects and page breaks of an old-format workbook cannot be kept"));
            }
            pendingRow = -1;
            continue;
        }
        switch (r.id) {
        case 0x0221:
            block(QStringLiteral("the workbook holds array formulas, which cannot be kept"));
            break;
        case 0x0236:
            block(QStringLiteral("the workbook holds data tables, which cannot be kept"));
            break;
        case 0x00B0:
            block(QStringLiteral("the workbook holds pivot tables, which cannot be kept"));
            break;
        case 0x0081: // sheet options: a dialog sheet is no worksheet
            if (r.u16(0) & 0x0010)
                return keepWhole(SheetKind::Dialog);
            if (r.len >= 2)
                sheet.options = static_cast<uint16_t>(r.u16(0));
            break;
        case 0x0014:
            sheet.page.header = headerText(r);
            break;
        case 0x0015:
            sheet.page.footer = headerText(r);
            break;
        case 0x04BC: { // shared formula
            if (biff != 8 || r.len < 10) {
                block(QStringLiteral("shared formulas of an old-format workbook cannot be kept"));
                break;
            }
            const unsigned cce = r.u16(8);
            if (!r.has(10, cce))
                break;
            Shared sh{int(r.u16(0)), int(r.u16(2)), int(r.u8(4)), int(r.u8(5)),
                      QByteArray(reinterpret_cast<const char *>(r.data + 10), qsizetype(cce)),
                      QByteArray(reinterpret_cast<const char *>(r.data + 10 + cce), qsizetype(r.len - 10 - cce))};
            shared.push_back(std::move(sh));
            break;
        }
        case 0x0208: { // row
            if (r.len < 16)
                break;
            const unsigned row = r.u16(0), grbit = r.u16(12);
            RowInfo info;
            if (grbit & 0x40)
                info.height = static_cast<uint16_t>(r.u16(6) & 0x7FFF);
            info.hidden = grbit & 0x20;
            info.outlineLevel = static_cast<uint8_t>(grbit & 0x07);
            info.collapsed = grbit & 0x10;
            if ((info.height || info.hidden || info.outlineLevel || info.collapsed) && row < unsigned(kMaxRows))
                sheet.rowInfo[int(row)] = info;
            break;
        }
        case 0x007D: { // column widths
            if (r.len < 10)
                break;
            const unsigned first = r.u16(0), last = std::min(r.u16(2), unsigned(kMaxColumns - 1));
            for (unsigned c = first; c <= last; ++c) {
                ColumnInfo info;
                info.width = static_cast<uint16_t>(r.u16(4));
                info.format = fmt(r.u16(6));
                info.hidden = r.u16(8) & 1;
                info.outlineLevel = static_cast<uint8_t>((r.u16(8) >> 8) & 0x07);
                info.collapsed = r.u16(8) & 0x1000;
                sheet.columns[int(c)] = info;
            }
            break;
        }
        case 0x0055:
            if (r.len >= 2 && r.u16(0) <= 255)
                sheet.defaultColumnWidth = static_cast<uint16_t>(r.u16(0));
            break;
        case 0x0026:
            sheet.page.left = margin(r);
            break;
        case 0x0027:
            sheet.page.right = margin(r);
            break;
        case 0x0028:
            sheet.page.top = margin(r);
            break;
        case 0x0029:
            sheet.page.bottom = margin(r);
            break;
        case 0x00A1: { // page set-up
            if (r.len < 34)
                break;
            const unsigned grbit = r.u16(10);
            sheet.page.present = true;
            if (!(grbit & 0x04)) {
                sheet.page.paper = static_cast<uint16_t>(r.u16(0));
                const unsigned scale = r.u16(2);
                sheet.page.scale = static_cast<uint16_t>(scale >= 10 && scale <= 400 ? scale : 100);
                sheet.page.portrait = grbit & 0x02;
            }
            sheet.page.fitWidth = static_cast<uint16_t>(r.u16(6));
            sheet.page.fitHeight = static_cast<uint16_t>(r.u16(8));
            const double h = r.f64(16), f = r.f64(24);
            if (std::isfinite(h) && h >= 0 && h < 49)
                sheet.page.headerMargin = h;
            if (std::isfinite(f) && f >= 0 && f < 49)
                sheet.page.footerMargin = f;
            break;
        }
        case 0x0203: // number
            if (r.len >= 14)
                setNumberCell(r.u16(0), r.u16(2), r.u16(4), r.f64(6));
            break;
        case 0x027E: // RK number
            if (r.len >= 10)
                setNumberCell(r.u16(0), r.u16(2), r.u16(4), decodeRk(r.u32(6)));
            break;
        case 0x00BD: { // several RK numbers
            if (r.len < 6)
                break;
            const unsigned row = r.u16(0), col = r.u16(2);
            const uint32_t n = (r.len - 6) / 6;
            for (uint32_t i = 0; i < n && col + i < unsigned(kMaxColumns); ++i)
                setNumberCell(row, col + i, r.u16(4 + 6 * i), decodeRk(r.u32(4 + 6 * i + 2)));
            break;
        }
        case 0x00FD: { // shared string
            if (r.len < 10)
                break;
            const uint32_t isst = r.u32(6);
            if (Cell *c = place(r.u16(0), r.u16(2))) {
                if (c->type == CellType::Formula)
                    book.setValue(sheet, int(r.u16(0)), int(r.u16(2)), Value());
                c = &sheet.touch(int(r.u16(0)), int(r.u16(2)));
                c->type = CellType::Text;
                c->index = isst < src.sst.size() ? src.sst[isst] : book.internString(QString());
                c->format = fmt(r.u16(4));
            }
            break;
        }
        case 0x0204:   // label
        case 0x00D6: { // label with rich-text runs
            if (r.len < 8)
                break;
            Value v;
            v.type = CellType::Text;
            const bool ok = biff == 8 ? readString8(r, 6, true, &v.text) : readString5(r, 6, true, src.codePage, &v.text);
            if (ok)
                setValueCell(r.u16(0), r.u16(2), r.u16(4), v);
            break;
        }
        case 0x0201: { // blank
            if (r.len < 6)
                break;
            if (Cell *c = place(r.u16(0), r.u16(2)))
                c->format = fmt(r.u16(4));
            break;
        }
        case 0x00BE: { // several blanks
            if (r.len < 6)
                break;
            const unsigned row = r.u16(0), col = r.u16(2);
            const uint32_t n = (r.len - 6) / 2;
            for (uint32_t i = 0; i < n && col + i < unsigned(kMaxColumns); ++i)
                if (Cell *c = place(row, col + i))
                    c->format = fmt(r.u16(4 + 2 * i));
            break;
        }
        case 0x0205: { // boolean or error
            if (r.len < 8)
                break;
            Value v;
            if (r.u8(7)) {
                v.type = CellType::Error;
                v.error = static_cast<uint8_t>(r.u8(6));
            } else {
                v.type = CellType::Bool;
                v.number = r.u8(6) ? 1 : 0;
            }
            setValueCell(r.u16(0), r.u16(2), r.u16(4), v);
            break;
        }
        case 0x0006: { // formula
            if (r.len < 22)
                break;
            const unsigned row = r.u16(0), col = r.u16(2), xf = r.u16(4);
            Value result;
            bool stringFollows = false;
            if (r.u16(12) == 0xFFFF) {
                switch (r.u8(6)) {
                case 0:
                    result.type = CellType::Text;
                    stringFollows = true;
                    break;
                case 1:
                    result.type = CellType::Bool;
                    result.number = r.u8(8) ? 1 : 0;
                    break;
                case 2:
                    result.type = CellType::Error;
                    result.error = static_cast<uint8_t>(r.u8(8));
                    break;
                default:
                    result.type = CellType::Text;
                    break;
                }
            } else {
                result.type = CellType::Number;
                result.number = r.f64(6);
            }
            if (!place(row, col))
                break;
            const unsigned cce = r.u16(20);
            Formula f;
            if (r.has(22, cce) && decompileFormula(r.data + 22, cce, biff, &f)) {
                book.setFormula(sheet, int(row), int(col), f);
                Cell &c = sheet.touch(int(row), int(col));
                sheet.formulas[c.index].result = result;
                c.format = fmt(xf);
            } else if (biff == 8 && r.has(22, cce) && cce >= 5 && r.u8(22) == 0x01) {
                // Part of a shared formula: placed when the sheet is read.
                setValueCell(row, col, xf, result);
                sharedUses.push_back({int(row), int(col), int(r.u16(23)), int(r.u16(25))});
            } else if (biff == 8 && r.has(22, cce) && cce > 0 && r.u8(22) != 0x02) {
                // A formula of another kind is carried through as its tokens.
                f.kind = Formula::Kind::Kept;
                f.kept = QByteArray(reinterpret_cast<const char *>(r.data + 20), qsizetype(r.len - 20));
                book.setFormula(sheet, int(row), int(col), f);
                Cell &c = sheet.touch(int(row), int(col));
                sheet.formulas[c.index].result = result;
                c.format = fmt(xf);
            } else {
                // Kept as its last value; the book cannot be written back whole.
                setValueCell(row, col, xf, result);
                block(QStringLiteral("the workbook holds formulas that cannot be kept (%1)").arg(cellName(int(row), int(col))));
            }
            if (stringFollows) {
                pendingRow = int(row);
                pendingCol = int(col);
            } else {
                pendingRow = -1;
            }
            continue;
        }
        case 0x0207: { // text result of the formula before
            if (pendingRow < 0)
                break;
            QString text;
            const bool ok = biff == 8 ? readString8(r, 0, true, &text) : readString5(r, 0, true, src.codePage, &text);
            if (ok) {
                Cell &c = sheet.touch(pendingRow, pendingCol);
                if (c.type == CellType::Formula)
                    sheet.formulas[c.index].result.text = text;
                else if (c.type == CellType::Text)
                    c.index = book.internString(text);
            }
            break;
        }
        default:
            break;
        }
        if (r.id != 0x0207 && r.id != 0x04BC && r.id != 0x0221 && r.id != 0x003C)
            pendingRow = -1;
        if (overBudget)
            break;
    }
    if (overBudget) {
        Sheet none;
        none.name = sheet.name;
        sheet = none;
        return fail(error, QStringLiteral("the workbook is too large to read"));
    }
    if (!ended)
        block(QStringLiteral("a sheet of the workbook is cut short"));

    // Shared formulas, as each of their cells holds them.
    for (const SharedUse &u : sharedUses) {
        const Shared *found = nullptr;
        for (const Shared &sh : shared)
            if (u.row >= sh.row1 && u.row <= sh.row2 && u.col >= sh.col1 && u.col <= sh.col2 && u.hostRow == sh.row1
                && u.hostCol == sh.col1) {
                found = &sh;
                break;
            }
        QByteArray tokens;
        if (!found
            || !sharedFormulaForCell(reinterpret_cast<const uint8_t *>(found->tokens.constData()), size_t(found->tokens.size()),
                                     u.row, u.col, &tokens)) {
            block(QStringLiteral("the workbook holds formulas that cannot be kept (%1)").arg(cellName(u.row, u.col)));
            continue;
        }
        const Value result = book.value(sheet, u.row, u.col);
        Formula f;
        if (!decompileFormula(reinterpret_cast<const uint8_t *>(tokens.constData()), size_t(tokens.size()), 8, &f)) {
            f = Formula();
            f.kind = Formula::Kind::Kept;
            const int cce = int(tokens.size());
            f.kept = QByteArray(1, char(cce & 0xFF)) + QByteArray(1, char(cce >> 8)) + tokens + found->extra;
        }
        book.setFormula(sheet, u.row, u.col, f);
        sheet.formulas[sheet.touch(u.row, u.col).index].result = result;
    }
    return true; // cut short: what was read stays
}

} // namespace xls
