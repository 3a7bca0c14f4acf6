/*
 * Gives a calling program spreadsheet access through plain functions that work on a current book
 * and its current sheet. Opening a book makes it current and yields a handle; cell and page calls
 * then find their sheet through that session, and closing writes a book opened for changing back
 * to its path. Attribute calls with the same reference pile up in one pending set, which is
 * applied whole to the range after each call. Choosing another book or sheet, or naming another
 * reference, starts an empty set. Sessions, pending set, caches and the last error share one
 * process-wide state without locking, so calls must not overlap.
 */
#include "platform/xlscrt/xlscrt.h"

#include "platform/win/codepage.h"
#include "platform/win/files.h"
#include "platform/xlscrt/biff.h"
#include "platform/xlscrt/workbook.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <map>
#include <memory>
#include <optional>

namespace xlscrt {

using namespace xls;

namespace {

// The attributes gathered for one reference. An attribute not set here leaves the cell's own value
// alone, which is why each is optional: "wrap off" and "wrap not mentioned" must stay apart.
struct Pending {
    std::optional<QString> numberFormat;
    std::optional<QString> fontName;
    std::optional<uint16_t> fontHeight;
    std::optional<uint16_t> fontColour;
    std::optional<int> fontStyle;
    std::optional<uint8_t> underline;
    std::optional<Border> top, bottom, left, right;
    std::optional<HAlign> horizontal;
    std::optional<VAlign> vertical;
    std::optional<bool> wrap, shrink;
};

// What a pending set holds, as plain numbers: the texts by their number
// in State::texts, every attribute -1 when not set.
struct PendingKey {
    // The order of the entries is fixed by pendingKey(). An array of one integer type has no
    // padding, so comparing and hashing its raw bytes is exact; a member of another size could
    // break both. A new attribute in Pending needs an entry here as well, or sets that differ only
    // in it would share a number.
    int32_t v[14];
    bool operator==(const PendingKey &o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
};

size_t qHash(const PendingKey &k, size_t seed = 0) noexcept
{
    return qHashBits(k.v, sizeof k.v, seed);
}

// What a book opened read-only was parsed from: the file as found on disk
// and the very bytes parsed (comparing them costs far less than parsing
// them again, or than a digest of them).
struct ReadSource {
    QString path; // resolved
    qint64 size = -1;
    // Read before the bytes are, and compared along with them: a file rewritten with the same
    // content still counts as changed and is parsed again.
    QDateTime modified;
    QByteArray bytes;
    bool operator==(const ReadSource &) const = default;
};

// One open book with its own current sheet, so switching between books returns to the sheet last
// chosen in each. The format numbers in memo are indexes into this book's formats, so the memo
// cannot be shared between books.
struct Session {
    std::unique_ptr<Workbook> book;
    // As the caller gave it, not resolved; XlsCloseBook resolves it when saving.
    QString path;
    bool readOnly = false;
    ReadSource source; // read-only books
    int sheet = 0;
    // Writers repeat the same attribute calls cell after cell: each distinct
    // pending set has a number (State::pendingIds), and (set, format before)
    // -> format after is remembered. Emptied when the default font changes.
    QHash<quint64, uint16_t> memo;
};

struct State {
    std::map<int32_t, Session> books;
    // 0 means no book is current. Handles start at 1, so 0 finds nothing in books.
    int32_t current = 0;
    int32_t nextHandle = 1;
    QString lastError;
    QString pendingRef;
    Pending pending;
    // The number of the pending set: every distinct set gets one, and
    // (set, attribute added) -> set is remembered, so that a call repeated
    // cell after cell finds its set without comparing the whole of it.
    uint32_t pendingId = 0;
    // Entries are never removed, here or in pendingSteps and texts: the numbers are built into the
    // keys of pendingSteps and of each session's memo, and reusing one would bring back the format
    // of a different set.
    QHash<PendingKey, uint32_t> pendingIds;
    QHash<quint64, uint32_t> pendingSteps;
    // Numbers of the number formats and font names the pending sets held.
    QHash<QString, int32_t> texts;
    // The last reference read, kept as a copy of its characters (a
    // reference is short): the calls on one cell repeat it, and a caller
    // may reuse its text for the next cell.
    std::array<char16_t, 24> lastRef{};
    // -1 when no reference is held; no text has that length.
    qsizetype lastRefSize = -1;
    CellRange lastRange;
    // The book last closed of those opened read-only, kept with what it was
    // parsed from: a program that reads a file twice in a row (a scan of
    // its sheets, then the run) parses it once, as long as the file is
    // byte for byte the one parsed. Any open for changing lets it go.
    ReadSource lastReadSource;
    std::unique_ptr<Workbook> lastRead;
};

State &state()
{
    static State s;
    return s;
}

// Returns 0 so that a caller can record the reason and give up in one statement. A later success
// does not clear the message, so it only means something right after a failed call.
int fail(const QString &why)
{
    state().lastError = why;
    return 0;
}

// Runs a call's body; a failed allocation or any other exception becomes a
// failure of the call with its message, never an exception to the caller.
template <typename F>
int guarded(F body)
{
    // Calls may nest, as XlsPutValue does with XlsPutStr: the inner call turns its own exception
    // into 0 and the outer one passes that 0 on.
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return fail(QStringLiteral("out of memory"));
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
}

Session *currentSession()
{
    State &s = state();
    auto it = s.books.find(s.current);
    return it == s.books.end() ? nullptr : &it->second;
}

// Numbers run 0, 1, 2 ... in the order the sets are first met. The new number is the table's size
// before the insertion, which stays unique only because nothing is taken out.
uint32_t pendingNumber(const PendingKey &key)
{
    State &st = state();
    auto it = st.pendingIds.constFind(key);
    if (it == st.pendingIds.constEnd())
        it = st.pendingIds.insert(key, static_cast<uint32_t>(st.pendingIds.size()));
    return it.value();
}

PendingKey pendingKey(const Pending &p);

void resetPending()
{
    State &st = state();
    st.pendingRef.clear();
    st.pending = Pending();
    // The empty set has a number too. The first book opened gets here before an attribute can be
    // applied, so the empty set becomes number 0, matching the initial pendingId.
    st.pendingId = pendingNumber(pendingKey(st.pending));
}

// Gives equal texts the same number, so a key can hold a text of any length as one integer. -1
// stands for a text not set, which differs from an empty text that is set.
int32_t textNumber(const std::optional<QString> &text)
{
    if (!text)
        return -1;
    QHash<QString, int32_t> &texts = state().texts;
    auto it = texts.constFind(*text);
    if (it == texts.constEnd())
        it = texts.insert(*text, int32_t(texts.size()));
    return it.value();
}

PendingKey pendingKey(const Pending &p)
{
    // The values that can be set are zero or more, so -1 cannot be mistaken for one of them.
    auto num = [](const auto &v) -> int32_t { return v ? int32_t(*v) : -1; };
    // Style and colour are a byte each and share one integer: style 2 with colour 10 gives 2 * 256
    // + 10 = 522.
    auto border = [](const std::optional<Border> &b) -> int32_t { return b ? b->style << 8 | b->colour : -1; };
    return PendingKey{{textNumber(p.numberFormat), textNumber(p.fontName), num(p.fontHeight), num(p.fontColour),
                       num(p.fontStyle), num(p.underline), border(p.top), border(p.bottom), border(p.left),
                       border(p.right), num(p.horizontal), num(p.vertical), num(p.wrap), num(p.shrink)}};
}

// The sheet, parsed when first used; nullptr (with the reason as the last
// error) when it cannot be read. No exception leaves here.
Sheet *loadedSheet(Session *ss)
{
    try {
        if (Sheet *sh = ss->book->sheet(ss->sheet))
            return sh;
        // The selected number may lie past the last sheet, since XlsSheetNo() does not check it
        // against the book; that case is told apart here from a sheet that exists but could not be
        // parsed.
        fail(ss->sheet >= ss->book->sheetCount() ? QStringLiteral("no such sheet") : ss->book->sheetError(ss->sheet));
    } catch (const std::bad_alloc &) {
        fail(QStringLiteral("the workbook is too large to read"));
    } catch (const std::exception &e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
    return nullptr;
}

// The current sheet for reading (any book) or writing (a book opened for
// changing). Only worksheets take cells and page settings; a chart or
// dialog sheet may only be renamed.
Sheet *targetSheet(bool write, Session **session = nullptr, bool anyKind = false)
{
    Session *ss = currentSession();
    if (!ss) {
        fail(QStringLiteral("no workbook is current"));
        return nullptr;
    }
    // Tested before the sheet is loaded, so a write refused for this reason costs no parsing.
    if (write && ss->readOnly) {
        fail(QStringLiteral("the workbook is open read-only"));
        return nullptr;
    }
    Sheet *sh = loadedSheet(ss);
    if (!sh)
        return nullptr;
    if (write && !anyKind && sh->kind != SheetKind::Worksheet) {
        fail(QStringLiteral("the sheet is no worksheet and takes no cells"));
        return nullptr;
    }
    // Set on success only; callers must look at the returned sheet before using the session.
    if (session)
        *session = ss;
    return sh;
}

bool reference(const QString &ref, CellRange *range)
{
    State &st = state();
    const qsizetype n = ref.size();
    // An exact comparison of characters: "a1" after "A1" is simply parsed again. Only references
    // that parsed are held, so a match needs no further check.
    if (n == st.lastRefSize && std::memcmp(st.lastRef.data(), ref.utf16(), size_t(n) * sizeof(char16_t)) == 0) {
        *range = st.lastRange;
        return true;
    }
    if (parseReference(ref, range)) {
        if (n <= qsizetype(st.lastRef.size())) {
            std::memcpy(st.lastRef.data(), ref.utf16(), size_t(n) * sizeof(char16_t));
            st.lastRefSize = n;
            st.lastRange = *range;
        } else {
            // Too long for the 24 characters of the buffer. The result is still good for this
            // call, but the reference held before is dropped.
            st.lastRefSize = -1;
        }
        return true;
    }
    fail(QStringLiteral("bad cell reference: ") + ref.left(40));
    return false;
}

// Gives the text a cell shows for an error code. A code outside the list reads as #N/A rather than
// as an empty text, so the cell does not look blank.
QString errorText(uint8_t code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#N/A");
    }
}

// The text of a computed value; an empty one gives an empty string. XlsGetStr() uses it for the
// cells it does not read directly, such as formulas, whose result may be of any of these types.
QString valueText(const Value &v)
{
    switch (v.type) {
    case CellType::Number: return numberText(v.number);
    case CellType::Text: return v.text;
    case CellType::Bool: return v.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellType::Error: return errorText(v.error);
    default: return QString();
    }
}

// Reads a whole text as a number, blanks around it allowed. The C locale keeps the decimal point a
// point whatever the user's settings are. Infinities and NaN are refused. *v may be overwritten
// even when the answer is false, so callers must go by the result.
bool readNumber(const QString &text, double *v)
{
    bool ok = false;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    *v = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(*v);
}

// Applies the pending set to every cell of the range.
int applyPending(Session *ss, Sheet *sh, const CellRange &range)
{
    State &st = state();
    Workbook &book = *ss->book;
    const Pending &p = st.pending;
    auto transform = [&](uint16_t before) -> uint16_t {
        // The set's number sits above the 16 bits of the format index: set 3 on format 5 gives 3 *
        // 65536 + 5 = 196613. Different pairs therefore cannot meet in one key.
        const quint64 memoKey = (quint64(st.pendingId) << 16) | before;
        auto it = ss->memo.constFind(memoKey);
        if (it != ss->memo.constEnd())
            return it.value();
        // A copy, because interning below may add to the book's formats; other cells that share
        // the old format must keep it as it is.
        Format f = book.formats()[before];
        auto take = [](auto &into, const auto &given) {
            if (given)
                into = *given;
        };
        // Without a font attribute the format keeps its font index and no font is looked up.
        // Otherwise the changed copy of the font is interned first, since the format needs its
        // index.
        if (p.fontName || p.fontHeight || p.fontColour || p.fontStyle || p.underline) {
            Font font = book.fonts()[f.font];
            take(font.name, p.fontName), take(font.height, p.fontHeight), take(font.colour, p.fontColour);
            take(font.underline, p.underline);
            if (p.fontStyle) {
                // Bit 0 is bold and bit 1 italic. Both are written together, so style 0 turns off
                // what the cell had, while an unset style leaves both alone.
                font.bold = *p.fontStyle & 1;
                font.italic = *p.fontStyle & 2;
            }
            f.font = book.internFont(font);
        }
        take(f.numberFormat, p.numberFormat);
        take(f.top, p.top), take(f.bottom, p.bottom), take(f.left, p.left), take(f.right, p.right);
        take(f.horizontal, p.horizontal), take(f.vertical, p.vertical);
        take(f.wrap, p.wrap), take(f.shrink, p.shrink);
        const uint16_t after = book.internFormat(f);
        ss->memo.insert(memoKey, after);
        return after;
    };
    // The cells of a range mostly share their format: the last change is
    // tried first.
    std::optional<std::pair<uint16_t, uint16_t>> last;
    for (int r = range.first.row; r <= range.last.row; ++r)
        for (int c = range.first.col; c <= range.last.col; ++c) {
            // Creates the cell when missing, so formatting a blank range leaves empty cells that
            // carry a format. XlsGetLastRow() has to skip those.
            Cell &cell = sh->touch(r, c);
            // With cells of formats 5, 5, 7, the first computes 5 -> 9, the second reuses it and
            // the third asks transform() again. Only the format before the change may be compared,
            // as the result depends on nothing else within one call.
            if (!last || last->first != cell.format)
                last.emplace(cell.format, transform(cell.format));
            cell.format = last->second;
        }
    return 1;
}

// What one attribute call adds to the pending set, as one number: the
// attribute in the top byte, its value (a text by its number) below.
enum AttributeTag : uint32_t {
    // Tags start at 1 and must fit in one byte, each standing for one member of Pending. Two
    // attributes with one tag would make pendingSteps return the wrong set.
    TagFormat = 1, TagFontName, TagFontHeight, TagFontColour, TagFontStyle, TagUnderline,
    TagTop, TagBottom, TagLeft, TagRight, TagHorizontal, TagVertical, TagWrap, TagShrink,
};

uint32_t change(AttributeTag tag, int32_t value)
{
    // Bold alone is tag 5 with value 1, or 0x05000001. The mask keeps a value out of the tag's
    // byte, so values must fit in 24 bits; the largest border value, 13 * 256 + 63 = 3391, does
    // easily.
    return uint32_t(tag) << 24 | (uint32_t(value) & 0xFFFFFF);
}

// Starts (or continues) the pending set for the reference and lets the
// caller add one attribute; set returns the change() it made.
template <typename F>
int attribute(const QString &ref, F set)
{
    State &st = state();
    Session *ss = nullptr;
    // Sheet and reference are both checked before the pending set is touched, so a refused call
    // leaves the set as it was.
    Sheet *sh = targetSheet(true, &ss);
    if (!sh)
        return 0;
    CellRange range;
    if (!reference(ref, &range))
        return 0;
    // The exact comparison comes first as the cheap one. "a1" continues the set begun for "A1",
    // but "A1:A1" starts a new one, since the texts are compared and not the cells they name.
    if (st.pendingRef != ref && st.pendingRef.compare(ref, Qt::CaseInsensitive) != 0) {
        resetPending();
        st.pendingRef = ref;
    }
    // Must run even when the step is already known: the table remembers only the number of the
    // resulting set, while applyPending() takes the values from st.pending.
    const uint32_t change = set(st.pending);
    // The set's number fills the upper half and the change the lower. From the empty set, "bold"
    // and then "wrap" take two steps, and the same two calls on the next cell find both in the
    // table.
    const quint64 step = (quint64(st.pendingId) << 32) | change;
    auto it = st.pendingSteps.constFind(step);
    if (it == st.pendingSteps.constEnd())
        it = st.pendingSteps.insert(step, pendingNumber(pendingKey(st.pending)));
    // Has to be in place before applyPending(), which uses the number as part of its memo key.
    st.pendingId = it.value();
    return applyPending(ss, sh, range);
}

// Splits a line value into style (top byte) and colour (the 24 bits below); nullopt when either is
// out of range. 0x01000000 gives style 1 with colour 0, which is stored as 8. The value is made
// unsigned before the shift, so a negative one such as -1 yields style 255 and is refused.
std::optional<Border> borderOf(int line)
{
    const unsigned style = (static_cast<unsigned>(line) >> 24) & 0xFF;
    const unsigned colour = static_cast<unsigned>(line) & 0xFFFFFF;
    if (style > 13 || colour > 63)
        return std::nullopt;
    Border b;
    b.style = static_cast<uint8_t>(style);
    b.colour = static_cast<uint8_t>(colour == 0 ? 8 : colour);
    return b;
}

// One character beyond ASCII is enough to choose the Chinese set; a name in plain ASCII gets 0,
// even if the font itself is a Chinese one.
uint8_t charsetFor(const QString &name)
{
    for (QChar c : name)
        if (c.unicode() > 0x7F)
            return 134; // a Chinese font name: the GB2312 character set
    return 0;
}

// A book to read: the one last read when the file is unchanged since it was
// parsed, else parsed from the file's bytes as they are read now.
std::unique_ptr<Workbook> readBook(const QString &path, ReadSource *source, QString *error)
{
    const QFileInfo info(path);
    source->path = path;
    source->size = info.size();
    source->modified = info.lastModified();
    // Checked from the file's size before reading, so that an oversized file is not pulled into
    // memory.
    if (source->size > xls::kMaxFileSize) {
        *error = QStringLiteral("file too large");
        return nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open file");
        return nullptr;
    }
    source->bytes = file.readAll();
    file.close();
    // The size the file had when its bytes were read.
    source->size = source->bytes.size();
    State &st = state();
    // The book is moved out, so it has one owner at a time: opening the same file twice without
    // closing parses it twice. The emptied pointer is tested first, which makes the stale
    // lastReadSource harmless.
    if (st.lastRead && st.lastReadSource == *source)
        return std::move(st.lastRead);
    // Parsing anew: the book kept is of no further use.
    st.lastRead.reset();
    st.lastReadSource = ReadSource();
    return Workbook::fromFileBytes(source->bytes, error);
}

// Keeps a book read-only opened for the next read of its file.
void keepReadBook(Session &session)
{
    // Without the bytes there would be nothing to compare the file with later.
    if (session.source.bytes.isEmpty())
        return;
    State &st = state();
    st.lastReadSource = std::move(session.source);
    st.lastRead = std::move(session.book);
}

// Opens or creates a book and makes it current. The handle is written and the current book
// replaced only at the end, so a failure leaves the caller on the book it had.
int openBookUnguarded(const QString &file, bool readOnly, bool create, int32_t &handle)
{
    QString error;
    std::unique_ptr<Workbook> book;
    ReadSource source;
    // Folders written with "\\", and names that differ in case from those on disk.
    const QString path = win::resolvePath(file);
    if (!readOnly) {
        state().lastRead.reset();
        state().lastReadSource = ReadSource();
    }
    if (create) {
        book = std::make_unique<Workbook>();
        // A new book starts with one sheet, so sheet 0, where each session begins, exists at once.
        // Nothing is written to disk until the book is closed.
        book->addSheet();
    } else {
        if (!QFileInfo(path).isFile())
            return fail(QStringLiteral("file not found: ") + file);
        book = readOnly ? readBook(path, &source, &error) : Workbook::load(path, &error);
        if (!book)
            return fail(error);
        if (!readOnly) {
            // Changing a book must not lose what it holds: one that cannot be
            // written back whole is refused.
            const QString problem = book->keepProblem();
            if (!problem.isEmpty())
                return fail(QStringLiteral("the workbook cannot be changed: ") + problem);
        }
    }
    State &st = state();
    const int32_t h = st.nextHandle++;
    Session s;
    s.book = std::move(book);
    s.path = file;
    s.readOnly = readOnly;
    s.source = std::move(source);
    st.books.emplace(h, std::move(s));
    st.current = h;
    resetPending();
    handle = h;
    return 1;
}

// Has its own handlers instead of guarded() because running out of memory here gets a message
// about the size of the workbook.
int openBook(const QString &file, bool readOnly, bool create, int32_t &handle)
{
    try {
        return openBookUnguarded(file, readOnly, create, handle);
    } catch (const std::bad_alloc &) {
        return fail(QStringLiteral("the workbook is too large to read"));
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
}

// Runs body(session, sheet, range) for the current sheet and the reference
// (a book opened for changing when write), guarded as every call is.
template <typename F>
int onRange(bool write, const QString &ref, F body)
{
    return guarded([&]() -> int {
        Session *ss = nullptr;
        Sheet *sh = targetSheet(write, &ss);
        CellRange range;
        // The order matters: with no usable sheet the reference is not read, so the first reason
        // stays the last error.
        if (!sh || !reference(ref, &range))
            return 0;
        return body(*ss, *sh, range);
    });
}

// An attribute call: a value found valid is added to the pending set.
template <typename F>
int checkedAttribute(bool valid, const char *why, const QString &ref, F set)
{
    return guarded([&]() -> int {
        // set is not run for an invalid value, so callers may check an optional with has_value()
        // and dereference it inside set.
        if (!valid)
            return fail(QString::fromLatin1(why));
        return attribute(ref, set);
    });
}

// Changes the default font of a book opened for changing.
template <typename F>
int changeDefaultFont(bool valid, const char *why, F change)
{
    return guarded([&]() -> int {
        Session *ss = currentSession();
        if (!ss || ss->readOnly)
            return fail(QStringLiteral("no workbook open for changing"));
        if (!valid)
            return fail(QString::fromLatin1(why));
        Font f = ss->book->fonts()[0];
        change(f);
        ss->book->setDefaultFont(f);
        // The remembered results were worked out with the old default font; keeping them would
        // give later cells formats built on it.
        ss->memo.clear();
        return 1;
    });
}

} // namespace

// Mode 0 changes an existing file, mode 1 creates a book without looking whether the file exists.
// In mode 1 a file already at that path is replaced when the book is closed and saved.
int XlsOpenBook(const QString &file, int mode, int32_t &handle)
{
    if (mode != 0 && mode != 1)
        return fail(QStringLiteral("bad open mode"));
    return openBook(file, false, mode == 1, handle);
}

int XlsReadBook(const QString &file, int32_t &handle)
{
    return openBook(file, true, false, handle);
}

// The pending set belongs to cells of the book being left, so it is dropped on a real change;
// selecting the current book again keeps it.
int XlsSelectBook(int32_t handle)
{
    State &st = state();
    if (st.books.find(handle) == st.books.end())
        return fail(QStringLiteral("no such workbook"));
    if (st.current != handle)
        resetPending();
    st.current = handle;
    return 1;
}

// Closes a book, -1 meaning the current one, and saves it first if it was opened for changing. The
// session is removed even when saving fails: the answer is then 0 with the reason, and the handle
// is gone.
int XlsCloseBook(int32_t handle)
{
    return guarded([&]() -> int {
        State &st = state();
        const int32_t h = handle == -1 ? st.current : handle;
        auto it = st.books.find(h);
        if (it == st.books.end())
            return fail(QStringLiteral("no such workbook"));
        int result = 1;
        if (!it->second.readOnly) {
            QString error;
            // Exceptions are caught here and not left to guarded(), because the session must still
            // be erased below.
            try {
                // Resolved again: the file may have been made since the book was opened.
                if (!it->second.book->save(win::resolvePath(it->second.path), &error))
                    result = fail(error);
            } catch (const std::bad_alloc &) {
                result = fail(QStringLiteral("out of memory; the workbook was not saved"));
            } catch (const std::exception &e) {
                result = fail(QString::fromLocal8Bit(e.what()));
            }
        }
        // Must come before the erase, which would destroy the book; keepReadBook() moves it out of
        // the session.
        if (it->second.readOnly)
            keepReadBook(it->second);
        st.books.erase(it);
        // No other open book takes its place: the caller has to select one before the next cell
        // call.
        if (st.current == h)
            st.current = 0;
        resetPending();
        return result;
    });
}

// Sheets count from 0. A number past the last sheet is accepted here and reported by the next call
// that needs the sheet.
int XlsSheetNo(int n)
{
    Session *ss = currentSession();
    if (!ss)
        return fail(QStringLiteral("no workbook is current"));
    if (n < 0)
        return fail(QStringLiteral("no such sheet"));
    if (ss->sheet != n)
        resetPending();
    ss->sheet = n;
    return 1;
}

int XlsAddSheet(int count)
{
    return guarded([&]() -> int {
        Session *ss = currentSession();
        if (!ss)
            return fail(QStringLiteral("no workbook is current"));
        if (ss->readOnly)
            return fail(QStringLiteral("the workbook is open read-only"));
        if (count < 1 || ss->book->sheetCount() + count > 4096)
            return fail(QStringLiteral("bad sheet count"));
        for (int i = 0; i < count; ++i)
            ss->book->addSheet();
        return 1;
    });
}

int XlsPutSheetName(const QString &name)
{
    return guarded([&]() -> int {
        Session *ss = nullptr;
        // Any kind of sheet will do, since a chart or dialog sheet may be renamed too. The sheet
        // is still loaded, so one that cannot be read is refused.
        if (!targetSheet(true, &ss, true))
            return 0;
        QString error;
        if (!ss->book->renameSheet(ss->sheet, name, &error))
            return fail(error);
        return 1;
    });
}

int XlsPutStr(const QString &text, const QString &ref)
{
    return onRange(true, ref, [&](Session &ss, Sheet &sh, const CellRange &range) -> int {
        if (text.size() > kMaxTextLength)
            return fail(QStringLiteral("text too long for a cell"));
        // Of a range only the first corner is written: "A1:C3" puts the text in A1. The number and
        // formula calls and the reading calls use that corner too.
        ss.book->setText(sh, range.first.row, range.first.col, text);
        return 1;
    });
}

int XlsPutDouble(double value, const QString &ref)
{
    return onRange(true, ref, [&](Session &ss, Sheet &sh, const CellRange &range) -> int {
        if (!std::isfinite(value))
            return fail(QStringLiteral("not a finite number"));
        ss.book->setNumber(sh, range.first.row, range.first.col, value);
        return 1;
    });
}

// Chooses the kind of cell from the text: a leading "=" makes a formula, anything readNumber()
// accepts a number, the rest text. "007" is therefore stored as the number 7; XlsPutStr() keeps
// such digits as they are.
int XlsPutValue(const QString &value, const QString &ref)
{
    return guarded([&]() -> int {
        if (value.startsWith(QLatin1Char('=')))
            return XlsPutFunc(value, 0, ref);
        double v;
        if (readNumber(value, &v))
            return XlsPutDouble(v, ref);
        return XlsPutStr(value, ref);
    });
}

// Accepts the formula with or without its leading "=", which is added for the parser. option has
// no effect.
int XlsPutFunc(const QString &formula, int option, const QString &ref)
{
    (void)option;
    return onRange(true, ref, [&](Session &ss, Sheet &sh, const CellRange &range) -> int {
        Formula f;
        if (!parseFormula(formula.startsWith(QLatin1Char('=')) ? formula : QLatin1Char('=') + formula, &f))
            return fail(QStringLiteral("formula cannot be compiled: ") + formula.left(60));
        ss.book->setFormula(sh, range.first.row, range.first.col, f);
        return 1;
    });
}

int XlsGetStr(QString &buffer, int size, const QString &ref)
{
    // Only errors in the sheet, the reference or size leave buffer untouched; a cell never written
    // gives an empty text and success.
    return onRange(false, ref, [&](Session &ss, Sheet &sh, const CellRange &range) -> int {
        if (size < 1)
            return fail(QStringLiteral("buffer too small"));
        const Cell *c = sh.cell(range.first.row, range.first.col);
        if (!c || c->type == CellType::Empty)
            buffer.clear();
        else if (c->type == CellType::Text)
            buffer = ss.book->string(c->index);
        else if (c->type == CellType::Number)
            buffer = numberText(c->number);
        else
            buffer = valueText(ss.book->value(sh, range.first.row, range.first.col));
        // One byte of size is held back. With size 11 there are 10 bytes: five characters fit
        // whatever they are, and only from six on does the text go through the cut.
        if (buffer.size() * 2 > size - 1) // a character takes at most two bytes
            buffer = win::cutToGbkBytes(buffer, size - 1);
        return 1;
    });
}

int XlsGetDouble(double &value, const QString &ref)
{
    return onRange(false, ref, [&](Session &ss, Sheet &sh, const CellRange &range) -> int {
        const Value v = ss.book->value(sh, range.first.row, range.first.col);
        switch (v.type) {
        case CellType::Empty:
            value = 0;
            return 1;
        case CellType::Number:
        case CellType::Bool:
            value = v.number;
            return 1;
        case CellType::Text:
            // Blank text counts as an empty cell and reads as 0, not as a failure.
            if (v.text.trimmed().isEmpty()) {
                value = 0;
                return 1;
            }
            if (readNumber(v.text, &value))
                return 1;
            value = 0;
            return fail(QStringLiteral("the cell holds no number"));
        default:
            value = 0;
            return fail(QStringLiteral("the cell holds an error value"));
        }
    });
}

// Reads the number and drops its fraction towards zero, so -2.7 gives -2. value is 0 after every
// failure.
int XlsGetLong(int32_t &value, const QString &ref)
{
    return guarded([&]() -> int {
        double d = 0;
        value = 0;
        if (!XlsGetDouble(d, ref))
            return 0;
        const double t = std::trunc(d);
        // Tested after truncation, so 2147483647.9 still fits. It has to come before the cast,
        // whose result is undefined for a number out of range.
        if (!(t >= -2147483648.0 && t <= 2147483647.0))
            return fail(QStringLiteral("number outside the 32-bit range"));
        value = static_cast<int32_t>(t);
        return 1;
    });
}

// Answers 0 empty, 1 number, 2 text, 3 logical, 4 error. A formula cell reports the type of its
// result.
int XlsGetType(int32_t &type, const QString &ref)
{
    return onRange(false, ref, [&](Session &ss, Sheet &sh, const CellRange &range) -> int {
        switch (ss.book->value(sh, range.first.row, range.first.col).type) {
        case CellType::Number: type = 1; break;
        case CellType::Text: type = 2; break;
        case CellType::Bool: type = 3; break;
        case CellType::Error: type = 4; break;
        default: type = 0; break;
        }
        return 1;
    });
}

int XlsGetLastRow(int32_t &row)
{
    return guarded([&]() -> int {
        row = 0;
        Session *ss = nullptr;
        Sheet *sh = targetSheet(false, &ss);
        if (!sh)
            return 0;
        // Goes from the highest stored row downwards and stops at the first cell with content, so
        // trailing rows that hold only formats or blank text do not count. Key 9 in the map is
        // answered as row 10; a sheet without content gives 0 and success.
        for (auto it = sh->rows.rbegin(); it != sh->rows.rend(); ++it) {
            for (const Cell &c : it->second) {
                // A formula cell counts as content whatever its result is, since only the cell's
                // own type is looked at.
                const bool blank = c.type == CellType::Empty ||
                                   (c.type == CellType::Text && ss->book->string(c.index).trimmed().isEmpty());
                if (!blank) {
                    row = it->first + 1;
                    return 1;
                }
            }
        }
        return 1;
    });
}

int XlsPutDefFontName(const QString &name)
{
    return changeDefaultFont(!name.isEmpty() && name.size() <= 31, "bad font name", [&](Font &f) {
        f.name = name;
        f.charset = charsetFor(name);
    });
}

int XlsPutDefFontPoint(double points)
{
    // Points become twips, 20 to the point: 10.5 gives 210. The upper limit, 409 * 20 = 8180, fits
    // the 16-bit field, and NaN fails both comparisons.
    return changeDefaultFont(points >= 1 && points <= 409, "bad font size",
                             [&](Font &f) { f.height = static_cast<uint16_t>(std::lround(points * 20)); });
}

// Sets paper, scale, orientation (1 portrait, 0 landscape) and the header and footer margins in
// millimetres. A scale of -1 means 100 per cent and a negative margin 0.5 inch. All values are
// checked before the first is stored, so a refused call changes nothing.
int XlsPageMode(int paper, int scale, int orientation, double header, double footer)
{
    return guarded([&]() -> int {
        Sheet *sh = targetSheet(true);
        if (!sh)
            return 0;
        if (paper < 1 || paper > 255)
            return fail(QStringLiteral("bad paper size"));
        if (scale != -1 && (scale < 10 || scale > 400))
            return fail(QStringLiteral("bad scale"));
        if (orientation != 0 && orientation != 1)
            return fail(QStringLiteral("bad orientation"));
        if (header > 1000 || footer > 1000)
            return fail(QStringLiteral("bad header or footer margin"));
        PageSetup &p = sh->page;
        p.present = true;
        p.paper = static_cast<uint16_t>(paper);
        p.scale = static_cast<uint16_t>(scale == -1 ? 100 : scale);
        p.portrait = orientation == 1;
        p.headerMargin = header < 0 ? 0.5 : header / 25.4;
        p.footerMargin = footer < 0 ? 0.5 : footer / 25.4;
        return 1;
    });
}

int XlsSetMargin(double left, double right, double top, double bottom)
{
    return guarded([&]() -> int {
        Sheet *sh = targetSheet(true);
        if (!sh)
            return 0;
        if (left > 1000 || right > 1000 || top > 1000 || bottom > 1000)
            return fail(QStringLiteral("bad margin"));
        // A negative margin takes the default, also in millimetres: 20 at the sides, 25 at top and
        // bottom. The model keeps inches, so 20 is stored as about 0.787.
        auto inches = [](double mm, double def) { return (mm < 0 ? def : mm) / 25.4; };
        sh->page.left = inches(left, 20);
        sh->page.right = inches(right, 20);
        sh->page.top = inches(top, 25);
        sh->page.bottom = inches(bottom, 25);
        return 1;
    });
}

int XlsPutColWidth(int characters, const QString &ref)
{
    return onRange(true, ref, [&](Session &, Sheet &sh, const CellRange &range) -> int {
        if (characters < 0 || characters > 255)
            return fail(QStringLiteral("bad column width"));
        for (int c = range.first.col; c <= range.last.col; ++c) {
            ColumnInfo &info = sh.columns[c];
            // Widths are kept in 1/256 of a character: 10 is stored as 2560, and the largest, 255
            // * 256 = 65280, still fits 16 bits. Only the columns of the reference count, not its
            // rows. Width 0 hides the column and any other width shows it again.
            info.width = static_cast<uint16_t>(characters * 256);
            info.hidden = characters == 0;
        }
        return 1;
    });
}

int XlsPutRowHeight(double points, const QString &ref)
{
    return onRange(true, ref, [&](Session &, Sheet &sh, const CellRange &range) -> int {
        // Written as a negated "inside the range" so that NaN is refused as well.
        if (!(points >= 0 && points <= 409))
            return fail(QStringLiteral("bad row height"));
        const auto twips = static_cast<uint16_t>(std::lround(points * 20));
        for (int r = range.first.row; r <= range.last.row; ++r) {
            RowInfo &info = sh.rowInfo[r];
            info.height = twips;
            // Judged after rounding: 0.02 points rounds to 0 twips and hides the row, as a height
            // of 0 does.
            info.hidden = twips == 0;
        }
        return 1;
    });
}

int XlsPutFormat(const QString &format, const QString &ref)
{
    return checkedAttribute(!format.isEmpty() && format.size() <= 255, "bad number format", ref,
                            [&](Pending &p) {
                                p.numberFormat = format;
                                // The change carries the text's number, not the text, so the same
                                // format used again leads to the same step.
                                return change(TagFormat, textNumber(p.numberFormat));
                            });
}

int XlsPutFontName(const QString &name, const QString &ref)
{
    return checkedAttribute(!name.isEmpty() && name.size() <= 31, "bad font name", ref,
                            [&](Pending &p) {
                                p.fontName = name;
                                return change(TagFontName, textNumber(p.fontName));
                            });
}

int XlsPutFontPoint(double points, const QString &ref)
{
    return checkedAttribute(points >= 1 && points <= 409, "bad font size", ref,
                            [&](Pending &p) {
                                p.fontHeight = static_cast<uint16_t>(std::lround(points * 20));
                                return change(TagFontHeight, *p.fontHeight);
                            });
}

int XlsPutFontColor(int colour, const QString &ref)
{
    // Palette colours 0 to 63, or the value for "automatic"; nothing between them is taken.
    return checkedAttribute((colour >= 0 && colour <= 63) || colour == kAutoColour, "bad colour", ref,
                            [&](Pending &p) {
                                p.fontColour = static_cast<uint16_t>(colour);
                                return change(TagFontColour, colour);
                            });
}

// 0 plain, 1 bold, 2 italic, 3 both; applyPending() reads the two bits.
int XlsPutFontStyle(int style, const QString &ref)
{
    return checkedAttribute(style >= 0 && style <= 3, "bad font style", ref,
                            [&](Pending &p) {
                                p.fontStyle = style;
                                return change(TagFontStyle, style);
                            });
}

int XlsPutFontULine(int underline, const QString &ref)
{
    return checkedAttribute(underline >= 0 && underline <= 2, "bad underline", ref,
                            [&](Pending &p) {
                                p.underline = static_cast<uint8_t>(underline);
                                return change(TagUnderline, underline);
                            });
}

// Shared by the four border calls. The member pointer picks the side to set and the tag must name
// the same side, or the step table would mix up two sides.
static int line(int value, const QString &ref, std::optional<Border> Pending::*side, AttributeTag tag)
{
    const auto b = borderOf(value);
    return checkedAttribute(b.has_value(), "bad border", ref, [&](Pending &p) {
        p.*side = *b;
        return change(tag, b->style << 8 | b->colour);
    });
}

int XlsPutLineTop(int value, const QString &ref) { return line(value, ref, &Pending::top, TagTop); }
int XlsPutLineBottom(int value, const QString &ref) { return line(value, ref, &Pending::bottom, TagBottom); }
int XlsPutLineLeft(int value, const QString &ref) { return line(value, ref, &Pending::left, TagLeft); }
int XlsPutLineRight(int value, const QString &ref) { return line(value, ref, &Pending::right, TagRight); }

int XlsPutPosHorz(int position, const QString &ref)
{
    // The caller's codes differ from the file's values, hence the switch. 24 and 25 are refused
    // like any unknown code. The check and attribute() share one guarded body because the valid
    // value is only known after the switch.
    return guarded([&]() -> int {
        HAlign h;
        switch (position) {
        case 20: h = HAlign::General; break;
        case 21: h = HAlign::Left; break;
        case 22: h = HAlign::Centre; break;
        case 23: h = HAlign::Right; break;
        case 26: h = HAlign::CentreAcross; break;
        default: return fail(QStringLiteral("bad horizontal alignment"));
        }
        return attribute(ref, [&](Pending &p) {
            p.horizontal = h;
            return change(TagHorizontal, int32_t(h));
        });
    });
}

int XlsPutPosVert(int position, const QString &ref)
{
    return checkedAttribute(position >= 0 && position <= 2, "bad vertical alignment", ref,
                            [&](Pending &p) {
                                // The cast relies on the codes 0 top, 1 centre and 2 bottom being
                                // equal to the values of VAlign; Justify (3) cannot be set here.
                                p.vertical = static_cast<VAlign>(position);
                                return change(TagVertical, position);
                            });
}

// Both -1 and 1 mean on, 0 means off; nullopt marks any other number, which the callers refuse.
static std::optional<bool> onOff(int v)
{
    if (v == -1 || v == 1)
        return true;
    if (v == 0)
        return false;
    return std::nullopt;
}

int XlsPutOverReturn(int wrap, const QString &ref)
{
    const auto on = onOff(wrap);
    return checkedAttribute(on.has_value(), "bad wrap value", ref, [&](Pending &p) {
        p.wrap = *on;
        return change(TagWrap, *on);
    });
}

int XlsPutFit(int shrink, const QString &ref)
{
    const auto on = onOff(shrink);
    return checkedAttribute(on.has_value(), "bad shrink value", ref, [&](Pending &p) {
        p.shrink = *on;
        return change(TagShrink, *on);
    });
}

// Hands out the reason of the last failure and leaves it in place, so it can be asked for again. A
// size below 1 returns 0 without recording a new reason.
int XlsGetErrorMessage(QString &buffer, int size)
{
    if (size < 1)
        return 0;
    buffer = win::cutToGbkBytes(state().lastError, size - 1);
    return 1;
}

// Moves a reference by rows and columns: "B2" with 1 and 2 gives "D3", "A1:B2" with 1 and 0 gives
// "A2:B3". The result is empty when the text is no reference or a corner would leave the sheet.
// With both offsets 0 the text comes back unread. It parses directly and not through reference(),
// so the last error stays as it was.
QString CELL(const QString &ref, int rowOffset, int colOffset)
{
    if (rowOffset == 0 && colOffset == 0)
        return ref;
    CellRange r;
    if (!parseReference(ref, &r))
        return QString();
    auto moved = [&](CellPos p, QString *out) {
        const int row = p.row + rowOffset, col = p.col + colOffset;
        if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxColumns)
            return false;
        *out = cellName(row, col);
        return true;
    };
    QString a, b;
    if (!moved(r.first, &a) || !moved(r.last, &b))
        return QString();
    return ref.contains(QLatin1Char(':')) ? a + QLatin1Char(':') + b : a;
}

// The session keeps ownership: the pointer must not be used once the book is closed. nullptr when
// no book is current.
xls::Workbook *currentBook()
{
    Session *ss = currentSession();
    return ss ? ss->book.get() : nullptr;
}

bool XlsDate1904()
{
    Session *ss = currentSession();
    return ss && ss->book->date1904();
}

int openBookCount()
{
    // Counts open sessions only; a closed book kept in lastRead is not among them.
    return static_cast<int>(state().books.size());
}

} // namespace xlscrt
