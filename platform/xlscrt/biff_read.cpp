// Reads BIFF8 and BIFF5/7 workbook streams into the model. Every length,
// offset and index taken from the file is checked before use.
#include "platform/xlscrt/biff.h"
#include "platform/xlscrt/record_read.h"

#include <cmath>
#include <cstring>
#include <map>

namespace xls {

namespace {

// Walks the records of a stream front to back. Each has a 4-byte head, the id and then the length,
// both low byte first, followed by that many bytes of data. The Record handed out points into the
// stream's own bytes, so the stream must stay alive and unchanged while the record is in use.
class Cursor {
public:
    // Records from pos on, up to end (the end of the stream by default).
    Cursor(const QByteArray &stream, uint32_t pos, uint32_t end = UINT32_MAX)
        : base_(reinterpret_cast<const uint8_t *>(stream.constData())),
          size_(std::min(end, static_cast<uint32_t>(stream.size()))), pos_(pos)
    {
    }
    // On false, pos_ and *r stay as they were; that happens when fewer than 4 bytes are left or
    // the data would run past size_. The tests subtract from size_ once pos_ is known to lie
    // within it, so no sum can wrap. With size_ 100 and pos_ 90 a record may hold at most 6 bytes.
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
    // Stores the pointer, not the bytes: they must outlive this object. Parts are read in the
    // order they are added.
    void add(const uint8_t *d, uint32_t n) { parts_.push_back({d, n}); }

    // The wider fields are built from this byte by byte, so a 16-bit or 32-bit field may be split
    // between two records. Moving on to the next record here takes no option byte; that step
    // belongs to chars.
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
        // Crosses records as needed: with 3 bytes left in one part, skipping 8 takes those 3,
        // moves on and takes 5 from the next.
        while (n > 0) {
            if (!ensure(1))
                return false;
            const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(n, cur().second - off_));
            off_ += take;
            n -= take;
        }
        return true;
    }
    // Copies as many characters at a time as the current record holds. When a record ends before
    // the count is reached, the first byte of the next one is read as options and may change the
    // width: 10 characters can begin with 6 of two bytes and go on with 4 of one byte. On false,
    // out holds the characters read up to there.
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
        // Steps over parts that are used up or empty. After true, idx_ and off_ stand on a byte
        // that can be read, which cur() relies on.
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
    // The run count comes before the phonetic size, and both come before the characters, so off
    // has to move past each field whose flag is set, in this order.
    if (flags & 0x08) {
        runs = r.u16(off);
        off += 2;
    }
    if (flags & 0x04) {
        ext = r.u32(off);
        off += 4;
    }
    const uint32_t width = (flags & 1) ? 2 : 1;
    // The count in the file is cut to what the record still holds: a length of 20 with 12 bytes
    // left gives 12 one-byte characters or 6 two-byte ones.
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
    // The test above covers the length field, so r.len - off cannot fall below zero here. A text
    // cut short by its record keeps what is there.
    const uint32_t n = std::min<uint32_t>(cch, r.len - off);
    *out = decodeCodePage(reinterpret_cast<const char *>(r.data + off), n, codePage);
    return true;
}

// An XF record as read. Its font and number format are still the file's own ids; loadGlobals turns
// them into the model's once the whole global part has been read.
struct RawXf {
    unsigned font = 0, numberFormat = 0;
    Format format; // with the file's font index in format.font
};

// Stores the reason, if the caller wants one, and returns false, so that a reader can leave with a
// single return statement.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// The 4-bit field of a BIFF8 record can hold up to 15; 14 and 15 are no line styles and become 0,
// no line.
uint8_t border(unsigned style) { return style <= 13 ? static_cast<uint8_t>(style) : 0; }

// Both versions share the layout of the protection and alignment bytes and part ways after them.
// Offsets are fixed, so the caller checks the length first, as readXf does: 20 bytes for BIFF8, 16
// for BIFF5. Alignment codes outside the known range fall back to General and Bottom.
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
        // Four line styles of 4 bits each share this word, lowest first: 0x4321 gives left 1,
        // right 2, top 3, bottom 4.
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
        // BIFF5 packs colours, pattern and lines into two 32-bit words. The bottom line sits in
        // the first one beside the pattern, the other three in the second. Styles have 3 bits
        // here, so they reach 7 at most.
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


// Reads the records of the book's global part: fonts, formats, the sheet
// list and the shared strings into the model; links, names and the drawing
// group kept as read (BIFF8).
class GlobalsReader {
public:
    // The cursor is the one that drives the loop in loadGlobals. readSst moves it past the
    // CONTINUE records it uses up, so read() does not meet them again.
    GlobalsReader(Workbook &book, BookSource &src, Cursor &cur) : book_(book), src_(src), cur_(cur), biff_(src.biff) {}

    // Reads one record; false (with *error) when the book cannot be read.
    bool read(const Record &r, QString *error)
    {
        // A CONTINUE goes to the buffer that took the record before it, and is dropped when that
        // record was not kept. That is why continues_ is cleared ahead of the switch and set again
        // by keep.
        if (r.id == rec::CONTINUE) {
            if (continues_)
                keep(r, continues_);
            return true;
        }
        continues_ = nullptr;
        switch (r.id) {
        case rec::FILEPASS: return fail(error, QStringLiteral("the workbook is encrypted"));
        case rec::CODEPAGE: return readCodePage(r, error);
        case rec::DATE1904: date1904 = r.u16(0) == 1; return true;
        case rec::FONT: readFont(r); return true;
        case rec::FORMAT: readFormat(r); return true;
        case rec::XF: readXf(r); return true;
        case rec::BOUNDSHEET: return readBoundSheet(r, error);
        // Cleared first, so a second PALETTE replaces the earlier one instead of following it.
        case rec::PALETTE: src_.palette.clear(); keep(r, &src_.palette); return true;
        case rec::SUPBOOK: readLink(r); return true;
        case rec::EXTERNNAME: readLink(r); return true;
        case rec::EXTERNSHEET: readLink(r); return true;
        case rec::NAME: readLink(r); return true;
        case rec::MSODRAWINGGROUP: if (biff_ == 8) keep(r, &src_.drawingGroup); return true;
        case rec::OBPROJ: block(QStringLiteral("the workbook holds macros, which cannot be kept")); return true;
        case rec::CODENAME: block(QStringLiteral("the workbook holds macros, which cannot be kept")); return true;
        case rec::SXSTREAMID: block(QStringLiteral("the workbook holds pivot tables, which cannot be kept")); return true;
        case rec::SST: readSst(r); return true;
        case rec::EOF_: sawEof = true; return true;
        default: return true;
        }
    }

