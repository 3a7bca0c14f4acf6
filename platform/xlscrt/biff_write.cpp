// Writes the model as a BIFF8 workbook stream.
#include "platform/xlscrt/biff.h"
#include "platform/xlscrt/record_write.h"

#include <cstring>
#include <string>

namespace xls {

namespace {

// Serialises a workbook into one growing byte buffer: the globals records first, then one
// substream per sheet. writeBiff8 drives it and fills Context on the way: writeFormats settles the
// number format ids before the cell formats and any carried records are written, because both look
// ids up there. Shared strings are numbered before the sheets, whose text cells hold only indexes.
// Records kept from a read file are copied as bytes, then remapCarried rewrites the font, cell
// format and number format indexes inside them. Each sheet's offset is patched into its BOUNDSHEET
// once its position is known.
struct Context {
    Workbook &book;
    // Null when there is no such file; remapFont and remapXf then return indexes unchanged.
    const BookSource *source = nullptr; // the file the book was read from
    QHash<QString, int> customFormats; // text -> id
    // Runs parallel to book.formats(); writeFormats sizes and fills it, and the XF loop in
    // writeBiff8 reads it.
    std::vector<int> formatIds;        // per model format: number format id
};

// A font index of the file read as it is written now.
unsigned remapFont(const Context &ctx, unsigned fileIndex)
{
    if (!ctx.source)
        return fileIndex;
    // BIFF font numbering leaves out 4, so file index 5 is the fifth FONT record, at position 4 of
    // fontMap. Indexes 0 to 3 match their positions. An index past the map falls back to font 0.
    const unsigned fi = fileIndex >= 4 ? fileIndex - 1 : fileIndex;
    return fi < ctx.source->fontMap.size() ? fileFontIndex(ctx.source->fontMap[fi]) : 0;
}

// A cell format index of the file read as it is written now.
unsigned remapXf(const Context &ctx, unsigned fileXf)
{
    if (!ctx.source)
        return fileXf;
    // The map gives a model format number, and cell formats start after the style formats, so
    // kFirstCellXf is added. An index past the map becomes the default cell format.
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
    // Ids from 164 up are the file's own formats, so one without a FORMAT record has no text to
    // find and reads as General.
    return id < 164 ? builtinNumberFormat(int(id)) : QStringLiteral("General");
}

// The casts to uint8_t matter where char is signed: a byte such as 0xFF would otherwise widen to
// -1 and set the high bits of the result. The caller must make sure that at + 1 is inside the
// string.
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
void remapCarried(BiffOut &o, size_t start, const Context &ctx, std::vector<unsigned> *namedFormats)
{
    std::string &b = o.buf;
    // Call this once for each copied run, with start at its first record header. The rewritten
    // indexes look like unread ones, so a second pass over the same bytes would map them again.
    size_t at = start;
    unsigned textLeft = 0, runsLeft = 0;
    while (at + 4 <= b.size()) {
        // A record is a 2-byte id, a 2-byte length and then the data, so d points at the data. One
        // whose length runs past the buffer ends the walk and stays as it is.
        const unsigned id = le16At(b, at), len = le16At(b, at + 2);
        const size_t d = at + 4;
        if (d + len > b.size())
            break;
        if (id == rec::TXO && len >= 16) { // text of an object: its runs follow
            // TXO holds the character count at data offset 10 and the byte size of the runs at 12.
            // The CONTINUE records that follow bring the text first and the runs after it, and
            // these two counters tell which of them a CONTINUE belongs to.
            textLeft = le16At(b, d + 10);
            runsLeft = le16At(b, d + 12);
            if (!namedFormats)
                setLe16At(b, d + 14, remapFont(ctx, le16At(b, d + 14)));
        } else if (id == rec::CONTINUE && (textLeft > 0 || runsLeft > 0)) {
            if (textLeft > 0) {
                // Each text part opens with a flag byte whose low bit means two bytes per
                // character. With 10 characters left, a part of 11 bytes and flag 0 holds (11 - 1)
                // / 1 = 10 and finishes the text; with flag 1 it holds 5 and leaves 5 for the next
                // CONTINUE.
                const unsigned chars = len > 0 ? (len - 1) / ((uint8_t(b[d]) & 1) ? 2 : 1) : 0;
                textLeft = chars >= textLeft ? 0 : textLeft - chars;
            } else {
                // A run takes 8 bytes with its font index at offset 2. A CONTINUE of 16 bytes
                // therefore has indexes at 2 and 10, and takes 16 off runsLeft.
                for (unsigned k = 0; k + 8 <= len; k += 8)
                    if (!namedFormats)
                        setLe16At(b, d + k + 2, remapFont(ctx, le16At(b, d + k + 2)));
                runsLeft = len >= runsLeft ? 0 : runsLeft - len;
            }
        } else {
            // Any other record ends the text object, so that a later CONTINUE of something else is
            // not taken for text or runs.
            textLeft = runsLeft = 0;
            if (namedFormats) {
                // only the formats are wanted
            } else if ((id == rec::BLANK || id == rec::NUMBER || id == rec::LABEL || id == rec::RK || id == rec::BOOLERR || id == rec::FORMULA) && len >= 6) {
                // These cell records start with row and column, two bytes each, which puts the
                // cell format at offset 4.
                setLe16At(b, d + 4, remapXf(ctx, le16At(b, d + 4))); // a chart's cached values
            } else if (id == rec::MULRK && len >= 6) {
                // After row and first column come groups of a 2-byte format and a 4-byte value,
                // then a 2-byte last column. Two cells give 18 bytes: k is 4 and 10, and 16 + 6 >
                // 18 stops before the last column.
                for (unsigned k = 4; k + 6 <= len; k += 6)
                    setLe16At(b, d + k, remapXf(ctx, le16At(b, d + k)));
            } else if (id == rec::MULBLANK && len >= 6) {
                // The extra 2 in the test keeps the last column field from being taken for a
                // format. Three cells give 12 bytes: k is 4, 6 and 8, and 10 + 4 > 12 ends the
                // loop.
                for (unsigned k = 4; k + 2 + 2 <= len; k += 2)
                    setLe16At(b, d + k, remapXf(ctx, le16At(b, d + k)));
            }
            if (!namedFormats && id == rec::CHARTFONTX && len >= 2) // chart text font
                setLe16At(b, d, remapFont(ctx, le16At(b, d)));
            else if (!namedFormats && (id == rec::CHARTFBI || id == rec::CHARTFBI2) && len >= 10) // chart font basis
                setLe16At(b, d + 8, remapFont(ctx, le16At(b, d + 8)));
            else if (id == rec::CHARTIFMT && len >= 2) { // chart number format
                if (namedFormats) {
                    namedFormats->push_back(le16At(b, d));
                } else {
                    // The id goes through its text, since the same custom format may have another
                    // id in this stream. writeFormats has already added the texts it found by
                    // scanning; one that is missing from customFormats becomes format 0.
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

void appendCarried(BiffOut &o, const QByteArray &records, const Context &ctx)
{
    if (records.isEmpty())
        return;
    const size_t start = o.buf.size();
    o.bytes(records);
    // Starts at the copied records, so records written earlier, which already use the new
    // numbering, are left alone.
    remapCarried(o, start, ctx, nullptr);
}
// The text result of a formula in FORMULA: a number, or a marker of the kind.
void writeFormulaResult(BiffOut &o, const Value &v)
{
    switch (v.type) {
    case CellType::Text:
        // Marker 0 announces text that writeFormula puts in a STRING record after the formula;
        // marker 3 means empty text, for which no STRING follows. The two tests for empty text
        // must agree.
        o.u8(v.text.isEmpty() ? 3 : 0);
        o.u8(0);
        o.u32(0);
        // 0xFFFF in the last two bytes tells a reader that the eight bytes are a marker and not a
        // double.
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

// The record of one cell, by its kind; nothing for an empty cell without format.
void writeCell(BiffOut &o, const Sheet &sheet, int r, int c, const Cell &cell, const std::vector<int32_t> &sstIndex)
{
    const unsigned xf = fileXf(cell.format);
    switch (cell.type) {
    case CellType::Empty: if (cell.format != 0) writeBlank(o, r, c, xf); break;
    case CellType::Number: writeNumber(o, r, c, xf, cell.number); break;
    // The cell's index points into the book's string table, while the record needs the position in
    // the SST. The counting pass in writeBiff8 must have seen this cell, or the entry would still
    // be -1.
    case CellType::Text: writeLabelSst(o, r, c, xf, static_cast<uint32_t>(sstIndex[cell.index])); break;
    case CellType::Bool: writeBoolErr(o, r, c, xf, cell.flag, false); break;
    case CellType::Error: writeBoolErr(o, r, c, xf, cell.flag, true); break;
    case CellType::Formula: writeFormula(o, r, c, xf, sheet.formulas[cell.index]); break;
    }
}

// The columns c1..c2 a row's cells use; c1 < 0 when none.
void usedColumns(const std::vector<Cell> &row, int *c1, int *c2)
{
    *c1 = *c2 = -1;
    // An empty cell with a format counts as used, matching writeCell, which writes a BLANK for it.
    // The range must cover it, since ROW and DIMENSIONS take their bounds from here.
    for (size_t c = 0; c < row.size(); ++c)
        if (row[c].type != CellType::Empty || row[c].format != 0) {
            if (*c1 < 0)
                *c1 = static_cast<int>(c);
            *c2 = static_cast<int>(c);
        }
}

UsedRange usedRange(const Sheet &sheet)
{
    UsedRange u;
    for (const auto &[r, row] : sheet.rows) {
        int c1, c2;
        usedColumns(row, &c1, &c2);
        if (c1 < 0)
            continue;
        // A negative firstRow means that no used row has been met yet, and writeDimensions reads
        // it the same way. First and last row come from the order of iteration, so the rows have
        // to arrive in ascending order.
        if (u.firstRow < 0)
            u.firstRow = r;
        u.lastRow = r;
        u.firstCol = std::min(u.firstCol, c1);
        u.lastCol = std::max(u.lastCol, c2);
    }
    return u;
}

// Rows in blocks of 32: the ROW records of the block, then its cells.
void writeRowBlocks(BiffOut &o, const Sheet &sheet, const std::vector<int32_t> &sstIndex)
{
    auto cellsIt = sheet.rows.begin();
    auto infoIt = sheet.rowInfo.begin();
    // Gives the lowest row still waiting in either map, or kMaxRows when both are used up. Cells
    // and row settings are merged this way, so a row that has only settings still gets its ROW
    // record.
    auto nextRow = [&] {
        return std::min(cellsIt != sheet.rows.end() ? cellsIt->first : kMaxRows,
                        infoIt != sheet.rowInfo.end() ? infoIt->first : kMaxRows);
    };
    while (cellsIt != sheet.rows.end() || infoIt != sheet.rowInfo.end()) {
        const int next = nextRow();
        if (next >= kMaxRows)
            break;
        // Blocks lie on multiples of 32: next = 40 gives (40 / 32 + 1) * 32 = 64, so the block
        // ends before row 64. With kMaxRows a multiple of 32, its use as the end value never falls
        // inside a block.
        const int blockEnd = (next / 32 + 1) * 32;
        // Remembers where the block's cells begin, because the loop below moves cellsIt on while
        // writing ROW records and the cells are written in a second pass.
        const auto blockCells = cellsIt;
        for (int r = nextRow(); r < blockEnd; r = nextRow()) {
            const RowInfo *info = nullptr;
            if (infoIt != sheet.rowInfo.end() && infoIt->first == r)
                info = &(infoIt++)->second;
            int c1 = -1, c2 = -1;
            if (cellsIt != sheet.rows.end() && cellsIt->first == r)
                usedColumns((cellsIt++)->second, &c1, &c2);
            // A row without used cells or settings gets no ROW record; its cells are then all
            // empty and unformatted, and writeCell writes nothing for them either.
            if (c1 >= 0 || info)
                writeRow(o, r, c1, c2, info);
        }
        for (auto it = blockCells; it != cellsIt; ++it) {
            const auto &row = it->second;
            for (size_t c = 0; c < row.size(); ++c)
                writeCell(o, sheet, it->first, static_cast<int>(c), row[c], sstIndex);
        }
    }
}

void writeSheet(BiffOut &o, Context &ctx, Sheet &sheet, bool first, const std::vector<int32_t> &sstIndex)
{
    writeBof(o, rec::kBofWorksheet);
    writeDefaultRowHeight(o);
    writeWsBool(o, sheet.options.value_or(0x04C1));

    const PageSetup &pg = sheet.page;
    if (pg.header)
        writeHeaderFooter(o, rec::HEADER, *pg.header);
    if (pg.footer)
        writeHeaderFooter(o, rec::FOOTER, *pg.footer);
    const std::pair<uint16_t, const std::optional<double> *> margins[] = {
        {rec::LEFTMARGIN, &pg.left}, {rec::RIGHTMARGIN, &pg.right}, {rec::TOPMARGIN, &pg.top}, {rec::BOTTOMMARGIN, &pg.bottom}};
    for (const auto &m : margins)
        if (m.second->has_value())
            writeMargin(o, m.first, **m.second);
    writeSetup(o, pg);
    // The order of calls in this function is the order of records in the stream, so the carried
    // groups have to stay at these places between the records written here.
    appendCarried(o, sheet.kept.beforeCells, ctx);

    writeDefColWidth(o, sheet.defaultColumnWidth);
    for (const auto &[col, info] : sheet.columns)
        if (col >= 0 && col < kMaxColumns)
            writeColInfo(o, col, info, sheet.defaultColumnWidth);
    writeDimensions(o, usedRange(sheet));
    writeRowBlocks(o, sheet, sstIndex);
    appendCarried(o, sheet.kept.drawing, ctx);

    // Only the first sheet is selected and shown; selecting several would
    // open the book with its sheets grouped, so that an entry went into all.
    if (sheet.kept.window.startsWith(QByteArray("\x3e\x02", 2))) {
        const size_t start = o.buf.size();
        appendCarried(o, sheet.kept.window, ctx);
        const unsigned grbit = le16At(o.buf, start + 4) & ~0x0600u;
        setLe16At(o.buf, start + 4, grbit | (first ? 0x0600 : 0));
    } else {
        writeWindow2(o, first);
    }
    appendCarried(o, sheet.kept.afterWindow, ctx);
    writeEof(o);
}

// FORMAT records for the book's number formats that are not built in, and
// for those that carried charts name; fills ctx.formatIds and customFormats.
void writeFormats(BiffOut &o, Context &ctx)
{
    Workbook &book = ctx.book;
    const auto &formats = book.formats();
    ctx.formatIds.resize(formats.size());
    // Custom ids begin at 164, above the built-in range, and are handed out in the order in which
    // new texts are met.
    int nextId = 164;
    auto add = [&](const QString &nf) {
        const int id = nextId++;
        ctx.customFormats.insert(nf, id);
        writeFormat(o, id, nf);
        return id;
    };
    for (size_t i = 0; i < formats.size(); ++i) {
        const QString &nf = formats[i].numberFormat;
        int id = builtinNumberFormatIndex(nf);
        // Equal texts share one FORMAT record. If two model formats use the same custom text, the
        // first gets 164 and the second finds 164 again; the next new text gets 165.
        if (id < 0)
            id = ctx.customFormats.contains(nf) ? ctx.customFormats.value(nf) : add(nf);
        ctx.formatIds[i] = id;
    }
    for (int i = 0; i < book.sheetCount(); ++i) {
        const Sheet *s = book.sheet(i);
        if (!s)
            continue;
        std::vector<unsigned> named;
        for (const QByteArray *records : {&s->substream, &s->kept.drawing}) {
            // The scan works on a copy and only collects file ids, so the carried bytes stay
            // unmapped until appendCarried copies them into the stream.
            BiffOut scan;
            scan.bytes(*records);
            remapCarried(scan, 0, ctx, &named);
        }
        for (unsigned fileId : named) {
            const QString nf = fileNumberFormat(ctx, fileId);
            if (builtinNumberFormatIndex(nf) < 0 && !ctx.customFormats.contains(nf))
                add(nf);
        }
    }
}

// The links and names carried from the file; the reference to this book's
// own sheets counts them.
void appendLinks(BiffOut &o, const Context &ctx)
{
    if (!ctx.source || ctx.source->links.isEmpty())
        return;
    const size_t start = o.buf.size();
    o.bytes(ctx.source->links);
    for (size_t at = start; at + 4 <= o.buf.size();) {
        const unsigned id = le16At(o.buf, at), len = le16At(o.buf, at + 2);
        // A SUPBOOK of 4 bytes with 0x0401 in its second word stands for the book itself, and its
        // first word is the sheet count. Counting from the record start, those words are at 4 and
        // 6 because of the header.
        if (id == rec::SUPBOOK && len == 4 && le16At(o.buf, at + 6) == 0x0401)
            setLe16At(o.buf, at + 4, static_cast<unsigned>(ctx.book.sheetCount()));
        at += 4 + len;
    }
}

// A sheet that is no worksheet is written as it was read; one that could
// not be kept whole comes back as an empty worksheet.
bool keptWhole(const Sheet *s) { return s && s->kind != SheetKind::Worksheet && !s->substream.isEmpty(); }

// The sheet kind BOUNDSHEET gives.
uint8_t boundSheetType(const Sheet *s)
{
    // writeBiff8 uses the same test to choose between copying the substream and writing a
    // worksheet, so the type given here agrees with the body that follows.
    if (!keptWhole(s))
        return 0;
    switch (s->kind) {
    case SheetKind::Chart: return 2;
    case SheetKind::Macro: return 1;
    case SheetKind::Module: return 6;
    default: return 0;
    }
}

} // namespace

void writeBof(BiffOut &o, uint16_t kind)
{
    o.begin(rec::BOF);
    o.u16(rec::kBiff8);
    o.u16(kind);
    o.u16(0x0DBB); // build
    o.u16(0x07CC); // year
    o.u32(0x000080C9);
    o.u32(0x00000206);
    o.end();
}

void writeEof(BiffOut &o)
{
    o.begin(rec::EOF_);
    o.end();
}

void writeCodePage(BiffOut &o)
{
    o.begin(rec::CODEPAGE);
    o.u16(1200);
    o.end();
}

void writeWindow1(BiffOut &o)
{
    o.begin(rec::WINDOW1);
    o.u16(0x0168);
    o.u16(0x001E);
    o.u16(0x3A5C);
    o.u16(0x2328);
    o.u16(0x0038);
    o.u16(0); // first sheet shown
    o.u16(0); // first sheet tab
    o.u16(1); // sheets selected
    o.u16(600);
    o.end();
}

void writeDate1904(BiffOut &o, bool date1904)
{
    o.begin(rec::DATE1904);
    o.u16(date1904 ? 1 : 0);
    o.end();
}

void writeFont(BiffOut &o, const Font &f)
{
    o.begin(rec::FONT);
    o.u16(f.height);
    // Bold is given twice in the record, as a bit here and as the weight 700 below, and the two
    // must agree.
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

void writeFormat(BiffOut &o, int id, const QString &format)
{
    o.begin(rec::FORMAT);
    o.u16(static_cast<unsigned>(id));
    o.xlString(format.left(255), true);
    o.end();
}

void writeXf(BiffOut &o, const Format &f, uint16_t numberFormat, bool style)
{
    o.begin(rec::XF);
    o.u16(fileFontIndex(f.font));
    // The id comes from the argument, since f holds its number format as text.
    o.u16(numberFormat);
    if (style)
        o.u16(0xFFF5); // locked, a style, no parent
    else
        o.u16((f.locked ? 1 : 0) | (f.hidden ? 2 : 0)); // parent: the Normal style
    o.u8(static_cast<unsigned>(f.horizontal) | (f.wrap ? 0x08 : 0) | (static_cast<unsigned>(f.vertical) << 4));
    o.u8(f.rotation);
    o.u8((f.indent & 0x0F) | (f.shrink ? 0x10 : 0));
    o.u8(style ? 0 : 0xFC);
    // Four line styles share one word, four bits each. Left 1, right 2, top 0 and bottom 1 give
    // 0x1021.
    o.u16((f.left.style & 0xF) | ((f.right.style & 0xF) << 4) | ((f.top.style & 0xF) << 8) | ((f.bottom.style & 0xF) << 12));
    o.u16((f.left.colour & 0x7F) | ((f.right.colour & 0x7F) << 7));
    // Two 7-bit colours take bits 0 to 13 and the fill pattern the top six bits. The cast to
    // uint32_t is needed because a pattern of 32 or more shifted by 26 does not fit a signed int.
    o.u32((f.top.colour & 0x7Fu) | ((f.bottom.colour & 0x7Fu) << 7) | (uint32_t(f.pattern & 0x3F) << 26));
    o.u16((f.patternColour & 0x7F) | ((f.backColour & 0x7F) << 7));
    o.end();
}

void writeStyle(BiffOut &o)
{
    o.begin(rec::STYLE);
    o.u16(0x8000); // built in, cell format 0
    o.u8(0);       // Normal
    o.u8(0xFF);
    o.end();
}

qsizetype writeBoundSheet(BiffOut &o, uint8_t visibility, uint8_t type, const QString &name)
{
    o.begin(rec::BOUNDSHEET);
    // The offset is not known until the sheet is written, so a zero holds its place and its
    // position goes back to the caller for patch32. A position stays right when the buffer is
    // reallocated, unlike a pointer.
    const qsizetype offsetAt = o.pos();
    o.u32(0);
    o.u8(visibility & 3);
    o.u8(type);
    o.xlString(name.left(kMaxSheetNameLength), false);
    o.end();
    return offsetAt;
}

void writeSst(BiffOut &o, const Workbook &book, const std::vector<uint32_t> &order, uint32_t total)
{
    const uint32_t unique = static_cast<uint32_t>(order.size());
    // At least 8 strings go into a bucket, and more when needed to keep the table to 128 buckets.
    // 2000 strings give (2000 + 127) / 128 = 16 per bucket, so 125 buckets.
    const uint32_t perBucket = std::max<uint32_t>(8, (unique + 127) / 128);
    struct Bucket {
        uint32_t streamPos;
        uint16_t recordPos;
    };
    std::vector<Bucket> buckets;

    o.begin(rec::SST);
    qsizetype recStart = o.pos(); // first data byte of the record in progress
    o.u32(total);
    o.u32(unique);
    auto room = [&] { return kMaxRecordData - (o.pos() - recStart); };
    auto next = [&] {
        o.end();
        o.begin(rec::CONTINUE);
        recStart = o.pos();
    };
    for (uint32_t k = 0; k < unique; ++k) {
        const QString &s = book.string(order[k]);
        const bool c = BiffOut::compressible(s);
        const int width = c ? 1 : 2;
        // The 3 bytes of count and flag must stay together with the first character, so a new
        // CONTINUE is begun when they do not fit.
        if (room() < 3 + width)
            next();
        // Must come after the possible move to a new record and before the string's header, so
        // that both positions point at the header. The 4 added counts the record header, as
        // recStart is the first data byte.
        if (k % perBucket == 0)
            buckets.push_back({static_cast<uint32_t>(o.pos()), static_cast<uint16_t>(o.pos() - recStart + 4)});
        o.u16(static_cast<unsigned>(s.size()));
        o.u8(c ? 0 : 1);
        qsizetype done = 0;
        while (done < s.size()) {
            // With two-byte characters an odd byte of room stays unused, so no character is split
            // between records. When n is 0, the new record repeats the flag byte and the loop
            // measures the room again.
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

    o.begin(rec::EXTSST);
    o.u16(perBucket);
    for (const auto &b : buckets) {
        o.u32(b.streamPos);
        o.u16(b.recordPos);
        o.u16(0);
    }
    o.end();
}

void writeDefaultRowHeight(BiffOut &o)
{
    o.begin(rec::DEFAULTROWHEIGHT);
    o.u16(0);
    o.u16(0x00FF);
    o.end();
}

void writeWsBool(BiffOut &o, uint16_t options)
{
    o.begin(rec::WSBOOL);
    // Bit 4 is cleared whatever was read, and the other bits pass through.
    o.u16(options & ~0x0010u);
    o.end();
}

void writeHeaderFooter(BiffOut &o, uint16_t id, const QString &text)
{
    o.begin(id);
    // Empty text gives a record without data, while a sheet with no header or footer value gets no
    // record at all from writeSheet.
    if (!text.isEmpty())
        o.xlString(text.left(255), true);
    o.end();
}

void writeMargin(BiffOut &o, uint16_t id, double inches)
{
    o.begin(id);
    o.f64(inches);
    o.end();
}

void writeSetup(BiffOut &o, const PageSetup &pg)
{
    o.begin(rec::SETUP);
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
}

void writeDefColWidth(BiffOut &o, uint16_t characters)
{
    o.begin(rec::DEFCOLWIDTH);
    o.u16(characters);
    o.end();
}

void writeColInfo(BiffOut &o, int col, const ColumnInfo &info, uint16_t defaultWidth)
{
    o.begin(rec::COLINFO);
    o.u16(static_cast<unsigned>(col));
    o.u16(static_cast<unsigned>(col));
    // Widths are in 1/256 of a character. Without one of its own, a column gets the default plus
    // 183: a default of 8 gives 8 * 256 + 183 = 2231, and the 0x02 bit stays clear.
    o.u16(info.width.value_or(static_cast<uint16_t>(defaultWidth * 256 + 183)));
    o.u16(fileXf(info.format));
    o.u16((info.hidden ? 1 : 0) | (info.width ? 0x02 : 0) | ((info.outlineLevel & 0x07u) << 8)
          | (info.collapsed ? 0x1000 : 0));
    o.u16(0);
    o.end();
}

void writeDimensions(BiffOut &o, const UsedRange &u)
{
    const bool none = u.firstRow < 0;
    o.begin(rec::DIMENSIONS);
    o.u32(none ? 0 : static_cast<uint32_t>(u.firstRow));
    // The ends are exclusive: rows 2 to 9 are written as 2 and 10. An empty sheet has zeros
    // throughout.
    o.u32(none ? 0 : static_cast<uint32_t>(u.lastRow + 1));
    o.u16(none ? 0 : static_cast<unsigned>(u.firstCol));
    o.u16(none ? 0 : static_cast<unsigned>(u.lastCol + 1));
    o.u16(0);
    o.end();
}

void writeRow(BiffOut &o, int row, int c1, int c2, const RowInfo *info)
{
    const bool custom = info && info->height.has_value();
    // A row hidden by a height of 0 keeps the standard height for when it
    // is shown again; a spreadsheet program refuses heights under 2 twips.
    uint16_t height = custom ? static_cast<uint16_t>(*info->height & 0x7FFF) : 0x00FF;
    // Runs after the mask, so a stored 0 becomes 0x00FF and a stored 1 becomes 2. The custom bit
    // below still follows whether a height was given.
    if (height == 0)
        height = 0x00FF;
    else if (height < 2)
        height = 2;
    char *d = o.fixed(rec::ROW, 16);
    BiffOut::put16(d, static_cast<unsigned>(row));
    BiffOut::put16(d + 2, c1 < 0 ? 0 : static_cast<unsigned>(c1));
    BiffOut::put16(d + 4, c1 < 0 ? 0 : static_cast<unsigned>(c2 + 1));
    BiffOut::put16(d + 6, height); // bytes 8-11 unused
    BiffOut::put16(d + 12, 0x0100 | (custom ? 0x40 : 0) | (info && info->hidden ? 0x20 : 0)
                               | (info ? (info->outlineLevel & 0x07u) | (info->collapsed ? 0x10 : 0) : 0));
    BiffOut::put16(d + 14, kFirstCellXf);
}

void writeWindow2(BiffOut &o, bool selected)
{
    o.begin(rec::WINDOW2);
    o.u16(selected ? 0x06B6 : 0x00B6);
    o.u16(0);
    o.u16(0);
    o.u16(0x40);
    o.u16(0);
    o.u16(0);
    o.u16(0);
    o.u32(0);
    o.end();
}

void writeBlank(BiffOut &o, int row, int col, unsigned xf)
{
    o.cell(rec::BLANK, 6, row, col, xf);
}

void writeNumber(BiffOut &o, int row, int col, unsigned xf, double v)
{
    BiffOut::put64(o.cell(rec::NUMBER, 14, row, col, xf), v);
}

void writeLabelSst(BiffOut &o, int row, int col, unsigned xf, uint32_t sstIndex)
{
    BiffOut::put32(o.cell(rec::LABELSST, 10, row, col, xf), sstIndex);
}

void writeBoolErr(BiffOut &o, int row, int col, unsigned xf, uint8_t value, bool error)
{
    char *d = o.cell(rec::BOOLERR, 8, row, col, xf);
    d[0] = static_cast<char>(value);
    d[1] = error ? 1 : 0;
}

void writeFormula(BiffOut &o, int row, int col, unsigned xf, const FormulaCell &fc)
{
    const bool kept = fc.formula.kind == Formula::Kind::Kept;
    o.begin(rec::FORMULA);
    o.u16(static_cast<unsigned>(row));
    o.u16(static_cast<unsigned>(col));
    o.u16(xf);
    writeFormulaResult(o, fc.result);
    // A formula carried from the file is computed by the spreadsheet
    // program whenever the book is opened.
    o.u16(kept ? 0x0001 : 0);
    o.u32(0);
    if (kept) {
        // No count is written here, so the kept bytes must start with their own token count, which
        // the other branch writes itself.
        o.bytes(fc.formula.kept);
    } else {
        const QByteArray tokens = compileFormula(fc.formula);
        o.u16(static_cast<unsigned>(tokens.size()));
        o.bytes(tokens);
    }
    o.end();
    // STRING has to follow its FORMULA directly, since nothing in it names the cell.
    if (fc.result.type == CellType::Text && !fc.result.text.isEmpty())
        writeString(o, fc.result.text);
}

void writeString(BiffOut &o, const QString &text)
{
    o.begin(rec::STRING);
    // Limits the text so that two bytes per character plus the string header fit one record: the
    // characters take at most kMaxRecordData - 8 bytes.
    o.xlString(text.left(kMaxRecordData / 2 - 4), true);
    o.end();
}

std::string BiffIo::writeBiff8(Workbook &book)
{
    BiffOut o;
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

    writeBof(o, rec::kBofGlobals);
    writeCodePage(o);
    writeWindow1(o);
    writeDate1904(o, book.date1904());

    const auto &fonts = book.fonts();
    // The first font is written four times to fill indexes 0 to 3. Model font 1 is then the fifth
    // record, which BIFF numbers 5, as remapFont also reckons. The book must have at least one
    // font.
    for (int i = 0; i < 4; ++i)
        writeFont(o, fonts[0]);
    for (size_t i = 1; i < fonts.size(); ++i)
        writeFont(o, fonts[i]);
    writeFormats(o, ctx);

    // Style formats 0-14, the default cell format 15, then one per model format.
    const auto &formats = book.formats();
    Format normal = formats[0];
    normal.numberFormat = QStringLiteral("General");
    // These 15 style records put the first cell format at index 15. Their number must stay in step
    // with kFirstCellXf, from which cell format indexes are counted.
    for (int i = 0; i < 15; ++i)
        writeXf(o, normal, 0, true);
    for (size_t i = 0; i < formats.size(); ++i)
        writeXf(o, formats[i], static_cast<uint16_t>(ctx.formatIds[i]), false);
    writeStyle(o);
    if (ctx.source)
        o.bytes(ctx.source->palette);

    std::vector<qsizetype> sheetOffsetAt;
    for (int i = 0; i < book.sheetCount(); ++i) {
        const Sheet *s = book.sheet(i);
        sheetOffsetAt.push_back(writeBoundSheet(o, s ? s->visibility : 0, boundSheetType(s), book.sheetName(i)));
    }
    appendLinks(o, ctx);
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
                    // total counts text cells and order holds the distinct strings. Cells with A,
                    // B, A give total 3, two entries in order, and indexes 0, 1, 0.
                    ++total;
                    if (sstIndex[c.index] < 0) {
                        sstIndex[c.index] = static_cast<int32_t>(order.size());
                        order.push_back(c.index);
                    }
                }
    }
    writeSst(o, book, order, total);
    writeEof(o);

    for (int i = 0; i < book.sheetCount(); ++i) {
        // Taken before anything of the sheet is written, so the offset points at its first record.
        // Sheets go in the same order as their BOUNDSHEET records, which keeps sheetOffsetAt[i]
        // matched to sheet i.
        o.patch32(sheetOffsetAt[size_t(i)], static_cast<uint32_t>(o.pos()));
        Sheet *s = book.sheet(i);
        if (keptWhole(s)) {
            appendCarried(o, s->substream, ctx);
            continue;
        }
        // Stands in for a null sheet or one of another kind without its records, so the BOUNDSHEET
        // already written still has a substream to point to.
        Sheet empty;
        writeSheet(o, ctx, s && s->kind == SheetKind::Worksheet ? *s : empty, i == 0, sstIndex);
    }
    // The buffer is a member of a local object, so a plain return would copy it.
    return std::move(o.buf);
}

} // namespace xls
