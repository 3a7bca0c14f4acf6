/*
 * Holds a spreadsheet book in memory: it opens an .xls stream, hands out cells and sheets,
 * recalculates formulas and writes the book back as BIFF8. Loading reads only the globals and
 * makes one slot per sheet; a sheet's own records are parsed on the first sheet() call for it,
 * from the stream kept in source_. Cells refer by index to tables beside them, texts in the book
 * and formulas in their sheet, so entries must keep their positions. Setters leave formula results
 * stale until recalculate() runs, which the writing methods do after loading all sheets and before
 * encoding.
 */
#include "platform/xlscrt/workbook.h"

#include "platform/xlscrt/biff.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <charconv>
#include <cmath>

namespace xls {

bool Font::operator==(const Font &o) const
{
    return name == o.name && height == o.height && bold == o.bold && italic == o.italic && strike == o.strike
        && underline == o.underline && colour == o.colour && family == o.family && charset == o.charset;
}

// Compares the font by its index, not its contents: formats that name two slots holding equal
// fonts are different formats.
bool Format::operator==(const Format &o) const
{
    return font == o.font && numberFormat == o.numberFormat && horizontal == o.horizontal && vertical == o.vertical
        && wrap == o.wrap && shrink == o.shrink && locked == o.locked && hidden == o.hidden && indent == o.indent
        && rotation == o.rotation && top == o.top && bottom == o.bottom && left == o.left && right == o.right
        && pattern == o.pattern && patternColour == o.patternColour && backColour == o.backColour;
}

namespace {

// Builds the lookup key for internFont(). It has to cover each field that operator== compares: a
// field left out would make two different fonts share one index, and the second would silently
// take the look of the first.
QByteArray fontKey(const Font &f)
{
    QByteArray k = f.name.toUtf8();
    // Ends the name, so that its last characters cannot run into the fixed bytes that follow.
    // Two-byte fields go in low byte first; a height of 200 becomes 200, 0 and one of 300 becomes
    // 44, 1.
    k.append('\0');
    const uint8_t v[] = {uint8_t(f.height), uint8_t(f.height >> 8), uint8_t(f.bold), uint8_t(f.italic), uint8_t(f.strike),
                         f.underline, uint8_t(f.colour), uint8_t(f.colour >> 8), f.family, f.charset};
    k.append(reinterpret_cast<const char *>(v), sizeof v);
    return k;
}

// The counterpart of fontKey() for internFormat(), with the same duty to follow operator==. The
// number format comes first because it is the one part of varying length.
QByteArray formatKey(const Format &f)
{
    QByteArray k = f.numberFormat.toUtf8();
    k.append('\0');
    const uint8_t v[] = {uint8_t(f.font), uint8_t(f.font >> 8), uint8_t(f.horizontal), uint8_t(f.vertical), uint8_t(f.wrap),
                         uint8_t(f.shrink), uint8_t(f.locked), uint8_t(f.hidden), f.indent, f.rotation,
                         f.top.style, f.top.colour, f.bottom.style, f.bottom.colour, f.left.style, f.left.colour,
                         f.right.style, f.right.colour, f.pattern, f.patternColour, f.backColour};
    k.append(reinterpret_cast<const char *>(v), sizeof v);
    return k;
}

} // namespace

// Remembers where a row's cells are, both as the current row and in a table indexed by row number,
// so that later calls skip the map search. The pointers stay good while rows are added, as map
// nodes do not move, and while a row's vector grows, as the vector object itself stays put. Code
// that erases a row must also clear its entries here.
void Sheet::cacheRow(int row, std::vector<Cell> *cells) const
{
    rowCache_.row = row;
    rowCache_.cells = cells;
    auto &byNumber = rowCache_.byNumber;
    // Doubles the table, up to kMaxRows, so that filling rows in order does not resize it for each
    // one. With 100 slots, row 100 grows it to 200, while row 500 grows it to 501.
    if (static_cast<size_t>(row) >= byNumber.size())
        byNumber.resize(std::max<size_t>(static_cast<size_t>(row) + 1,
                                         std::min<size_t>(byNumber.size() * 2, static_cast<size_t>(kMaxRows))),
                        nullptr);
    byNumber[static_cast<size_t>(row)] = cells;
}

// Looks without creating: null for a negative position, a row never touched or a column past the
// row's last stored cell. A result may still be an empty cell, since touch() fills the gap before
// the column it is asked for.
const Cell *Sheet::cell(int row, int col) const
{
    if (col < 0 || row < 0)
        return nullptr;
    if (row != rowCache_.row) {
        if (static_cast<size_t>(row) < rowCache_.byNumber.size() && rowCache_.byNumber[static_cast<size_t>(row)]) {
            rowCache_.row = row;
            rowCache_.cells = rowCache_.byNumber[static_cast<size_t>(row)];
        } else {
            const auto it = rows.find(row);
            if (it == rows.end())
                return nullptr;
            // The cache is shared with touch(), which needs to write through it, hence the cast;
            // this method itself only reads the cells.
            cacheRow(row, const_cast<std::vector<Cell> *>(&it->second));
        }
    }
    const auto &r = *rowCache_.cells;
    if (static_cast<size_t>(col) >= r.size())
        return nullptr;
    return &r[static_cast<size_t>(col)];
}

// Gives the cell for writing and creates its row and the cells up to it where needed. Row and
// column must not be negative. The reference lasts only until the same row grows again: touching a
// further column may move the row's cells.
Cell &Sheet::touch(int row, int col)
{
    if (row != rowCache_.row) {
        if (static_cast<size_t>(row) < rowCache_.byNumber.size() && rowCache_.byNumber[static_cast<size_t>(row)]) {
            rowCache_.row = row;
            rowCache_.cells = rowCache_.byNumber[static_cast<size_t>(row)];
        } else if (rows.empty() || rows.rbegin()->first < row) {
            // Rows mostly come in order: a new last row goes in without a search.
            cacheRow(row, &rows.emplace_hint(rows.end(), row, std::vector<Cell>())->second);
        } else {
            cacheRow(row, &rows[row]);
        }
    }
    auto &r = *rowCache_.cells;
    if (static_cast<size_t>(col) >= r.size()) {
        // Starts a row with room for 16 cells, so that filling it from the left does not
        // reallocate at each step. Touching column 2 first gives 3 cells and space for 13 more.
        if (r.capacity() <= static_cast<size_t>(col))
            r.reserve(std::max<size_t>(static_cast<size_t>(col) + 1, 16));
        r.resize(static_cast<size_t>(col) + 1);
    }
    return r[static_cast<size_t>(col)];
}

QString numberText(double v)
{
    // As a cell shows a number in general format: 15 significant digits,
    // without trailing zeros.
    if (v == 0)
        return QStringLiteral("0");
    // Whole numbers below 1e15 have at most 15 digits and fit a qint64, so they print exactly and
    // without an exponent. 1e15 itself goes on to the general form and gives "1e+15".
    if (std::fabs(v) < 1e15 && v == std::trunc(v))
        return QString::number(static_cast<qint64>(v));
    char buf[64];
    // Rounding to 15 digits hides binary noise: 0.1 + 0.2 is stored as 0.30000000000000004 and
    // comes out as "0.3".
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    if (res.ec != std::errc())
        return QString::number(v, 'g', 15);
    return QString::fromLatin1(buf, res.ptr - buf);
}

// ---------------------------------------------------------------------------

Workbook::Workbook()
{
    // Slot 0 of both tables exists from the start, so index 0 is valid in an empty book and can
    // serve as the fallback when a table is full.
    fonts_.push_back(Font());
    fontIndex_.insert(fontKey(fonts_[0]), 0);
    formats_.push_back(Format());
    formatIndex_.insert(formatKey(formats_[0]), 0);
}

Workbook::~Workbook() = default;

// Gives equal fonts one index. Fonts already stored are still found once the table is full; only
// new ones fall back.
uint16_t Workbook::internFont(const Font &f)
{
    const QByteArray k = fontKey(f);
    auto it = fontIndex_.constFind(k);
    if (it != fontIndex_.constEnd())
        return it.value();
    if (fonts_.size() >= 0x7FF0)
        return 0; // the file format's limit: fall back to the default font
    fonts_.push_back(f);
    const auto idx = static_cast<uint16_t>(fonts_.size() - 1);
    fontIndex_.insert(k, idx);
    return idx;
}

uint16_t Workbook::internFormat(const Format &f)
{
    const QByteArray k = formatKey(f);
    auto it = formatIndex_.constFind(k);
    if (it != formatIndex_.constEnd())
        return it.value();
    // The limit leaves room for the 15 style formats written first: the highest index here, 3999,
    // becomes 4014 in the file.
    if (formats_.size() >= 4000)
        return 0; // the file format holds at most 4,050 cell formats
    formats_.push_back(f);
    const auto idx = static_cast<uint16_t>(formats_.size() - 1);
    formatIndex_.insert(k, idx);
    return idx;
}

void Workbook::setDefaultFont(const Font &f)
{
    // The old default keeps its own slot only through the cells using index 0,
    // which follow the new default, as the book's default font should.
    fontIndex_.remove(fontKey(fonts_[0]));
    // Replaced in place, because formats hold font indexes and must not be renumbered.
    fonts_[0] = f;
    // Takes the key over if another slot had it. With fonts A, B, C and B as the new default, B
    // now leads to 0, while slot 1 still holds B for the formats that use it. If D becomes the
    // default later, the loop below gives B its slot 1 back.
    fontIndex_.insert(fontKey(f), 0);
    // Rebuild so that no other slot shadows index 0 for the same font.
    for (size_t i = 1; i < fonts_.size(); ++i)
        if (!fontIndex_.contains(fontKey(fonts_[i])))
            fontIndex_.insert(fontKey(fonts_[i]), static_cast<uint16_t>(i));
}

// Stores each distinct text once. Text cells keep the index, and value() reads the string by it,
// so strings must not be removed or reordered.
uint32_t Workbook::internString(const QString &s)
{
    auto it = stringIndex_.constFind(s);
    if (it != stringIndex_.constEnd())
        return it.value();
    strings_.push_back(s);
    const auto idx = static_cast<uint32_t>(strings_.size() - 1);
    stringIndex_.insert(s, idx);
    return idx;
}

QString Workbook::sheetName(int index) const
{
    if (index < 0 || index >= sheetCount())
        return QString();
    return sheets_[static_cast<size_t>(index)].name;
}

// Loads the sheet on first use; null for a bad index or a sheet that cannot be read. The book owns
// the sheet, and the pointer survives addSheet(), since the slots may move but the sheet they
// point to does not.
Sheet *Workbook::sheet(int index)
{
    if (index < 0 || index >= sheetCount())
        return nullptr;
    SheetSlot &slot = sheets_[static_cast<size_t>(index)];
    if (!slot.sheet && !slot.failed) {
        auto s = std::make_unique<Sheet>();
        s->name = slot.name;
        if (source_ && BiffIo::loadSheet(*this, *source_, static_cast<uint32_t>(index), *s, &slot.error)) {
            slot.sheet = std::move(s);
        } else {
            // Remembered, so that later calls return null at once instead of parsing the same part
            // again.
            slot.failed = true;
            if (slot.error.isEmpty())
                slot.error = QStringLiteral("the sheet cannot be read");
        }
    }
    return slot.sheet.get();
}

QString Workbook::sheetError(int index) const
{
    if (index < 0 || index >= sheetCount())
        return QStringLiteral("no such sheet");
    return sheets_[static_cast<size_t>(index)].error;
}

// Gives the first reason why the book cannot be written back whole, or an empty string. Problems
// of the whole book come before those of a sheet. It loads sheets as it goes, so a first call can
// be slow.
QString Workbook::keepProblem()
{
    if (source_ && !source_->keepProblem.isEmpty())
        return source_->keepProblem;
    for (int i = 0; i < sheetCount(); ++i) {
        const Sheet *s = sheet(i);
        if (!s)
            return sheetError(i);
        if (!s->keepProblem.isEmpty())
            return s->keepProblem;
    }
    return QString();
}

bool Workbook::loadAllSheets()
{
    bool ok = true;
    // The call stands before "&& ok" on purpose: the other way round, the first failure would stop
    // the remaining sheets from being loaded.
    for (int i = 0; i < sheetCount(); ++i)
        ok = sheet(i) != nullptr && ok;
    return ok;
}

// Tells whether the sheet at index may take the name; -1 stands for a sheet not yet added. The
// error pointer may be null.
bool Workbook::sheetNameUsable(int index, const QString &name, QString *error) const
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (name.isEmpty())
        return fail(QStringLiteral("sheet name is empty"));
    if (name.size() > kMaxSheetNameLength)
        return fail(QStringLiteral("sheet name longer than 31 characters"));
    static const QString forbidden = QStringLiteral(":\\/?*[]");
    for (QChar c : name)
        if (forbidden.contains(c) || c.unicode() < 0x20)
            return fail(QStringLiteral("sheet name holds a character that is not allowed"));
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return fail(QStringLiteral("sheet name begins or ends with an apostrophe"));
    // Case is ignored, so "Data" and "DATA" clash. The sheet's own slot is passed over, which lets
    // a rename change only the case of its name.
    for (int i = 0; i < sheetCount(); ++i)
        if (i != index && sheets_[static_cast<size_t>(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return fail(QStringLiteral("sheet name already used"));
    return true;
}

// Never refuses: an empty or unusable name is replaced without notice, so a caller that cares
// reads the name back by the index returned.
int Workbook::addSheet(const QString &name)
{
    QString n = name;
    if (n.isEmpty() || !sheetNameUsable(-1, n, nullptr)) {
        // Counts up from the new sheet's position until a name is free. With two sheets, one of
        // them called "Sheet3", the new one becomes "Sheet4".
        for (int k = sheetCount() + 1;; ++k) {
            n = QStringLiteral("Sheet%1").arg(k);
            if (sheetNameUsable(-1, n, nullptr))
                break;
        }
    }
    SheetSlot slot;
    slot.name = n;
    slot.sheet = std::make_unique<Sheet>();
    slot.sheet->name = n;
    sheets_.push_back(std::move(slot));
    return sheetCount() - 1;
}

bool Workbook::renameSheet(int index, const QString &name, QString *error)
{
    if (index < 0 || index >= sheetCount()) {
        if (error)
            *error = QStringLiteral("no such sheet");
        return false;
    }
    if (!sheetNameUsable(index, name, error))
        return false;
    // The name is held twice, in the slot and in the loaded sheet, and both must change together.
    // A sheet not loaded yet takes it from the slot when sheet() loads it.
    sheets_[static_cast<size_t>(index)].name = name;
    if (sheets_[static_cast<size_t>(index)].sheet)
        sheets_[static_cast<size_t>(index)].sheet->name = name;
    return true;
}

// ---------------------------------------------------------------------------

Value Workbook::value(const Sheet &sheet, int row, int col) const
{
    Value v;
    const Cell *c = sheet.cell(row, col);
    if (!c)
        return v;
    switch (c->type) {
    case CellType::Empty:
        break;
    case CellType::Number:
        v.type = CellType::Number;
        v.number = c->number;
        break;
    case CellType::Text:
        v.type = CellType::Text;
        v.text = strings_[c->index];
        break;
    case CellType::Bool:
        v.type = CellType::Bool;
        v.number = c->flag ? 1 : 0;
        break;
    case CellType::Error:
        v.type = CellType::Error;
        v.error = c->flag;
        break;
    case CellType::Formula:
        v = sheet.formulas[c->index].result;
        break;
    }
    return v;
}

void Workbook::setNumber(Sheet &sheet, int row, int col, double v)
{
    Cell &c = sheet.touch(row, col);
    c.type = CellType::Number;
    c.number = v;
}

void Workbook::setText(Sheet &sheet, int row, int col, const QString &text)
{
    Cell &c = sheet.touch(row, col);
    c.type = CellType::Text;
    c.index = internString(text);
}

// Sets the formula with an empty result, which stays empty until recalculate().
void Workbook::setFormula(Sheet &sheet, int row, int col, const Formula &f)
{
    Cell &c = sheet.touch(row, col);
    // Reuses the cell's entry instead of adding another. Entries are not removed when a cell turns
    // into something else, as that would shift the indexes of the other formula cells.
    if (c.type == CellType::Formula) {
        sheet.formulas[c.index].formula = f;
        sheet.formulas[c.index].result = Value();
        return;
    }
    c.type = CellType::Formula;
    c.index = static_cast<uint32_t>(sheet.formulas.size());
    sheet.formulas.push_back({f, Value()});
}

void Workbook::setValue(Sheet &sheet, int row, int col, const Value &v)
{
    switch (v.type) {
    case CellType::Number:
        setNumber(sheet, row, col, v.number);
        break;
    case CellType::Text:
        setText(sheet, row, col, v.text);
        break;
    case CellType::Bool:
    case CellType::Error: {
        Cell &c = sheet.touch(row, col);
        c.type = v.type;
        // One field serves both types: 0 or 1 for a boolean, the error code for an error. value()
        // tells them apart by the cell's type.
        c.flag = v.type == CellType::Bool ? (v.number != 0) : v.error;
        break;
    }
    case CellType::Empty:
    case CellType::Formula: {
        // Clearing a cell that does not exist must not create it, or the row would grow for
        // nothing.
        if (sheet.cell(row, col)) {
            Cell &c = sheet.touch(row, col);
            c.type = CellType::Empty;
        }
        break;
    }
    }
}

// ---------------------------------------------------------------------------

namespace {

// Computes the formulas of one sheet depth first: a formula that needs another has it evaluated on
// the spot, and each finished result is reused. state_ holds 0 for not started, 1 for in progress
// and 2 for done. It is sized once, so no formula may be added to the sheet during a run.
class Evaluator {
public:
    Evaluator(const Workbook &book, Sheet &sheet) : book_(book), sheet_(sheet), state_(sheet.formulas.size(), 0) {}

    void run()
    {
        for (size_t i = 0; i < sheet_.formulas.size(); ++i)
            evaluate(i, 0);
    }

private:
    static constexpr int kMaxDepth = 200;
    // Cells a recalculation may visit: a book of a great many sums over
    // great ranges keeps the results it had instead of running for hours.
    static constexpr long kBudget = 50'000'000;
    // Counts cells visited by sums, for one sheet, as each sheet gets its own evaluator. The limit
    // is tested before a formula starts, so a sum under way finishes even if it goes past it.
    long visits_ = 0;

    Value cellValue(int row, int col, int depth)
    {
        const Cell *c = sheet_.cell(row, col);
        if (c && c->type == CellType::Formula) {
            // One level deeper for each formula in the chain, which keeps a long chain such as
            // A1=A2, A2=A3 and so on from exhausting the stack.
            evaluate(c->index, depth + 1);
            return sheet_.formulas[c->index].result;
        }
        return book_.value(sheet_, row, col);
    }

    void evaluate(size_t i, int depth)
    {
        if (state_[i] == 2)
            return;
        if (state_[i] == 1 || depth > kMaxDepth) {
            // A circular or too deeply chained reference: the formula shows 0.
            Value zero;
            zero.type = CellType::Number;
            // Only a formula not yet started gets the zero. One in progress is left alone, as its
            // own evaluation further up the stack will store its result.
            if (state_[i] == 0)
                sheet_.formulas[i].result = zero;
            return;
        }
        if (visits_ > kBudget)
            return; // keeps its last result
        state_[i] = 1;
        const Formula f = sheet_.formulas[i].formula;
        Value out;
        switch (f.kind) {
        case Formula::Kind::Ref: {
            out = cellValue(f.areas[0].row1, f.areas[0].col1, depth);
            // A reference to an empty cell shows 0, not an empty cell.
            if (out.type == CellType::Empty) {
                out.type = CellType::Number;
                out.number = 0;
            }
            break;
        }
        case Formula::Kind::Sum: {
            double sum = 0;
            bool error = false;
            uint8_t code = 0;
            for (const auto &a : f.areas) {
                // Walks only the rows that exist, so a sum over a whole column costs no more than
                // its stored rows. Areas that overlap are added once for each area.
                const auto rowsEnd = sheet_.rows.upper_bound(a.row2);
                for (auto it = sheet_.rows.lower_bound(a.row1); it != rowsEnd && !error; ++it) {
                    const int r = it->first;
                    // Stops at the row's last stored cell. For columns 1 to 3 and a row of 2
                    // cells, the last column is min(3, 1) = 1 and one cell is visited; a row of 1
                    // cell gives none.
                    const int lastCol = std::min<int>(a.col2, static_cast<int>(it->second.size()) - 1);
                    visits_ += std::max(0, lastCol - a.col1 + 1);
                    for (int c = a.col1; c <= lastCol; ++c) {
                        const Value v = cellValue(r, c, depth);
                        // Texts, booleans and empty cells add nothing. The first error met ends
                        // the sum and becomes its result.
                        if (v.type == CellType::Number)
                            sum += v.number;
                        else if (v.type == CellType::Error) {
                            error = true;
                            code = v.error;
                            break;
                        }
                    }
                }
            }
            if (error) {
                out.type = CellType::Error;
                out.error = code;
            } else {
                out.type = CellType::Number;
                out.number = sum;
            }
            break;
        }
        case Formula::Kind::Mid: {
            const Value v = cellValue(f.areas[0].row1, f.areas[0].col1, depth);
            QString text;
            if (v.type == CellType::Error) {
                out = v;
                break;
            }
            // Other types are turned into the text a cell would show before the cut; an empty cell
            // leaves it empty.
            if (v.type == CellType::Number)
                text = numberText(v.number);
            else if (v.type == CellType::Bool)
                text = v.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            else if (v.type == CellType::Text)
                text = v.text;
            out.type = CellType::Text;
            // The formula counts characters from 1, QString from 0. For "Room 12B", start 6 and
            // count 100 this is mid(5, 100), which gives "12B"; a start past the end gives an
            // empty text.
            out.text = text.mid(f.midStart - 1, f.midCount);
            break;
        }
        case Formula::Kind::Kept:
            out = sheet_.formulas[i].result; // not computed here: as read
            break;
        }
        sheet_.formulas[i].result = out;
        state_[i] = 2;
    }

    const Workbook &book_;
    Sheet &sheet_;
    std::vector<uint8_t> state_;
};

} // namespace

// The sheets can go in any order, since formulas refer only to cells of their own sheet. A sheet
// that cannot be loaded is passed over.
void Workbook::recalculate()
{
    for (int i = 0; i < sheetCount(); ++i)
        if (Sheet *s = sheet(i))
            Evaluator(*this, *s).run();
}

// ---------------------------------------------------------------------------

namespace {

// A book read from a compound file that holds more than the workbook stream
// (macros, embedded objects, pivot caches) cannot be written back whole.
void noteOtherParts(const QStringList &parts, BookSource &src)
{
    // A problem found earlier, while reading the globals, is kept in preference to this one. The
    // list of parts is cut to 80 characters to keep the message short.
    if (!parts.isEmpty() && src.keepProblem.isEmpty())
        src.keepProblem = QStringLiteral("the workbook holds parts that cannot be kept (%1)").arg(parts.join(QStringLiteral(", ")).left(80));
}

} // namespace

std::unique_ptr<Workbook> Workbook::load(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (error)
            *error = QStringLiteral("file not found");
        return nullptr;
    }
    // Checked before anything is read, so that an oversized file is never taken into memory.
    if (info.size() > kMaxFileSize) {
        if (error)
            *error = QStringLiteral("file too large");
        return nullptr;
    }
    QByteArray stream;
    QStringList other;
    if (!readWorkbookStreamFromPath(path, &stream, error, &other))
        return nullptr;
    auto book = fromStream(stream, error);
    if (book)
        noteOtherParts(other, *book->source_);
    return book;
}

std::unique_ptr<Workbook> Workbook::fromFileBytes(const QByteArray &bytes, QString *error)
{
    QByteArray stream;
    QStringList other;
    if (!readWorkbookStream(bytes, &stream, error, &other))
        return nullptr;
    auto book = fromStream(stream, error);
    if (book)
        noteOtherParts(other, *book->source_);
    return book;
}

std::unique_ptr<Workbook> Workbook::fromStream(const QByteArray &stream, QString *error)
{
    auto book = std::make_unique<Workbook>();
    book->source_ = std::make_unique<BookSource>();
    // Kept for the life of the book, because sheet() reads the sheets from it later.
    book->source_->stream = stream;
    if (!BiffIo::loadGlobals(*book, *book->source_, error))
        return nullptr;
    // Slots follow the order of the file's sheet list, as sheet() passes a slot's index on to
    // loadSheet(). A damaged sheet therefore does not fail the opening; it shows up when that
    // sheet is first asked for.
    for (const auto &entry : book->source_->sheets) {
        SheetSlot slot;
        slot.name = entry.name;
        slot.offset = entry.offset;
        book->sheets_.push_back(std::move(slot));
    }
    return book;
}

// Gives the bare workbook stream, without a compound file around it and without the refusals of
// toFileBytes() and save().
QByteArray Workbook::toStream()
{
    loadAllSheets();
    recalculate();
    const std::string s = BiffIo::writeBiff8(*this);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Gives the complete file, or an empty array with the reason in error. It refuses rather than
// write a book that would lose something it was read with.
QByteArray Workbook::toFileBytes(QString *error)
{
    if (!loadAllSheets()) {
        if (error)
            *error = QStringLiteral("a sheet of the workbook cannot be read; not written");
        return QByteArray();
    }
    if (const QString problem = keepProblem(); !problem.isEmpty()) {
        if (error)
            *error = problem + QStringLiteral("; not written");
        return QByteArray();
    }
    // Must come before writing, because the file stores each formula's result beside its tokens.
    recalculate();
    std::string stream = BiffIo::writeBiff8(*this);
    QByteArray file;
    if (!writeCompoundFile(stream, &file, error))
        return QByteArray();
    return file;
}

// Makes the same checks as toFileBytes() before the path is used, so a refused save leaves a file
// already there as it was.
bool Workbook::save(const QString &path, QString *error)
{
    if (!loadAllSheets()) {
        if (error)
            *error = QStringLiteral("a sheet of the workbook cannot be read; not written");
        return false;
    }
    if (const QString problem = keepProblem(); !problem.isEmpty()) {
        if (error)
            *error = problem + QStringLiteral("; not written");
        return false;
    }
    recalculate();
    std::string stream = BiffIo::writeBiff8(*this);
    return saveCompoundFile(stream, path, error);
}

} // namespace xls