    // CODEPAGE: the code page of 8-bit texts; BIFF5 books only in one we can decode.
    bool readCodePage(const Record &r, QString *error)
    {
        // Texts of a BIFF5 book are decoded as they are met, with the code page known by then, so
        // this record takes effect for the fonts, formats and sheet names that come after it.
        src_.codePage = static_cast<int>(r.u16(0));
        if (biff_ == 5 && !codePageKnown(src_.codePage))
            return fail(error, QStringLiteral("the workbook's code page %1 is not supported").arg(src_.codePage));
        return true;
    }

    // FONT
    void readFont(const Record &r)
    {
        if (r.len < 15)
            return;
        Font f;
        f.height = static_cast<uint16_t>(r.u16(0));
        const unsigned grbit = r.u16(2);
        f.italic = grbit & 0x02;
        f.strike = grbit & 0x08;
        f.colour = static_cast<uint16_t>(r.u16(4));
        // The file gives a weight, the model a yes or no: 400 is not bold, 700 and above is.
        f.bold = r.u16(6) >= 700;
        f.underline = static_cast<uint8_t>(r.u8(10));
        f.family = static_cast<uint8_t>(r.u8(11));
        f.charset = static_cast<uint8_t>(r.u8(12));
        if (biff_ == 8)
            readString8(r, 14, false, &f.name);
        else
            readString5(r, 14, false, src_.codePage, &f.name);
        fonts.push_back(f);
    }

    // FORMAT: a number format of the book by its id.
    void readFormat(const Record &r)
    {
        if (r.len < 3)
            return;
        QString text;
        // BIFF8 gives the text a 16-bit length, BIFF5 an 8-bit one. A later record with the same
        // id replaces the earlier text.
        if (biff_ == 8 ? readString8(r, 2, true, &text) : readString5(r, 2, false, src_.codePage, &text))
            src_.numberFormats[r.u16(0)] = text;
    }

    // XF: a cell or style format, resolved once fonts and formats are known.
    void readXf(const Record &r)
    {
        if (r.len < (biff_ == 8 ? 20u : 16u))
            return;
        RawXf x;
        x.font = r.u16(0);
        x.numberFormat = r.u16(2);
        x.format = decodeXf(r, biff_);
        xfs.push_back(x);
    }

    // BOUNDSHEET: a sheet's name, kind and the offset of its part.
    bool readBoundSheet(const Record &r, QString *error)
    {
        if (r.len < 7)
            return true;
        BookSource::SheetEntry e;
        e.offset = r.u32(0);
        e.visibility = static_cast<uint8_t>(r.u8(4) & 3);
        e.type = static_cast<uint8_t>(r.u8(5));
        if (biff_ == 8)
            readString8(r, 6, false, &e.name);
        else
            readString5(r, 6, false, src_.codePage, &e.name);
        if (src_.sheets.size() >= 4096)
            return fail(error, QStringLiteral("too many sheets"));
        // loadSheet ends a sheet's part at the next greater offset. Two entries with the same
        // offset would not limit each other and would read the same part twice, so such a list is
        // refused.
        for (const auto &other : src_.sheets)
            if (other.offset == e.offset)
                return fail(error, QStringLiteral("the workbook's sheet list is damaged: two sheets share one part"));
        src_.sheets.push_back(e);
        return true;
    }

    // SUPBOOK, EXTERNNAME, EXTERNSHEET, NAME: links and defined names, kept (BIFF8).
    void readLink(const Record &r)
    {
        if (biff_ == 8)
            keep(r, &src_.links);
        else
            block(QStringLiteral("defined names and links of an old-format workbook cannot be kept"));
    }

    // SST with its CONTINUE records: the shared strings.
    void readSst(const Record &r)
    {
        if (biff_ != 8)
            return;
        Continued in;
        in.add(r.data, r.len);
        Record c;
        // The CONTINUE records are gathered before any string is read, because a string may begin
        // in one record and end in another. peek leaves the first record of another kind for the
        // main loop.
        while (cur_.peek(&c) && c.id == rec::CONTINUE) {
            cur_.next(&c);
            in.add(c.data, c.len);
        }
        uint32_t total, unique;
        if (!in.u32(&total) || !in.u32(&unique))
            return;
        // The count comes from the file and could be any 32-bit number. A string takes at least 3
        // bytes, two of length and one of options, so the stream's size bounds the reservation: a
        // stream of 3000 bytes reserves at most 1000 entries.
        src_.sst.reserve(std::min<uint32_t>(unique, static_cast<uint32_t>(src_.stream.size() / 3)));
        for (uint32_t k = 0; k < unique; ++k) {
            unsigned cch, flags, runs = 0;
            uint32_t ext = 0;
            if (!in.u16(&cch) || !in.u8(&flags))
                return;
            if ((flags & 0x08) && !in.u16(&runs))
                return;
            if ((flags & 0x04) && !in.u32(&ext))
                return;
            QString s;
            if (!in.chars(cch, flags & 1, &s))
                return;
            // One entry is pushed for each string, equal texts included, so that positions in sst
            // match the indexes the cells use. If the data end early, the strings read so far
            // stay, and readLabelSst gives an empty text for an index beyond them.
            src_.sst.push_back(book_.internString(s));
            if (!in.skip(uint64_t(runs) * 4 + ext))
                return;
        }
    }

