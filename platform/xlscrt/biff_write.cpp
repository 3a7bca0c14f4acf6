// Writes the model as a BIFF8 workbook stream.
#include "platform/xlscrt/biff.h"

#include <cstring>
#include <string>

namespace xls {

namespace {

constexpr int kMaxRecordData = 8224;
constexpr uint16_t kFirstCellXf = 15;

class Out {
public:
    std::string buf;

    qsizetype pos() const { return static_cast<qsizetype>(buf.size()); }
    void u8(unsigned v) { buf.push_back(static_cast<char>(v & 0xFF)); }
    void u16(unsigned v)
    {
        const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
        buf.append(b, 2);
    }
    void u32(uint32_t v)
    {
        const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
        buf.append(b, 4);
    }
    void f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        u32(static_cast<uint32_t>(bits));
        u32(static_cast<uint32_t>(bits >> 32));
    }
    void bytes(const QByteArray &b) { buf.append(b.constData(), static_cast<size_t>(b.size())); }

    // Starts a record; end() fills in its length.
    void begin(uint16_t id)
    {
        u16(id);
        start_ = pos();
        u16(0);
    }
    void end()
    {
        const qsizetype len = pos() - start_ - 2;
        buf[size_t(start_)] = static_cast<char>(len & 0xFF);
        buf[size_t(start_) + 1] = static_cast<char>((len >> 8) & 0xFF);
    }
    void patch32(qsizetype at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            buf[size_t(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }

    static bool compressible(const QString &s)
    {
        for (QChar c : s)
            if (c.unicode() > 0xFF)
                return false;
        return true;
    }
    void chars(const QString &s, qsizetype from, qsizetype n, bool compressed)
    {
        const QChar *d = s.constData() + from;
        if (compressed) {
            for (qsizetype i = 0; i < n; ++i)
                buf.push_back(static_cast<char>(d[i].unicode()));
        } else {
            for (qsizetype i = 0; i < n; ++i)
                u16(d[i].unicode());
        }
    }
    // A string with a 16-bit (or 8-bit) length and the option byte.
    void xlString(const QString &s, bool longLength)
    {
        const bool c = compressible(s);
        if (longLength)
            u16(static_cast<unsigned>(s.size()));
        else
            u8(static_cast<unsigned>(s.size()));
        u8(c ? 0 : 1);
        chars(s, 0, s.size(), c);
    }

private:
    qsizetype start_ = 0;
};

struct Context {
    Workbook &book;
    const BookSource *source = nullptr; // the file the book was read from
    QHash<QString, int> customFormats; // text -> id
    std::vector<int> formatIds;        // per model format: number format id
};

uint16_t fileFontIndex(uint16_t modelIndex)
{
    return modelIndex == 0 ? 0 : static_cast<uint16_t>(modelIndex + 4);
}

// A font index of the file read as it is written now.
unsigned remapFont(const Context &ctx, unsigned fileIndex)
{
    if (!ctx.source)
        return fileIndex;
    const unsigned fi = fileIndex >= 4 ? fileIndex - 1 : fileIndex;
    return fi < ctx.source->fontMap.size() ? fileFontIndex(ctx.source->fontMap[fi]) : 0;
}

// A cell format index of the file read as it is written now.
unsigned remapXf(const Context &ctx, unsigned fileXf)
{
    if (!ctx.source)
        return fileXf;
    return kFirstCellXf + (fileXf < ctx.source->xfToFormat.size() ? ctx.source->xfToFormat[fileXf] : 0);
}

// The text of a number format id of the file read.
QString fileNumberFormat(const Context &ctx, unsigned id)
{
    if (ctx.source) {
        auto it = ctx.source->numberFormats.find(id);
        if (it != ctx.source->numberFormats.end())
            return it->second;
    }
    return id < 164 ? builtinNumberFormat(int(id)) : QStringLiteral("General");
}

unsigned le16At(const std::string &b, size_t at) { return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8); }
void setLe16At(std::string &b, size_t at, unsigned v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Walks records carried from the file (o.buf from start on) and puts the
// font and number format indexes they hold into this file's numbering:
// texts of objects and comments, and the fonts and formats of charts.
// With namedFormats given, changes nothing and only collects the number
// formats that charts name.
void remapCarried(Out &o, size_t start, const Context &ctx, std::vector<unsigned> *namedFormats)
{
    std::string &b = o.buf;
    size_t at = start;
    unsigned textLeft = 0, runsLeft = 0;
    while (at + 4 <= b.size()) {
        const unsigned id = le16At(b, at), len = le16At(b, at + 2);
        const size_t d = at + 4;
        if (d + len > b.size())
            break;
        if (id == 0x01B6 && len >= 16) { // text of an object: its runs follow
            textLeft = le16At(b, d + 10);
            runsLeft = le16At(b, d + 12);
            if (!namedFormats)
                setLe16At(b, d + 14, remapFont(ctx, le16At(b, d + 14)));
        } else if (id == 0x003C && (textLeft > 0 || runsLeft > 0)) {
            if (textLeft > 0) {
                const unsigned chars = len > 0 ? (len - 1) / ((uint8_t(b[d]) & 1) ? 2 : 1) : 0;
                textLeft = chars >= textLeft ? 0 : textLeft - chars;
            } else {
                for (unsigned k = 0; k + 8 <= len; k += 8)
                    if (!namedFormats)
                        setLe16At(b, d + k + 2, remapFont(ctx, le16At(b, d + k + 2)));
                runsLeft = len >= runsLeft ? 0 : runsLeft - len;
            }
        } else {
            textLeft = runsLeft = 0;
            if (namedFormats) {
                // only the formats are wanted
            } else if ((id == 0x0201 || id == 0x0203 || id == 0x0204 || id == 0x027E || id == 0x0205 || id == 0x0006) && len >= 6) {
                setLe16At(b, d + 4, remapXf(ctx, le16At(b, d + 4))); // a chart's cached values
            } else if (id == 0x00BD && len >= 6) {
                for (unsigned k = 4; k + 6 <= len; k += 6)
                    setLe16At(b, d + k, remapXf(ctx, le16At(b, d + k)));
            } else if (id == 0x00BE && len >= 6) {
                for (unsigned k = 4; k + 2 + 2 <= len; k += 2)
                    setLe16At(b, d + k, remapXf(ctx, le16At(b, d + k)));
            }
            if (!namedFormats && id == 0x1026 && len >= 2) // chart text font
                setLe16At(b, d, remapFont(ctx, le16At(b, d)));
            else if (!namedFormats && (id == 0x1060 || id == 0x1068) && len >= 10) // chart font basis
                setLe16At(b, d + 8, remapFont(ctx, le16At(b, d + 8)));
            else if (id == 0x104E && len >= 2) { // chart number format
                if (namedFormats) {
                    namedFormats->push_back(le16At(b, d));
                } else {
                    const QString text = fileNumberFormat(ctx, le16At(b, d));
                    int newId = builtinNumberFormatIndex(text);
                    if (newId < 0)
                        newId = ctx.customFormats.value(text, 0);
                    setLe16At(b, d, unsigned(newId));
                }
            }
        }
        at = d + len;
    }
}

void appendCarried(Out &o, const QByteArray &records, const Context &ctx)
{
    if (records.isEmpty())
        return;
    const size_t start = o.buf.size();
    o.bytes(records);
    remapCarried(o, start, ctx, nullptr);
}

void writeFont(Out &o, const Font &f)
{
    o.begin(0x0031);
    o.u16(f.height);
    o.u16((f.bold ? 0x01 : 0) | (f.italic ? 0x02 : 0) | (f.strike ? 0x08 : 0));
    o.u16(f.colour);
    o.u16(f.bold ? 700 : 400);
    o.u16(0);
    o.u8(f.underline);
    o.u8(f.family);
    o.u8(f.charset);
    o.u8(0);
    o.xlString(f.name.left(255), false);
    o.end();
}

void writeXf(Out &o, const Format &f, uint16_t numberFormat, bool style)
{
    o.begin(0x00E0);
    o.u16(fileFontIndex(f.font));
    o.u16(numberFormat);
    if (style)
        o.u16(0xFFF5); // locked, a style, no parent
    else
        o.u16((f.locked ? 1 : 0) | (f.hidden ? 2 : 0)); // parent: the Normal style
    o.u8(static_cast<unsigned>(f.horizontal) | (f.wrap ? 0x08 : 0) | (static_cast<unsigned>(f.vertical) << 4));
    o.u8(f.rotation);
    o.u8((f.indent & 0x0F) | (f.shrink ? 0x10 : 0));
    o.u8(style ? 0 : 0xFC);
    o.u16((f.left.style & 0xF) | ((f.right.style & 0xF) << 4) | ((f.top.style & 0xF) << 8) | ((f.bottom.style & 0xF) << 12));
    o.u16((f.left.colour & 0x7F) | ((f.right.colour & 0x7F) << 7));
    o.u32((f.top.colour & 0x7Fu) | ((f.bottom.colour & 0x7Fu) << 7) | (uint32_t(f.pattern & 0x3F) << 26));
    o.u16((f.patternColour & 0x7F) | ((f.backColour & 0x7F) << 7));
    o.end();
}

void writeSst(Out &o, Workbook &book, const std::vector<uint32_t> &order, uint32_t total)
{
    const uint32_t unique = static_cast<uint32_t>(order.size());
    const uint32_t perBucket = std::max<uint32_t>(8, (unique + 127) / 128);
    struct Bucket {
        uint32_t streamPos;
        uint16_t recordPos;
    };
    std::vector<Bucket> buckets;

    o.begin(0x00FC);
    qsizetype recStart = o.pos(); // first data byte of the record in progress
    o.u32(total);
    o.u32(unique);
    auto room = [&] { return kMaxRecordData - (o.pos() - recStart); };
    auto next = [&] {
        o.end();
        o.begin(0x003C);
        recStart = o.pos();
    };
    for (uint32_t k = 0; k < unique; ++k) {
        const QString &s = book.string(order[k]);
        const bool c = Out::compressible(s);
        const int width = c ? 1 : 2;
        if (room() < 3 + width)
            next();
        if (k % perBucket == 0)
            buckets.push_back({static_cast<uint32_t>(o.pos()), static_cast<uint16_t>(o.pos() - recStart + 4)});
        o.u16(static_cast<unsigned>(s.size()));
        o.u8(c ? 0 : 1);
        qsizetype done = 0;
        while (done < s.size()) {
            qsizetype n = std::min<qsizetype>(s.size() - done, room() / width);
            if (n == 0) {
                next();
                o.u8(c ? 0 : 1); // the string goes on in the next record
                continue;
            }
            o.chars(s, done, n, c);
            done += n;
        }
    }
    o.end();

    o.begin(0x00FF);
    o.u16(perBucket);
    for (const auto &b : buckets) {
        o.u32(b.streamPos);
        o.u16(b.recordPos);
        o.u16(0);
    }
    o.end();
}

void writeFormulaResult(Out &o, const Value &v)
{
    switch (v.type) {
    case CellType::Text:
        o.u8(v.text.isEmpty() ? 3 : 0);
        o.u8(0);
        o.u32(0);
        o.u16(0xFFFF);
        break;
    case CellType::Bool:
    case CellType::Error:
        o.u8(v.type == CellType::Bool ? 1 : 2);
        o.u8(0);
        o.u8(v.type == CellType::Bool ? (v.number != 0 ? 1 : 0) : v.error);
        o.u8(0);
        o.u16(0);
        o.u16(0xFFFF);
        break;
    case CellType::Number:
        o.f64(v.number);
        break;
    default:
        o.f64(0);
        break;
    }
}

void writeSheet(Out &o, Context &ctx, Sheet &sheet, bool first, const std::vector<int32_t> &sstIndex)
{
    o.begin(0x0809);
    o.u16(0x0600);
    o.u16(0x0010);
    o.u16(0x0DBB);
    o.u16(0x07CC);
    o.u32(0x000080C9);
    o.u32(0x00000206);
    o.end();

    o.begin(0x0225); // default row height
    o.u16(0);
    o.u16(0x00FF);
    o.end();
    o.begin(0x0081); // sheet options
    o.u16(sheet.options.value_or(0x04C1) & ~0x0010u);
    o.end();

    const PageSetup &pg = sheet.page;
    const std::pair<uint16_t, const std::optional<QString> *> texts[] = {{0x0014, &pg.header}, {0x0015, &pg.footer}};
    for (const auto &t : texts)
        if (t.second->has_value()) {
            o.begin(t.first);
            if (!(*t.second)->isEmpty())
                o.xlString((*t.second)->left(255), true);
            o.end();
        }
    const std::pair<uint16_t, const std::optional<double> *> margins[] = {
        {0x0026, &pg.left}, {0x0027, &pg.right}, {0x0028, &pg.top}, {0x0029, &pg.bottom}};
    for (const auto &m : margins)
        if (m.second->has_value()) {
            o.begin(m.first);
            o.f64(**m.second);
            o.end();
        }
    o.begin(0x00A1);
    o.u16(pg.paper);
    o.u16(pg.scale);
    o.u16(1);   // first page number
    o.u16(pg.fitWidth);
    o.u16(pg.fitHeight);
    o.u16(pg.portrait ? 0x02 : 0x00);
    o.u16(600); // resolution
    o.u16(600);
    o.f64(pg.headerMargin);
    o.f64(pg.footerMargin);
    o.u16(1);   // copies
    o.end();
    appendCarried(o, sheet.kept.beforeCells, ctx);

    o.begin(0x0055);
    o.u16(sheet.defaultColumnWidth);
    o.end();
    for (const auto &[col, info] : sheet.columns) {
        if (col < 0 || col >= kMaxColumns)
            continue;
        o.begin(0x007D);
        o.u16(static_cast<unsigned>(col));
        o.u16(static_cast<unsigned>(col));
        o.u16(info.width.value_or(static_cast<uint16_t>(sheet.defaultColumnWidth * 256 + 183)));
        o.u16(kFirstCellXf + info.format);
        o.u16((info.hidden ? 1 : 0) | (info.width ? 0x02 : 0) | ((info.outlineLevel & 0x07u) << 8)
              | (info.collapsed ? 0x1000 : 0));
        o.u16(0);
        o.end();
    }

    int firstRow = -1, lastRow = -1, firstCol = kMaxColumns, lastCol = -1;
    for (const auto &[r, row] : sheet.rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (row[c].type == CellType::Empty && row[c].format == 0)
                continue;
            if (firstRow < 0)
                firstRow = r;
            lastRow = r;
            firstCol = std::min(firstCol, static_cast<int>(c));
            lastCol = std::max(lastCol, static_cast<int>(c));
        }
    }
    o.begin(0x0200);
    o.u32(firstRow < 0 ? 0 : static_cast<uint32_t>(firstRow));
    o.u32(firstRow < 0 ? 0 : static_cast<uint32_t>(lastRow + 1));
    o.u16(firstRow < 0 ? 0 : static_cast<unsigned>(firstCol));
    o.u16(firstRow < 0 ? 0 : static_cast<unsigned>(lastCol + 1));
    o.u16(0);
    o.end();

    // Rows in blocks of 32: the row records of the block, then its cells.
    auto cellsIt = sheet.rows.begin();
    auto infoIt = sheet.rowInfo.begin();
    while (cellsIt != sheet.rows.end() || infoIt != sheet.rowInfo.end()) {
        const int next = std::min(cellsIt != sheet.rows.end() ? cellsIt->first : kMaxRows,
                                  infoIt != sheet.rowInfo.end() ? infoIt->first : kMaxRows);
        if (next >= kMaxRows)
            break;
        const int blockEnd = (next / 32 + 1) * 32;
        const auto blockCells = cellsIt;
        while (true) {
            const int r = std::min(cellsIt != sheet.rows.end() ? cellsIt->first : kMaxRows,
                                   infoIt != sheet.rowInfo.end() ? infoIt->first : kMaxRows);
            if (r >= blockEnd)
                break;
            const RowInfo *info = nullptr;
            if (infoIt != sheet.rowInfo.end() && infoIt->first == r)
                info = &(infoIt++)->second;
            int c1 = -1, c2 = -1;
            if (cellsIt != sheet.rows.end() && cellsIt->first == r) {
                const auto &row = (cellsIt++)->second;
                for (size_t c = 0; c < row.size(); ++c)
                    if (row[c].type != CellType::Empty || row[c].format != 0) {
                        if (c1 < 0)
                            c1 = static_cast<int>(c);
                        c2 = static_cast<int>(c);
                    }
            }
            if (c1 < 0 && !info)
                continue;
            o.begin(0x0208);
            o.u16(static_cast<unsigned>(r));
            o.u16(c1 < 0 ? 0 : static_cast<unsigned>(c1));
            o.u16(c1 < 0 ? 0 : static_cast<unsigned>(c2 + 1));
            const bool custom = info && info->height.has_value();
            // A row hidden by a height of 0 keeps the standard height for
            // when it is shown again; a spreadsheet program refuses heights
            // under 2 twips.
            uint16_t height = custom ? static_cast<uint16_t>(*info->height & 0x7FFF) : 0x00FF;
            if (height == 0)
                height = 0x00FF;
            else if (height < 2)
                height = 2;
            o.u16(height);
            o.u16(0);
            o.u16(0);
            o.u16(0x0100 | (custom ? 0x40 : 0) | (info && info->hidden ? 0x20 : 0)
                  | (info ? (info->outlineLevel & 0x07u) | (info->collapsed ? 0x10 : 0) : 0));
            o.u16(kFirstCellXf);
            o.end();
        }
        for (auto it = blockCells; it != cellsIt; ++it) {
            const int r = it->first;
            const auto &row = it->second;
            for (size_t c = 0; c < row.size(); ++c) {
                const Cell &cell = row[c];
                const unsigned xf = kFirstCellXf + cell.format;
                switch (cell.type) {
                case CellType::Empty:
                    if (cell.format == 0)
                        break;
                    o.begin(0x0201);
                    o.u16(static_cast<unsigned>(r));
                    o.u16(static_cast<unsigned>(c));
                    o.u16(xf);
                    o.end();
                    break;
                case CellType::Number:
                    o.begin(0x0203);
                    o.u16(static_cast<unsigned>(r));
                    o.u16(static_cast<unsigned>(c));
                    o.u16(xf);
                    o.f64(cell.number);
                    o.end();
                    break;
                case CellType::Text:
                    o.begin(0x00FD);
                    o.u16(static_cast<unsigned>(r));
                    o.u16(static_cast<unsigned>(c));
                    o.u16(xf);
                    o.u32(static_cast<uint32_t>(sstIndex[cell.index]));
                    o.end();
                    break;
                case CellType::Bool:
                case CellType::Error:
                    o.begin(0x0205);
                    o.u16(static_cast<unsigned>(r));
                    o.u16(static_cast<unsigned>(c));
                    o.u16(xf);
                    o.u8(cell.flag);
                    o.u8(cell.type == CellType::Error ? 1 : 0);
                    o.end();
                    break;
                case CellType::Formula: {
                    const FormulaCell &fc = sheet.formulas[cell.index];
                    const bool kept = fc.formula.kind == Formula::Kind::Kept;
                    o.begin(0x0006);
                    o.u16(static_cast<unsigned>(r));
                    o.u16(static_cast<unsigned>(c));
                    o.u16(xf);
                    writeFormulaResult(o, fc.result);
                    // A formula carried from the file is computed by the
                    // spreadsheet program whenever the book is opened.
                    o.u16(kept ? 0x0001 : 0);
                    o.u32(0);
                    if (kept) {
                        o.bytes(fc.formula.kept);
                    } else {
                        const QByteArray tokens = compileFormula(fc.formula);
                        o.u16(static_cast<unsigned>(tokens.size()));
                        o.bytes(tokens);
                    }
                    o.end();
                    if (fc.result.type == CellType::Text && !fc.result.text.isEmpty()) {
                        o.begin(0x0207);
                        o.xlString(fc.result.text.left(kMaxRecordData / 2 - 4), true);
                        o.end();
                    }
                    break;
                }
                }
            }
        }
    }
    appendCarried(o, sheet.kept.drawing, ctx);

    // Only the first sheet is selected and shown; selecting several would
    // open the book with its sheets grouped, so that an entry went into all.
    if (sheet.kept.window.startsWith(QByteArray("\x3e\x02", 2))) {
        const size_t start = o.buf.size();
        appendCarried(o, sheet.kept.window, ctx);
        const unsigned grbit = le16At(o.buf, start + 4) & ~0x0600u;
        setLe16At(o.buf, start + 4, grbit | (first ? 0x0600 : 0));
    } else {
        o.begin(0x023E);
        o.u16(first ? 0x06B6 : 0x00B6);
        o.u16(0);
        o.u16(0);
        o.u16(0x40);
        o.u16(0);
        o.u16(0);
        o.u16(0);
        o.u32(0);
        o.end();
    }
    appendCarried(o, sheet.kept.afterWindow, ctx);

    o.begin(0x000A);
    o.end();
}

} // namespace

std::string BiffIo::writeBiff8(Workbook &book)
{
    Out o;
    // Room for the whole stream up front: about 16 bytes a cell record plus
    // the strings, so that the buffer is not moved while it grows.
    size_t estimate = 64 * 1024;
    for (int i = 0; i < book.sheetCount(); ++i)
        if (const Sheet *s = book.sheet(i))
            for (const auto &row : s->rows)
                estimate += 20 + row.second.size() * 16;
    for (uint32_t k = 0; k < book.stringCount(); ++k)
        estimate += 3 + static_cast<size_t>(book.string(k).size()) * 2;
    o.buf.reserve(estimate);
    Context ctx{book, book.source_.get(), {}, {}};

    o.begin(0x0809);
    o.u16(0x0600);
    o.u16(0x0005);
    o.u16(0x0DBB);
    o.u16(0x07CC);
    o.u32(0x000080C9);
    o.u32(0x00000206);
    o.end();

    o.begin(0x0042);
    o.u16(1200);
    o.end();

    o.begin(0x003D);
    o.u16(0x0168);
    o.u16(0x001E);
    o.u16(0x3A5C);
    o.u16(0x2328);
    o.u16(0x0038);
    o.u16(0);
    o.u16(0);
    o.u16(1);
    o.u16(600);
    o.end();

    o.begin(0x0022);
    o.u16(book.date1904() ? 1 : 0);
    o.end();

    const auto &fonts = book.fonts();
    for (int i = 0; i < 4; ++i)
        writeFont(o, fonts[0]);
    for (size_t i = 1; i < fonts.size(); ++i)
        writeFont(o, fonts[i]);

    const auto &formats = book.formats();
    ctx.formatIds.resize(formats.size());
    int nextId = 164;
    for (size_t i = 0; i < formats.size(); ++i) {
        const QString &nf = formats[i].numberFormat;
        int id = builtinNumberFormatIndex(nf);
        if (id < 0) {
            auto it = ctx.customFormats.constFind(nf);
            if (it != ctx.customFormats.constEnd()) {
                id = it.value();
            } else {
                id = nextId++;
                ctx.customFormats.insert(nf, id);
                o.begin(0x041E);
                o.u16(static_cast<unsigned>(id));
                o.xlString(nf.left(255), true);
                o.end();
            }
        }
        ctx.formatIds[i] = id;
    }
    // Number formats that carried charts name.
    for (int i = 0; i < book.sheetCount(); ++i) {
        const Sheet *s = book.sheet(i);
        if (!s)
            continue;
        std::vector<unsigned> named;
        for (const QByteArray *records : {&s->substream, &s->kept.drawing}) {
            Out scan;
            scan.bytes(*records);
            remapCarried(scan, 0, ctx, &named);
        }
        for (unsigned fileId : named) {
            const QString nf = fileNumberFormat(ctx, fileId);
            if (builtinNumberFormatIndex(nf) >= 0 || ctx.customFormats.contains(nf))
                continue;
            const int id = nextId++;
            ctx.customFormats.insert(nf, id);
            o.begin(0x041E);
            o.u16(static_cast<unsigned>(id));
            o.xlString(nf.left(255), true);
            o.end();
        }
    }

    // Style formats 0-14, the default cell format 15, then one per model format.
    Format normal = formats[0];
    normal.numberFormat = QStringLiteral("General");
    for (int i = 0; i < 15; ++i)
        writeXf(o, normal, 0, true);
    for (size_t i = 0; i < formats.size(); ++i)
        writeXf(o, formats[i], static_cast<uint16_t>(ctx.formatIds[i]), false);

    o.begin(0x0293); // the Normal style
    o.u16(0x8000);
    o.u8(0);
    o.u8(0xFF);
    o.end();
    if (ctx.source)
        o.bytes(ctx.source->palette);

    // A sheet that is no worksheet is written as it was read; one that could
    // not be kept whole comes back as an empty worksheet.
    auto keptWhole = [&](const Sheet *s) { return s && s->kind != SheetKind::Worksheet && !s->substream.isEmpty(); };
    std::vector<qsizetype> sheetOffsetAt;
    for (int i = 0; i < book.sheetCount(); ++i) {
        const Sheet *s = book.sheet(i);
        unsigned type = 0;
        if (keptWhole(s))
            type = s->kind == SheetKind::Chart ? 2 : s->kind == SheetKind::Macro ? 1 : s->kind == SheetKind::Module ? 6 : 0;
        o.begin(0x0085);
        sheetOffsetAt.push_back(o.pos());
        o.u32(0);
        o.u8(s ? s->visibility & 3 : 0);
        o.u8(type);
        o.xlString(book.sheetName(i).left(kMaxSheetNameLength), false);
        o.end();
    }
    if (ctx.source && !ctx.source->links.isEmpty()) {
        // The reference to this book's own sheets counts them.
        const size_t start = o.buf.size();
        o.bytes(ctx.source->links);
        for (size_t at = start; at + 4 <= o.buf.size();) {
            const unsigned id = le16At(o.buf, at), len = le16At(o.buf, at + 2);
            if (id == 0x01AE && len == 4 && le16At(o.buf, at + 6) == 0x0401)
                setLe16At(o.buf, at + 4, static_cast<unsigned>(book.sheetCount()));
            at += 4 + len;
        }
    }
    if (ctx.source)
        o.bytes(ctx.source->drawingGroup);

    // Shared strings: those that cells use, in the order met.
    std::vector<int32_t> sstIndex(book.stringCount(), -1);
    std::vector<uint32_t> order;
    uint32_t total = 0;
    for (int i = 0; i < book.sheetCount(); ++i) {
        Sheet *s = book.sheet(i);
        if (!s)
            continue;
        for (const auto &row : s->rows)
            for (const Cell &c : row.second)
                if (c.type == CellType::Text) {
                    ++total;
                    if (sstIndex[c.index] < 0) {
                        sstIndex[c.index] = static_cast<int32_t>(order.size());
                        order.push_back(c.index);
                    }
                }
    }
    writeSst(o, book, order, total);

    o.begin(0x000A);
    o.end();

    for (int i = 0; i < book.sheetCount(); ++i) {
        o.patch32(sheetOffsetAt[size_t(i)], static_cast<uint32_t>(o.pos()));
        Sheet *s = book.sheet(i);
        if (keptWhole(s)) {
            appendCarried(o, s->substream, ctx);
            continue;
        }
        Sheet empty;
        writeSheet(o, ctx, s && s->kind == SheetKind::Worksheet ? *s : empty, i == 0, sstIndex);
    }
    return std::move(o.buf);
}

} // namespace xls