    std::vector<Font> fonts;
    std::vector<RawXf> xfs;
    bool date1904 = false;
    bool sawEof = false;

private:
    void keep(const Record &r, QByteArray *into)
    {
        // The data pointer stands just past the record's head in the stream, so starting 4 bytes
        // earlier keeps id and length along with the data: a record of 10 bytes adds 14. This
        // works for records that came from a Cursor, not for ones built elsewhere.
        into->append(reinterpret_cast<const char *>(r.data) - 4, qsizetype(r.len) + 4);
        continues_ = into;
    }
    void block(const QString &why)
    {
        // The first reason found is the one reported; later ones do not replace it.
        if (src_.keepProblem.isEmpty())
            src_.keepProblem = why;
    }

    Workbook &book_;
    BookSource &src_;
    Cursor &cur_;
    const int biff_;
    QByteArray *continues_ = nullptr; // where a CONTINUE record goes: after a kept record, with it
};

} // namespace

// Needs src.stream filled, and has to run before loadSheet, which relies on the version, sheet
// list and shared strings left in src. The records are read to the global EOF first; then fonts
// are given model numbers, and last the XFs, since they refer to fonts and number formats by
// index.
bool BiffIo::loadGlobals(Workbook &book, BookSource &src, QString *error)
{
    Cursor cur(src.stream, 0);
    Record r;
    if (!cur.next(&r) || r.id != rec::BOF || r.len < 4)
        return fail(error, QStringLiteral("not a BIFF5 or BIFF8 workbook"));
    const unsigned vers = r.u16(0), dt = r.u16(2);
    if (dt != rec::kBofGlobals)
        return fail(error, QStringLiteral("not a BIFF5 or BIFF8 workbook"));
    if (vers == rec::kBiff8)
        src.biff = 8;
    else if (vers == rec::kBiff5)
        src.biff = 5;
    else
        return fail(error, QStringLiteral("unsupported workbook version"));
    const int biff = src.biff;
    // Holds until a CODEPAGE record says otherwise: 1200 is UTF-16, 1252 the Western European
    // 8-bit page.
    src.codePage = biff == 8 ? 1200 : 1252;

    GlobalsReader rd(book, src, cur);
    // sawEof is tested before the next record is fetched, so the loop does not run on into
    // whatever follows the global part.
    while (!rd.sawEof && cur.next(&r))
        if (!rd.read(r, error))
            return false;
    if (!rd.sawEof)
        return fail(error, QStringLiteral("the workbook is cut short"));
    book.date1904_ = rd.date1904;

    // Fonts: the file's index 4 does not exist; index 0 is the default font.
    std::vector<uint16_t> &fontMap = src.fontMap;
    // fontMap gets one entry per font read, in file order, even where internFont gives two fonts
    // the same number. The first font becomes the book's default and keeps number 0.
    for (size_t i = 0; i < rd.fonts.size(); ++i) {
        if (i == 0) {
            book.setDefaultFont(rd.fonts[0]);
            fontMap.push_back(0);
        } else {
            fontMap.push_back(book.internFont(rd.fonts[i]));
        }
    }
    const std::map<unsigned, QString> &numberFormats = src.numberFormats;
    src.xfToFormat.reserve(rd.xfs.size());
    for (const RawXf &x : rd.xfs) {
        Format f = x.format;
        // Since the file's numbering leaves out 4, higher indexes stand one above their place in
        // fontMap: index 5 means the fifth font, fontMap[4]. An index beyond the list falls back
        // to font 0.
        const unsigned fi = x.font >= 4 ? x.font - 1 : x.font;
        f.font = fi < fontMap.size() ? fontMap[fi] : 0;
        // A format held by the file wins even for an id below 164; the built-in table is asked
        // only when the file has none.
        auto it = numberFormats.find(x.numberFormat);
        if (it != numberFormats.end())
            f.numberFormat = it->second;
        else if (x.numberFormat < 164)
            f.numberFormat = builtinNumberFormat(static_cast<int>(x.numberFormat));
        else // a format of the book that the file does not hold
            f.numberFormat = QStringLiteral("General");
        // One entry per XF read, equal formats included, so that the XF index of a cell finds its
        // format by position.
        src.xfToFormat.push_back(book.internFormat(f));
    }
    book.codePage_ = src.codePage;
    book.biffVersion_ = biff;
    return true;
}

namespace {

// Where a record of a worksheet that the model does not hold goes.
enum class Keep { No, BeforeCells, Drawing, Window, AfterWindow };

// Sorts records by id into groups, and readKept appends each group to a buffer of its own, in file
// order. An id not listed here is dropped without setting a keepProblem, so a record whose loss
// matters has to be listed here or refused in SheetReader::read.
Keep keptPlace(uint16_t id)
{
    switch (id) {
    case rec::VERTICALPAGEBREAKS:
    case rec::HORIZONTALPAGEBREAKS:
    case rec::PRINTHEADERS:
    case rec::PRINTGRIDLINES:
    case rec::GRIDSET:
    case rec::GUTS:
    case rec::HCENTER:
    case rec::VCENTER:
    case rec::PROTECT:
    case rec::WINDOWPROTECT:
    case rec::OBJPROTECT:
    case rec::SCENPROTECT:
        return Keep::BeforeCells;
    case rec::MSODRAWING:
    case rec::MSODRAWINGSELECTION:
    case rec::OBJ:
    case rec::TXO:
    case rec::NOTE:
        return Keep::Drawing;
    case rec::WINDOW2:
    case rec::SCL:
    case rec::PANE:
    case rec::SELECTION:
        return Keep::Window;
    case rec::MERGECELLS:
    case rec::CONDFMT:
    case rec::CF:
    case rec::HLINK:
    case rec::HLINKTOOLTIP:
    case rec::DVAL:
    case rec::DV:
    case rec::LABELRANGES:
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
    // BOF counts up and EOF down, and the EOF that brings the count back to 0 closes the part. For
    // BOF, BOF, EOF, EOF it runs 1, 2, 1, 0, so the end of an inner chart is not taken for the end
    // of the sheet. The offset must stand on a BOF.
    int depth = 0;
    while (cur.next(&r)) {
        if (r.id == rec::BOF)
            ++depth;
        else if (r.id == rec::EOF_ && --depth == 0)
            return r.at + 4 + r.len;
    }
    return 0;
}

// An RK packs a number into 32 bits. Bit 1 marks a signed 30-bit integer; without it the upper 30
// bits are the top of a double whose other bits are zero. Bit 0 asks for a division by 100. For
// 49383, both bits are set: shifted right by 2 it is 12345, and the result is 123.45.
double decodeRk(uint32_t rk)
{
    double v;
    if (rk & 2) {
        v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100 : v;
}

std::optional<double> margin(const Record &r)
{
    const double v = r.f64(0);
    // NaN has to be caught by isfinite, because both comparisons after it are false for NaN. A
    // margin out of range counts as not set.
    if (r.len < 8 || !std::isfinite(v) || v < 0 || v > 49)
        return std::nullopt;
    return v;
}

} // namespace

SheetReader::SheetReader(Workbook &book, BookSource &src, Sheet &sheet)
    : book_(book), src_(src), sheet_(sheet), biff_(src.biff)
{
}

// The functions of the most frequent records (cells) are inlined here.
SheetReader::Step SheetReader::read(const Record &r)
{
    // Tested before all else: inside an embedded part the same record ids occur, and a chart's
    // NUMBER records would otherwise become cells of the sheet. CONTINUE records in there take
    // this way too and stay in order with the rest.
    if (r.id == rec::BOF || r.id == rec::EOF_ || depth_ > 0)
        return readEmbedded(r);
    if (r.id == rec::CONTINUE) {
        if (continues_)
            keep(r, continues_);
        return Step::More;
    }
    continues_ = nullptr;
    switch (r.id) {
    case rec::ARRAY: refuse(QStringLiteral("the workbook holds array formulas, which cannot be kept")); break;
    case rec::TABLE: refuse(QStringLiteral("the workbook holds data tables, which cannot be kept")); break;
    case rec::SXVIEW: refuse(QStringLiteral("the workbook holds pivot tables, which cannot be kept")); break;
    case rec::WSBOOL: readWsBool(r); break;
    case rec::HEADER: readHeader(r); break;
    case rec::FOOTER: readFooter(r); break;
    case rec::SHRFMLA: readShrFmla(r); break;
    case rec::ROW: readRow(r); break;
    case rec::COLINFO: readColInfo(r); break;
    case rec::DEFCOLWIDTH: readDefColWidth(r); break;
    case rec::LEFTMARGIN: readMargin(r); break;
    case rec::RIGHTMARGIN: readMargin(r); break;
    case rec::TOPMARGIN: readMargin(r); break;
    case rec::BOTTOMMARGIN: readMargin(r); break;
    case rec::SETUP: readSetup(r); break;
    case rec::NUMBER: readNumber(r); break;
    case rec::RK: readRk(r); break;
    case rec::MULRK: readMulRk(r); break;
    case rec::LABELSST: readLabelSst(r); break;
    case rec::LABEL: readLabel(r); break;
    case rec::RSTRING: readLabel(r); break;
    case rec::BLANK: readBlank(r); break;
    case rec::MULBLANK: readMulBlank(r); break;
    case rec::BOOLERR: readBoolErr(r); break;
    case rec::FORMULA: readFormula(r); break;
    case rec::STRING: readString(r); break;
    default: readKept(r); break;
    }
    // A STRING belongs to the formula just before it (shared and array
    // formula records may stand between).
    if (r.id != rec::FORMULA && r.id != rec::STRING && r.id != rec::SHRFMLA && r.id != rec::ARRAY)
        pendingRow_ = -1;
    // dialog_ is set by readWsBool during this very call, so the caller learns of a dialog sheet
    // at its WSBOOL record and stops reading it as a worksheet.
    return dialog_ ? Step::Dialog : Step::More;
}

// BOF and EOF of embedded parts (charts) and the records inside them, kept
// with the drawing objects; the sheet's own EOF ends it.
SheetReader::Step SheetReader::readEmbedded(const Record &r)
{
    if (r.id == rec::BOF) {
        // loadSheet has already taken the sheet's own BOF, so one seen here opens a part inside
        // the sheet. With depth_ at 0, an EOF is therefore the sheet's own.
        ++depth_;
        if (biff_ == 8)
            keep(r, &sheet_.kept.drawing);
        else
            refuse(QStringLiteral("charts in an old-format workbook cannot be kept"));
        return Step::More;
    }
    if (r.id == rec::EOF_) {
        if (depth_ == 0)
            return Step::End;
        --depth_;
    } else if (r.id == rec::LABELSST) {
        // LABELSST holds an index into the file's shared strings. The model numbers its strings
        // itself, so bytes carried through unchanged could point at another text; the book is
        // marked instead.
        refuse(QStringLiteral("a chart holds texts that cannot be kept"));
    }
    if (biff_ == 8)
        keep(r, &sheet_.kept.drawing);
    return Step::More;
}

void SheetReader::readKept(const Record &r)
{
    const Keep where = keptPlace(r.id);
    if (where == Keep::No)
        return;
    // These settings are kept from old books as well as from BIFF8 ones. Page breaks are the
    // exception in their group: from a BIFF5 book they are refused along with comments and
    // drawings.
    const bool sameInBoth = where == Keep::BeforeCells && r.id != rec::VERTICALPAGEBREAKS && r.id != rec::HORIZONTALPAGEBREAKS;
    if (where == Keep::Window) {
        // An old book's window is laid out otherwise: the default one is written.
        if (biff_ == 8 && (r.id != rec::WINDOW2 || r.len >= 10))
            keep(r, &sheet_.kept.window);
    } else if (biff_ == 8 || sameInBoth) {
        keep(r, where == Keep::BeforeCells ? &sheet_.kept.beforeCells
                : where == Keep::Drawing   ? &sheet_.kept.drawing
                                           : &sheet_.kept.afterWindow);
    } else {
        refuse(QStringLiteral("comments, drawing objects and page breaks of an old-format workbook cannot be kept"));
    }
}

void SheetReader::refuse(const QString &why)
{
    // Marks the sheet and lets reading go on: its values can still be used, but the book cannot be
    // written back whole. The first reason stays.
    if (sheet_.keepProblem.isEmpty())
        sheet_.keepProblem = why;
}

void SheetReader::keep(const Record &r, QByteArray *into)
{
    into->append(reinterpret_cast<const char *>(r.data) - 4, qsizetype(r.len) + 4);
    continues_ = into;
    // Carried bytes are charged as the cells they would fill, plus one so that tiny records count
    // too. With 16-byte cells, a record of 28 data bytes makes 32 with its head and costs 3. Once
    // over the limit, overBudget_ stays set and place makes no more cells.
    src_.cellsMade += (r.len + 4) / sizeof(Cell) + 1; // against the same budget
    overBudget_ = overBudget_ || src_.cellsMade > kMaxBookCells;
}

// Cells are made through here, against the book's budget.
Cell *SheetReader::place(unsigned row, unsigned col)
{
    // Gives null for a position outside the sheet or once the budget is spent, so callers must
    // test the result. The pointer leads into the row's vector and is valid until that vector
    // grows again, for instance through a later place() in the same row.
    if (row >= unsigned(kMaxRows) || col >= unsigned(kMaxColumns) || overBudget_)
        return nullptr;
    if (int(row) != cachedRow_) {
        // A row beyond the last one held cannot be present yet, so the search is left out in that
        // case; files usually list their rows in ascending order.
        auto it = sheet_.rows.empty() || sheet_.rows.rbegin()->first < int(row) ? sheet_.rows.end()
                                                                                : sheet_.rows.find(int(row));
        if (it == sheet_.rows.end()) {
            src_.cellsMade += 4; // the row's own upkeep
            it = sheet_.rows.emplace_hint(sheet_.rows.lower_bound(int(row)), int(row), std::vector<Cell>());
        }
        // Cells of one row mostly arrive together, so the row found last is remembered and the map
        // is not asked again for each cell.
        cachedRow_ = int(row);
        cachedCells_ = &it->second;
    }
    std::vector<Cell> &cells = *cachedCells_;
    if (col >= cells.size()) {
        // Cells left of col are made as well and are charged too: a row of 3 cells that is asked
        // for column 9 grows to 10 and costs 7. The charge comes before the resize, so a book over
        // its budget stops before the memory is taken.
        src_.cellsMade += col + 1 - cells.size();
        if (src_.cellsMade > kMaxBookCells) {
            overBudget_ = true;
            return nullptr;
        }
        // At least 16 cells are reserved, which spares a short row from being moved at each of its
        // first cells.
        if (cells.capacity() <= col)
            cells.reserve(std::max<size_t>(size_t(col) + 1, 16));
        cells.resize(size_t(col) + 1);
    }
    return &cells[col];
}

void SheetReader::setValueCell(unsigned row, unsigned col, unsigned xf, const Value &v)
{
    // Called for its limits and its budget; the pointer is not used. setValue works through the
    // book and may change the cell, so touch fetches it afresh for the format.
    if (!place(row, col))
        return;
    book_.setValue(sheet_, int(row), int(col), v);
    sheet_.touch(int(row), int(col)).format = fmt(xf);
}

// NaN and the infinities are no number any reader can use: such a cell is
// kept with its format and no value.
[[gnu::always_inline]] inline void SheetReader::setNumberCell(unsigned row, unsigned col, unsigned xf, double v)
{
    if (Cell *c = place(row, col)) {
        if (std::isfinite(v)) {
            c->type = CellType::Number;
            c->number = v;
        }
        c->format = fmt(xf);
    }
}

// A text at off: BIFF8 with a 16-bit length; BIFF5 in the book's code page
// with a 16-bit length when longLength5.
bool SheetReader::readText(const Record &r, uint32_t off, bool longLength5, QString *out) const
{
    return biff_ == 8 ? readString8(r, off, true, out) : readString5(r, off, longLength5, src_.codePage, out);
}

std::optional<QString> SheetReader::headerText(const Record &r) const
{
    QString text;
    // An empty record differs from a missing one: it gives an empty text, while a record that
    // cannot be read gives nullopt.
    if (r.len == 0)
        return text; // present and empty
    if (!readText(r, 0, false, &text))
        return std::nullopt;
    return text;
}

void SheetReader::readWsBool(const Record &r)
{
    // Bit 0x0010 marks a dialog sheet. Its options are not stored, because loadSheet throws away
    // what has been read and keeps the sheet as raw bytes.
    if (r.u16(0) & 0x0010)
        dialog_ = true;
    else if (r.len >= 2)
        sheet_.options = static_cast<uint16_t>(r.u16(0));
}

void SheetReader::readHeader(const Record &r) { sheet_.page.header = headerText(r); }

void SheetReader::readFooter(const Record &r) { sheet_.page.footer = headerText(r); }

void SheetReader::readMargin(const Record &r)
{
    std::optional<double> *side = r.id == rec::LEFTMARGIN    ? &sheet_.page.left
                                  : r.id == rec::RIGHTMARGIN ? &sheet_.page.right
                                  : r.id == rec::TOPMARGIN   ? &sheet_.page.top
                                                             : &sheet_.page.bottom;
    *side = margin(r);
}

void SheetReader::readSetup(const Record &r)
{
    if (r.len < 34)
        return;
    PageSetup &page = sheet_.page;
    const unsigned grbit = r.u16(10);
    page.present = true;
    // Bit 0x04 says that paper, scale and orientation were never set, so their fields hold nothing
    // of use and the model's defaults stay.
    if (!(grbit & 0x04)) { // paper, scale and orientation are set
        page.paper = static_cast<uint16_t>(r.u16(0));
        const unsigned scale = r.u16(2);
        // Percent, 10 to 400; a scale outside that range, such as 0 or 500, becomes 100.
        page.scale = static_cast<uint16_t>(scale >= 10 && scale <= 400 ? scale : 100);
        page.portrait = grbit & 0x02;
    }
    page.fitWidth = static_cast<uint16_t>(r.u16(6));
    page.fitHeight = static_cast<uint16_t>(r.u16(8));
    const double h = r.f64(16), f = r.f64(24);
    // A value out of range leaves the default margin standing instead of clearing it.
    if (std::isfinite(h) && h >= 0 && h < 49)
        page.headerMargin = h;
    if (std::isfinite(f) && f >= 0 && f < 49)
        page.footerMargin = f;
}

void SheetReader::readDefColWidth(const Record &r)
{
    if (r.len >= 2 && r.u16(0) <= 255)
        sheet_.defaultColumnWidth = static_cast<uint16_t>(r.u16(0));
}

void SheetReader::readColInfo(const Record &r)
{
    if (r.len < 10)
        return;
    // The last column is cut to the sheet's width, which also bounds the loop. If first lies
    // beyond last, nothing is stored.
    const unsigned first = r.u16(0), last = std::min(r.u16(2), unsigned(kMaxColumns - 1));
    for (unsigned c = first; c <= last; ++c) {
        ColumnInfo info;
        info.width = static_cast<uint16_t>(r.u16(4));
        info.format = fmt(r.u16(6));
        // One word holds all three: 0x1203 means hidden (bit 0), outline level 2 (bits 8 to 10)
        // and collapsed (bit 12).
        info.hidden = r.u16(8) & 1;
        info.outlineLevel = static_cast<uint8_t>((r.u16(8) >> 8) & 0x07);
        info.collapsed = r.u16(8) & 0x1000;
        sheet_.columns[int(c)] = info;
    }
}

void SheetReader::readRow(const Record &r)
{
    if (r.len < 16)
        return;
    const unsigned row = r.u16(0), grbit = r.u16(12);
    RowInfo info;
    // The height is taken when bit 0x40 marks it as set by hand; otherwise it stays unset. The top
    // bit of the field is a flag and is masked off.
    if (grbit & 0x40)
        info.height = static_cast<uint16_t>(r.u16(6) & 0x7FFF);
    info.hidden = grbit & 0x20;
    info.outlineLevel = static_cast<uint8_t>(grbit & 0x07);
    info.collapsed = grbit & 0x10;
    // Most files describe each row they use. An entry is made just for rows that differ from the
    // default, so rowInfo stays small.
    if ((info.height || info.hidden || info.outlineLevel || info.collapsed) && row < unsigned(kMaxRows))
        sheet_.rowInfo[int(row)] = info;
}

[[gnu::always_inline]] inline void SheetReader::readNumber(const Record &r)
{
    // Cell records begin alike: row at 0, column at 2, XF index at 4. The value follows at 6, here
    // 8 bytes of double, hence the 14.
    if (r.len >= 14)
        setNumberCell(r.u16(0), r.u16(2), r.u16(4), r.f64(6));
}

[[gnu::always_inline]] inline void SheetReader::readRk(const Record &r)
{
    if (r.len >= 10)
        setNumberCell(r.u16(0), r.u16(2), r.u16(4), decodeRk(r.u32(6)));
}

// The entries of a MULRK or MULBLANK record, width bytes each, for the
// cells side by side from its first column: f(row, col, offset of the entry),
// for whole entries inside the sheet only.
template <typename F>
void forEachEntry(const Record &r, uint32_t width, F f)
{
    if (r.len < 6)
        return;
    const unsigned row = r.u16(0), col = r.u16(2);
    // The 6 bytes outside the entries are the row and first column in front and the last column at
    // the end. A MULRK of 24 bytes thus holds 18 / 6 = 3 entries, at offsets 4, 10 and 16. The
    // last column field is not used; the length alone decides.
    const uint32_t n = (r.len - 6) / width;
    for (uint32_t i = 0; i < n && col + i < unsigned(kMaxColumns); ++i)
        f(row, col + i, 4 + width * i);
}

void SheetReader::readMulRk(const Record &r)
{
    forEachEntry(r, 6, [&](unsigned row, unsigned col, uint32_t at) { setNumberCell(row, col, r.u16(at), decodeRk(r.u32(at + 2))); });
}

[[gnu::always_inline]] inline void SheetReader::readLabelSst(const Record &r)
{
    if (r.len < 10)
        return;
    const uint32_t isst = r.u32(6);
    if (Cell *c = place(r.u16(0), r.u16(2))) {
        // The index field of a cell numbers a formula or a text, depending on its type. A cell
        // already holding a formula is first emptied through the book, then fetched again, before
        // the field is given the text's number.
        if (c->type == CellType::Formula)
            book_.setValue(sheet_, int(r.u16(0)), int(r.u16(2)), Value());
        c = &sheet_.touch(int(r.u16(0)), int(r.u16(2)));
        c->type = CellType::Text;
        // An index beyond the table, as after a table cut short, gives an empty text.
        c->index = isst < src_.sst.size() ? src_.sst[isst] : book_.internString(QString());
        c->format = fmt(r.u16(4));
    }
}

void SheetReader::readLabel(const Record &r)
{
    if (r.len < 8)
        return;
    Value v;
    v.type = CellType::Text;
    // Serves RSTRING as well: its formatting runs come after the text and are not read. If the
    // text cannot be read, no cell is made.
    if (readText(r, 6, true, &v.text))
        setValueCell(r.u16(0), r.u16(2), r.u16(4), v);
}

[[gnu::always_inline]] inline void SheetReader::readBlank(const Record &r)
{
    if (r.len < 6)
        return;
    // Sets just the format, so a value already in the cell stays.
    if (Cell *c = place(r.u16(0), r.u16(2)))
        c->format = fmt(r.u16(4));
}

void SheetReader::readMulBlank(const Record &r)
{
    forEachEntry(r, 2, [&](unsigned row, unsigned col, uint32_t at) {
        if (Cell *c = place(row, col))
            c->format = fmt(r.u16(at));
    });
}

void SheetReader::readBoolErr(const Record &r)
{
    if (r.len < 8)
        return;
    Value v;
    // Byte 7 tells what byte 6 is: an error code when it is not zero, else a truth value.
    if (r.u8(7)) {
        v.type = CellType::Error;
        v.error = static_cast<uint8_t>(r.u8(6));
    } else {
        v.type = CellType::Bool;
        v.number = r.u8(6) ? 1 : 0;
    }
    setValueCell(r.u16(0), r.u16(2), r.u16(4), v);
}

void SheetReader::readFormula(const Record &r)
{
    pendingRow_ = -1;
    if (r.len < 22)
        return;
    const unsigned row = r.u16(0), col = r.u16(2), xf = r.u16(4);
    Value result;
    bool stringFollows = false;
    // The last result fills bytes 6 to 13. If its top two bytes are 0xFFFF, it is no number and
    // byte 6 tells the kind. No real number is lost by this, since a double with these top bits is
    // a NaN.
    if (r.u16(12) == 0xFFFF) {
        switch (r.u8(6)) {
        case 0:
            result.type = CellType::Text;
            // The text itself comes in a later STRING record; until then the result is an empty
            // text.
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
    } else if (const double v = r.f64(6); std::isfinite(v)) {
        result.type = CellType::Number;
        result.number = v;
    }   // NaN and the infinities leave the formula without a last value
    // Checked before the formula is stored, so a position outside the sheet or a spent budget
    // leaves no formula behind. pendingRow_ is still -1 then, and a STRING that follows is
    // ignored.
    if (!place(row, col))
        return;
    const unsigned cce = r.u16(20);
    Formula f;
    if (r.has(22, cce) && decompileFormula(r.data + 22, cce, biff_, &f)) {
        book_.setFormula(sheet_, int(row), int(col), f);
        Cell &c = sheet_.touch(int(row), int(col));
        sheet_.formulas[c.index].result = result;
        c.format = fmt(xf);
    } else if (biff_ == 8 && r.has(22, cce) && cce >= 5 && r.u8(22) == 0x01) {
        // Part of a shared formula: placed when the sheet is read.
        setValueCell(row, col, xf, result);
        sharedUses_.push_back({int(row), int(col), int(r.u16(23)), int(r.u16(25))});
    } else if (biff_ == 8 && r.has(22, cce) && cce > 0 && r.u8(22) != 0x02) {
        // A formula of another kind is carried through as its tokens.
        f.kind = Formula::Kind::Kept;
        // Starts at byte 20, not 22, so that the 16-bit token length goes along, and runs to the
        // end of the record to include data behind the tokens. finish() builds the same layout by
        // hand.
        f.kept = QByteArray(reinterpret_cast<const char *>(r.data + 20), qsizetype(r.len - 20));
        book_.setFormula(sheet_, int(row), int(col), f);
        Cell &c = sheet_.touch(int(row), int(col));
        sheet_.formulas[c.index].result = result;
        c.format = fmt(xf);
    } else {
        // Kept as its last value; the book cannot be written back whole.
        setValueCell(row, col, xf, result);
        refuse(QStringLiteral("the workbook holds formulas that cannot be kept (%1)").arg(cellName(int(row), int(col))));
    }
    // Set for each way of storing the formula; readString then looks at the cell's type to see
    // where the text belongs.
    if (stringFollows) {
        pendingRow_ = int(row);
        pendingCol_ = int(col);
    }
}

void SheetReader::readString(const Record &r)
{
    if (pendingRow_ < 0)
        return;
    QString text;
    if (!readText(r, 0, true, &text))
        return;
    Cell &c = sheet_.touch(pendingRow_, pendingCol_);
    // A stored formula keeps the text in its result. A cell still waiting for its shared formula,
    // or kept as its last value, is a plain text cell at this point and takes the text as its own.
    if (c.type == CellType::Formula)
        sheet_.formulas[c.index].result.text = text;
    else if (c.type == CellType::Text)
        c.index = book_.internString(text);
}

void SheetReader::readShrFmla(const Record &r)
{
    if (biff_ != 8 || r.len < 10) {
        refuse(QStringLiteral("shared formulas of an old-format workbook cannot be kept"));
        return;
    }
    const unsigned cce = r.u16(8);
    if (!r.has(10, cce))
        return;
    // The range has 16-bit rows and 8-bit columns, the token length stands at 8 and the tokens
    // start at 10. What follows them is kept apart as extra, needed when the formula has to be
    // carried through as tokens.
    shared_.push_back({int(r.u16(0)), int(r.u16(2)), int(r.u8(4)), int(r.u8(5)),
                       QByteArray(reinterpret_cast<const char *>(r.data + 10), qsizetype(cce)),
                       QByteArray(reinterpret_cast<const char *>(r.data + 10 + cce), qsizetype(r.len - 10 - cce))});
}

// Shared formulas, as each of their cells holds them.
void SheetReader::finish()
{
    // Runs once, after the sheet's last record, when the shared formulas and the texts of their
    // results are all known. A use must lie inside a formula's range and name its top left cell as
    // host; without a match, as for a cell of an array formula, the cell keeps its last value and
    // the sheet is marked.
    for (const SharedUse &u : sharedUses_) {
        const Shared *found = nullptr;
        for (const Shared &sh : shared_)
            if (u.row >= sh.row1 && u.row <= sh.row2 && u.col >= sh.col1 && u.col <= sh.col2 && u.hostRow == sh.row1
                && u.hostCol == sh.col1) {
                found = &sh;
                break;
            }
        QByteArray tokens;
        if (!found
            || !sharedFormulaForCell(reinterpret_cast<const uint8_t *>(found->tokens.constData()), size_t(found->tokens.size()),
                                     u.row, u.col, &tokens)) {
            refuse(QStringLiteral("the workbook holds formulas that cannot be kept (%1)").arg(cellName(u.row, u.col)));
            continue;
        }
        // Fetched before setFormula replaces the cell's content, then put back as the result of
        // the new formula.
        const Value result = book_.value(sheet_, u.row, u.col);
        Formula f;
        if (!decompileFormula(reinterpret_cast<const uint8_t *>(tokens.constData()), size_t(tokens.size()), 8, &f)) {
            f = Formula();
            f.kind = Formula::Kind::Kept;
            const int cce = int(tokens.size());
            // The token length goes in front, low byte first, then the tokens and the extra data,
            // the same layout readFormula keeps: 300 bytes of tokens begin with 0x2C, 0x01.
            f.kept = QByteArray(1, char(cce & 0xFF)) + QByteArray(1, char(cce >> 8)) + tokens + found->extra;
        }
        book_.setFormula(sheet_, u.row, u.col, f);
        sheet_.formulas[sheet_.touch(u.row, u.col).index].result = result;
    }
}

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
    // Takes the nearest offset behind this sheet's own, whatever the order of the list. With parts
    // at 1000, 5000 and 3000, the first one ends at 3000; the last part in the stream runs to its
    // end.
    for (const auto &other : src.sheets)
        if (other.offset > offset)
            limit = std::min(limit, other.offset);
    Cursor cur(src.stream, offset, limit);
    Record r;
    if (!cur.next(&r) || r.id != rec::BOF)
        return fail(error, QStringLiteral("the sheet's part of the file is missing"));
    const int biff = src.biff;
    auto block = [&](const QString &why) {
        if (sheet.keepProblem.isEmpty())
            sheet.keepProblem = why;
    };

    // Sheets that are no worksheets read as empty and are kept whole.
    const unsigned bofType = r.u16(2);
    // Either the sheet's BOF or its entry in the sheet list can make it a chart, macro sheet or
    // module. An unknown BOF type is refused only if the list does not settle the kind.
    SheetKind kind = SheetKind::Worksheet;
    if (bofType == rec::kBofChart || entry.type == 2)
        kind = SheetKind::Chart;
    else if (bofType == rec::kBofMacro || entry.type == 1)
        kind = SheetKind::Macro;
    else if (bofType == rec::kBofModule || entry.type == 6)
        kind = SheetKind::Module;
    else if (bofType != rec::kBofWorksheet)
        return fail(error, QStringLiteral("the sheet's part of the file is of no known kind"));
    // Empties the sheet down to name, visibility and kind, then stores its raw bytes from BOF to
    // EOF, or the reason why they cannot be kept. False is returned solely when the bytes exceed
    // the book's budget; in the other cases the book still opens, with this sheet empty.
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
            if (r.id == rec::LABELSST)
                block(QStringLiteral("a chart or dialog sheet holds texts that cannot be kept"));
        return true;
    };
    if (kind != SheetKind::Worksheet)
        return keepWhole(kind);

    SheetReader rd(book, src, sheet);
    SheetReader::Step step = SheetReader::Step::More;
    // Ends at the sheet's EOF, at a dialog mark, when the budget is spent, or when the records run
    // out. In the last case step is still More, which is how a sheet cut short is told apart
    // below.
    while (step == SheetReader::Step::More && !rd.overBudget() && cur.next(&r))
        step = rd.read(r);
    // Cells and settings read before the WSBOOL record are dropped here, and the part is taken
    // again from its start as raw bytes.
    if (step == SheetReader::Step::Dialog)
        return keepWhole(SheetKind::Dialog);
    if (rd.overBudget()) {
        // Half a sheet is not handed out when the budget is spent: all but the name is cleared,
        // which also frees its cells.
        Sheet none;
        none.name = sheet.name;
        sheet = none;
        return fail(error, QStringLiteral("the workbook is too large to read"));
    }
    if (step != SheetReader::Step::End)
        block(QStringLiteral("a sheet of the workbook is cut short"));
    // Also done for a sheet cut short, so that shared formulas whose records were reached are
    // still set.
    rd.finish();
    return true; // cut short: what was read stays
}

} // namespace xls
