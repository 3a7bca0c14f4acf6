// Reading Jet database files (Jet 3 and Jet 4) through libmdb into a store
// of ours: the tables, their fields and rows in stored order.
#include "platform/dao/jet.h"

#include "platform/dao/internal.h"
#include "platform/win/files.h"

#include <QFile>
#include <QFileInfo>
#include <QDataStream>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <cmath>
#include <cstring>
#include <iconv.h>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <mdbtools.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dao {

namespace {

// Row offsets on a data page carry flags in their top bits.
constexpr int kRowOffsetMask = 0x1fff;
// Either bit marks a row that readTable passes over. The test needs the raw offset, because
// kRowOffsetMask strips both bits: 0x8f20 is a flagged row at 0x0f20, or byte 3872.
constexpr int kRowDeleted = 0x4000 | 0x8000;

// The one way out for broken input: every caller gets the same error number with the place and the
// reason in the text. Being noreturn, it can stand where a value would otherwise have to be
// returned.
[[noreturn]] void damaged(const QString &path, const QString &what)
{
    throw Error(ErrNotADatabase, QStringLiteral("%1 (%2)").arg(path, what));
}

// Lets a unique_ptr own the handle, so it is closed as well when a check throws halfway through
// the reading.
struct HandleCloser {
    void operator()(MdbHandle *h) const { mdb_close(h); }
};
struct TableFree {
    void operator()(MdbTableDef *t) const { mdb_free_tabledef(t); }
};

// Text of Jet 3 files is in the Chinese code page; Jet 4 keeps UCS-2. Both
// are read as UTF-8, whatever the environment asks libmdb for.
void setTextDecoding(MdbHandle *mdb)
{
    const bool jet3 = mdb->f->jet_version == MDB_VER_JET3;
    const char *stored = jet3 ? "GBK" : "UCS-2LE";
    // Both converters are opened before the old pair is touched, so a failure leaves the handle
    // with a working pair and not with half of one.
    iconv_t in = iconv_open("UTF-8", stored);
    iconv_t out = iconv_open(stored, "UTF-8");
    // iconv_open reports failure as -1 cast to iconv_t, not as null. One of the two may have
    // succeeded, and that one has to be closed here.
    if (in == iconv_t(-1) || out == iconv_t(-1)) {
        if (in != iconv_t(-1))
            iconv_close(in);
        if (out != iconv_t(-1))
            iconv_close(out);
        return;   // keep libmdb's own choice
    }
    // The handle's old converters are released before the fields are overwritten, or they would
    // leak. From here on the new pair belongs to the handle.
    mdb_iconv_close(mdb);
    mdb->iconv_in = in;
    mdb->iconv_out = out;
}

// A null pointer from libmdb becomes an empty string, so callers test for isEmpty() alone.
QString utf8(const char *s) { return QString::fromUtf8(s ? s : ""); }

// Owns a string that libmdb allocated with glib, which has to go back through g_free. Copying is
// forbidden because two owners would free it twice.
struct GFreeText {
    char *p;
    explicit GFreeText(char *s) : p(s) {}
    ~GFreeText() { g_free(p); }
    GFreeText(const GFreeText &) = delete;
    GFreeText &operator=(const GFreeText &) = delete;
};

// Builds the number from the highest byte down, whatever the byte order of the machine: 34 12
// gives 0x12, then 0x1234. The caller makes sure that n bytes are there; n may be at most 8.
quint64 littleEndian(const unsigned char *b, int n)
{
    quint64 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | b[i];
    return v;
}

// The file as whole pages, read apart from libmdb: what the library reads is
// checked against it. libmdb takes a page it cannot read for the end of a
// table, so a file cut short would otherwise read as one with fewer rows.
class PageFile {
public:
    // Page size and row count offset come from the open handle, so both readers divide the file in
    // the same way. The handle is used here only and not kept.
    PageFile(const QString &path, MdbHandle *mdb)
        : file_(path), pgSize_(qint64(mdb->fmt->pg_size)),
          rowCountOffset_(mdb->fmt->row_count_offset)
    {
        if (!file_.open(QIODevice::ReadOnly) || pgSize_ <= 0)
            damaged(path, QStringLiteral("the Jet file cannot be read"));
        const qint64 size = file_.size();
        // Without a remainder the division below is exact: 40960 bytes in pages of 4096 make 10
        // pages, numbered 0 to 9.
        if (size % pgSize_ != 0)
            damaged(path, QStringLiteral("it ends inside a page"));
        pages_ = quint64(size / pgSize_);
    }

    quint64 pages() const { return pages_; }
    qint64 pageSize() const { return pgSize_; }
    bool holds(quint64 pg) const { return pg < pages_; }

    // The page's bytes; empty when it lies outside the file.
    QByteArray page(quint64 pg)
    {
        // The page number is checked before it is multiplied, which keeps the product within the
        // file's size.
        if (!holds(pg) || !file_.seek(qint64(pg) * pgSize_))
            return QByteArray();
        QByteArray b = file_.read(pgSize_);
        // A short read counts as no page at all, so callers may index up to the page size once
        // they know the result is not empty.
        return b.size() == pgSize_ ? b : QByteArray();
    }

    // Row `row` of a page: its bytes, or empty when there is no such row.
    std::optional<QByteArray> row(const QByteArray &page, int row) const
    {
        // The row count stands at this offset and is followed by one 2-byte start offset for each
        // row. With the count at 12, row 0 has its offset at 14 and row 1 at 16.
        const int rco = rowCountOffset_;
        if (page.size() != pgSize_ || rco + 2 > pgSize_)
            return std::nullopt;
        const auto u16 = [&](qint64 at) {
            return int(littleEndianAt(page, at, 2));
        };
        const int rows = u16(rco);
        // The count comes from the file too, so the row's slot must also lie inside the page. The
        // sum is done in 64 bits to keep a large row number from overflowing.
        if (row < 0 || row >= rows || rco + 2 + 2 * qint64(row) + 2 > pgSize_)
            return std::nullopt;
        const int start = u16(rco + 2 + 2 * row) & kRowOffsetMask;
        // Rows are laid from the end of the page towards its front: row 0 ends with the page, and
        // a later row ends where the one before it starts. That start is in the slot just before
        // its own, hence no further "+ 2".
        const int end = row == 0 ? int(pgSize_) : (u16(rco + 2 * row) & kRowOffsetMask);
        // Refuses offsets out of order and rows of no length. The flag bits are already masked
        // off, so a row that carries them is still returned.
        if (start >= end || end > pgSize_)
            return std::nullopt;
        return page.mid(start, end - start);
    }

    // Does no range check: the caller must know that bytes at to at + n - 1 exist.
    static quint64 littleEndianAt(const QByteArray &b, qint64 at, int n)
    {
        quint64 v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | quint8(b[at + i]);
        return v;
    }

private:
    QFile file_;
    qint64 pgSize_;
    int rowCountOffset_;
    quint64 pages_ = 0;
};

// Every page a table definition refers to (the pages of the definition
// itself, the pages of its usage map and the data pages the map marks) lies
// inside the file.
void checkTablePages(PageFile &file, MdbTableDef *table, quint64 definitionPage, const QString &where)
{
    auto outside = [&] { damaged(where, QStringLiteral("its definition refers to pages beyond the end of the file")); };
    // The definition, over as many pages as it takes.
    quint64 pg = definitionPage;
    // A chain without repeats cannot have more pages than the file, so counting the steps ends a
    // definition that points back into itself.
    for (quint64 n = 0; pg != 0; ++n) {
        const QByteArray b = file.page(pg);
        if (b.isEmpty() || n > file.pages())
            outside();
        // Bytes 4 to 7 of a definition page hold the number of the next one; 0 ends the chain.
        pg = PageFile::littleEndianAt(b, 4, 4);
    }
    // The usage map: a first page and a bitmap, or a list of pages that
    // each hold a bitmap.
    const auto *map = table->usage_map;
    const size_t mapSize = table->map_sz;
    if (!map || mapSize < 1)
        damaged(where, QStringLiteral("it has no map of its pages"));   // which libmdb would read all the same
    // Bit k of the bitmap, counted from the lowest bit of byte 0, stands for page first + k. With
    // first 100, bit 3 of byte 2 is page 100 + 16 + 3 = 119. Clear bits are not looked at, so a
    // bitmap may reach past the end of the file.
    auto used = [&](const unsigned char *bits, size_t nbytes, quint64 first) {
        for (size_t i = 0; i < nbytes; ++i)
            for (int bit = 0; bit < 8; ++bit)
                if (bits[i] & (1u << bit)) {
                    if (!file.holds(first + i * 8 + unsigned(bit)))
                        outside();
                }
    };
    // Kind 0: one byte of kind, four bytes of first page, then the bitmap. A map under 5 bytes has
    // no bitmap and so marks no pages.
    if (map[0] == 0) {
        if (mapSize < 5)
            return;
        const quint64 first = littleEndian(map + 1, 4);
        used(map + 5, mapSize - 5, first);
    } else if (map[0] == 1) {
        // A map page has 4 bytes of header and is a bitmap from there on. With pages of 4096 bytes
        // that covers 4092 * 8 = 32736 pages, so entry 2 of the list begins at page 65472.
        const quint64 perPage = quint64(file.pageSize() - 4) * 8;
        for (size_t i = 0; 1 + 4 * i + 4 <= mapSize; ++i) {
            const quint64 mapPage = littleEndian(map + 1 + 4 * i, 4);
            // An entry of 0 has no map page. Its place in the list still counts, since i gives the
            // first page of the entries after it.
            if (mapPage == 0)
                continue;
            const QByteArray b = file.page(mapPage);
            if (b.isEmpty())
                outside();
            used(reinterpret_cast<const unsigned char *>(b.constData()) + 4, size_t(b.size() - 4), i * perPage);
        }
    }
}

// A long value (memo, binary): the pages it is kept on lie inside the file,
// its chain of pieces ends, and together they hold the whole of it. Returns
// its bytes as libmdb puts them together.
QByteArray longValue(PageFile &file, const unsigned char *field, int size, const QString &where, const QString &name)
{
    // The header takes 12 bytes; a shorter field holds no long value and yields empty bytes, not
    // an error.
    if (size < 12)
        return QByteArray();
    auto lost = [&] { damaged(where, QStringLiteral("field %1 is not whole in the file").arg(name)); };
    // The two top bits say where the value is kept, the low 30 bits give its length.
    const quint32 head = quint32(littleEndian(field, 4));
    if (head & 0x80000000u)   // kept in the row itself
        return QByteArray(reinterpret_cast<const char *>(field) + 12, size - 12);
    // The low byte is the row, the upper three bytes the page: 0x00012305 is row 5 of page 0x123.
    quint32 pgRow = quint32(littleEndian(field + 4, 4));
    // Kept whole in a single row of another page. The row is returned as it is, without comparing
    // it with the length in the header; valueOf cuts binary data to that length itself.
    if (head & 0x40000000u) {
        const QByteArray page = file.page(pgRow >> 8);
        const auto r = page.isEmpty() ? std::nullopt : file.row(page, int(pgRow & 0xff));
        if (!r)
            lost();
        return *r;
    }
    // The two top bits are clear by now, so this refuses the six bits below them. The length that
    // follows is therefore under 16 MB.
    if (head & 0xff000000u)
        lost();   // no form a long value is kept in
    const quint64 length = head & 0x3fffffffu;
    QByteArray out;
    // Each piece begins with the 4-byte place of the next one, in the same page and row form, and
    // 0 ends the chain. A value that starts with 0 has no pieces, which passes only if its length
    // is 0 too.
    for (quint64 n = 0; pgRow != 0; ++n) {
        const QByteArray page = file.page(pgRow >> 8);
        const auto r = page.isEmpty() ? std::nullopt : file.row(page, int(pgRow & 0xff));
        if (!r || r->size() < 4 || n > file.pages())
            lost();   // a piece is missing, or the chain runs in a circle
        out += r->mid(4);
        pgRow = quint32(PageFile::littleEndianAt(*r, 0, 4));
    }
    // Too few bytes mean that a piece is missing. Surplus bytes are let through and returned.
    if (quint64(out.size()) < length)
        lost();
    return out;
}

// Called for its exceptions alone, before libmdb is asked to put the same value together.
void checkLongValue(PageFile &file, const unsigned char *field, int size, const QString &where, const QString &name)
{
    (void)longValue(file, field, size, where, name);
}

// The properties of an object (a long value of the list of tables) in the
// form libmdb reads them: chunks of names and of values, each inside the
// one around it, none of length 0 (which libmdb would read for ever), and
// no property given twice in one chunk (libmdb would lose track of the
// first).
bool propertiesReadable(const QByteArray &b)
{
    if (b.size() < 4 || !(b.startsWith(QByteArrayLiteral("KKD\0")) || b.startsWith(QByteArrayLiteral("MR2\0"))))
        return true;   // not read as properties at all
    // Signed 64-bit numbers throughout, so that differences such as end - q - 2 go below zero
    // instead of wrapping round to a huge length.
    const qint64 len = b.size();
    auto u16 = [&](qint64 at) { return qint64(PageFile::littleEndianAt(b, at, 2)); };
    auto u32 = [&](qint64 at) { return qint64(PageFile::littleEndianAt(b, at, 4)); };
    // Names stay in force from one chunk to the next until another chunk of names replaces them;
    // the values refer to them by position.
    QList<QByteArray> names;
    for (qint64 pos = 4; pos < len;) {
        if (pos + 6 > len)
            return false;
        // The chunk length counts its own 6 bytes of header, so 6 is the smallest and the loop
        // moves forward on every round.
        const qint64 chunk = u32(pos);
        const qint64 type = u16(pos + 4);
        if (chunk < 6 || chunk > len - pos)
            return false;
        const qint64 end = pos + chunk;
        qint64 q = pos + 6;
        // A list of names: a 2-byte length and then that many bytes, repeated up to the end of the
        // chunk.
        if (type == 0x80) {
            names.clear();
            while (q < end) {
                if (q + 2 > end || u16(q) > end - q - 2)
                    return false;
                names.append(b.mid(q + 2, u16(q)));
                q += 2 + u16(q);
            }
        } else if (type == 0x00 || type == 0x01) {
            // A chunk of values opens with 6 bytes, the last two of them the length of a name that
            // follows. The entries start after that name.
            if (q + 6 > end || u16(q + 4) > end - q - 6)
                return false;
            q += 6 + u16(q + 4);
            QSet<QByteArray> given;
            while (q < end) {
                if (q + 8 > end)
                    return false;
                // An entry's length includes its 8 fixed bytes. A smaller one is refused, above
                // all 0, which would leave q where it is.
                const qint64 entry = u16(q);
                if (entry < 8 || entry > end - q)
                    return false;
                const qint64 name = u16(q + 4);
                // The name is given as an index into the list. An index past the end of the list
                // has no name to compare, so such an entry is left out of the test for duplicates.
                if (name < names.size()) {
                    if (given.contains(names[name]))
                        return false;
                    given.insert(names[name]);
                }
                q += entry;
            }
        }
        // Goes by the chunk's stated length and not by q, which also steps over chunks of other
        // types unread.
        pos = end;
    }
    return true;
}

// How a Jet column is kept in our store.
struct ColumnPlan {
    QString name;
    int jetType = 0;
    FieldType type = FieldType::Memo;
    int size = 0;
    bool required = false;
    bool allowZeroLength = true;
    QVariant defaultValue;
};

// Decides how the column is declared and what valueOf has to deliver for it; the two switches must
// agree on each type. What cannot be kept exactly is told in notes, which may be null.
ColumnPlan planOf(MdbHandle *mdb, MdbColumn *col, const QString &table, QStringList *notes)
{
    ColumnPlan p;
    p.name = utf8(col->name);
    p.jetType = col->col_type;
    switch (col->col_type) {
    case MDB_BOOL: p.type = FieldType::Boolean; break;
    case MDB_BYTE: p.type = FieldType::Byte; break;
    case MDB_INT: p.type = FieldType::Integer; break;
    case MDB_LONGINT: p.type = FieldType::Long; break;
    case MDB_MONEY: p.type = FieldType::Currency; break;
    case MDB_FLOAT: p.type = FieldType::Single; break;
    case MDB_DOUBLE: p.type = FieldType::Double; break;
    case MDB_DATETIME: p.type = FieldType::Date; break;
    case MDB_TEXT: {
        p.type = FieldType::Text;
        // Jet 4 gives the size in bytes of UCS-2.
        const int chars = mdb->f->jet_version == MDB_VER_JET3 ? col->col_size : col->col_size / 2;
        // In Jet 4 a size of 100 bytes gives 50 characters and 510 gives 255. The clamp keeps a
        // stored size of 0 or an oversized one within 1 to 255.
        p.size = std::clamp(chars, 1, 255);
        break;
    }
    case MDB_MEMO: p.type = FieldType::Memo; break;
    case MDB_REPID:
        p.type = FieldType::Text;
        // A GUID as text: 32 digits, 4 hyphens and 2 braces.
        p.size = 38;
        break;
    case MDB_NUMERIC:
        p.type = FieldType::Double;
        if (col->col_prec > 15 && notes)
            notes->append(QStringLiteral("%1.%2: a decimal field of %3 digits is kept as Double (15 significant digits)")
                              .arg(table, p.name)
                              .arg(col->col_prec));
        break;
    default:
        // Binary types and types not listed above end up here; valueOf turns their bytes into
        // hexadecimal text.
        p.type = FieldType::Memo;
        if (notes)
            notes->append(QStringLiteral("%1.%2: binary data is kept as hexadecimal text").arg(table, p.name));
        break;
    }
    // A property that is not set comes back as null and leaves the plan's default in place. Yes
    // and no are spelt in several ways, so each spelling is compared.
    if (const char *r = mdb_col_get_prop(col, "Required"))
        p.required = qstrcmp(r, "yes") == 0 || qstrcmp(r, "1") == 0 || qstricmp(r, "true") == 0;
    if (isTextType(p.type)) {
        if (const char *z = mdb_col_get_prop(col, "AllowZeroLength"))
            p.allowZeroLength = !(qstrcmp(z, "no") == 0 || qstrcmp(z, "0") == 0 || qstricmp(z, "false") == 0);
    } else {
        // Empty text has no meaning for the other types, so the plan's default of true is taken
        // back.
        p.allowZeroLength = false;
    }
    if (const char *d = mdb_col_get_prop(col, "DefaultValue")) {
        // Defaults are expressions: a quoted text or a plain number is kept;
        // anything else (functions, dates in #...#) is left out.
        const QString e = utf8(d).trimmed();
        // At least two characters are asked for, because a lone quote would otherwise count as
        // both the opening and the closing one. Doubled quotes inside stand for one: "a""b"
        // becomes a"b.
        if (e.size() >= 2 && e.startsWith(u'"') && e.endsWith(u'"')) {
            QString inner = e.mid(1, e.size() - 2);
            inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
            p.defaultValue = inner;
        } else if (!e.isEmpty() && parseNumber(e)) {
            // The number is kept as the text it was written in; parseNumber serves as the test
            // here.
            p.defaultValue = e;
        } else if (!e.isEmpty()) {
            if (notes)
                notes->append(QStringLiteral("%1.%2: the default value %3 is not carried over").arg(table, p.name, e));
        }
    }
    return p;
}

// Two lower-case digits for a byte: 0A FF becomes 0aff.
QString hexText(const unsigned char *b, size_t n)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(b), qsizetype(n)).toHex());
}

// The value of one cracked field, as it is stored in our store.
QVariant valueOf(MdbHandle *mdb, PageFile &file, MdbColumn *col, const MdbField &f, const ColumnPlan &plan,
                 const QString &where)
{
    // Has to come before the null test: a Boolean has no bytes of its own, and its null bit is its
    // value. A set bit means False, so the result is never null.
    if (col->col_type == MDB_BOOL)
        return QVariant(!f.is_null);   // kept in the null mask
    if (f.is_null)
        return QVariant();
    const int pgSize = int(mdb->fmt->pg_size);
    // Written as a subtraction so that start plus size cannot overflow. Everything below reads
    // from the page buffer on the strength of this check.
    if (f.start < 0 || f.siz < 0 || f.start > pgSize || f.siz > pgSize - f.start)
        damaged(where, QStringLiteral("a field lies outside its page"));
    const unsigned char *b = mdb->pg_buf + f.start;
    // The field lies inside the page, but it may still be shorter than its type. Each fixed-size
    // type asks for its bytes before it reads them.
    auto need = [&](int n) {
        if (f.siz < n)
            damaged(where, QStringLiteral("field %1 is too short").arg(plan.name));
    };
    switch (col->col_type) {
    case MDB_BYTE: need(1); return int(b[0]);
    // Goes through the unsigned type of the same width to recover the sign: FE FF is 0xfffe, which
    // becomes -2.
    case MDB_INT: need(2); return int(qint16(quint16(littleEndian(b, 2))));
    case MDB_LONGINT: need(4); return int(qint32(quint32(littleEndian(b, 4))));
    // Currency is a whole number of ten-thousandths: 12345 is 1.2345.
    case MDB_MONEY: need(8); return double(qint64(littleEndian(b, 8))) / 10000.0;
    case MDB_FLOAT: {
        need(4);
        const quint32 bits = quint32(littleEndian(b, 4));
        float v;
        // Copies the bit pattern; a cast would convert the number instead, and reading through a
        // pointer of another type is not allowed.
        std::memcpy(&v, &bits, sizeof v);
        return double(v);
    }
    case MDB_DOUBLE: {
        need(8);
        const quint64 bits = littleEndian(b, 8);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    case MDB_DATETIME: {
        need(8);
        const quint64 bits = littleEndian(b, 8);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // Only a number that stands for a date becomes date text, so a Date column can hold both
        // text and plain numbers.
        if (auto d = dateOfNumber(v))
            return storedDateText(*d);
        return v;   // kept as the number it is
    }
    case MDB_TEXT:
    case MDB_MEMO: {
        // Has to come first: the call after it follows the memo's pages inside libmdb, which does
        // not report a missing piece.
        if (col->col_type == MDB_MEMO)
            checkLongValue(file, b, f.siz, where, plan.name);
        GFreeText s(mdb_col_to_string(mdb, mdb->pg_buf, f.start, col->col_type, f.siz));
        if (!s.p)
            damaged(where, QStringLiteral("field %1 cannot be read").arg(plan.name));
        return utf8(s.p);
    }
    case MDB_REPID: {
        // The conversion is given only the start of the field, not its size, so the length must be
        // settled beforehand.
        need(16);
        GFreeText s(mdb_uuid_to_string(mdb->pg_buf, f.start));
        return utf8(s.p);
    }
    case MDB_NUMERIC: {
        // As with the GUID, the size does not reach the conversion, which reads 17 bytes from the
        // start.
        need(17);
        GFreeText s(mdb_numeric_to_string(mdb, f.start, col->col_scale, col->col_prec));
        if (auto n = parseNumber(utf8(s.p)))
            return *n;
        damaged(where, QStringLiteral("field %1 holds no number").arg(plan.name));
    }
    case MDB_OLE: {
        // Put together here from its pieces: the whole of it, as long as it
        // says it is.
        QByteArray data = longValue(file, b, f.siz, where, plan.name);
        // The row may hold more bytes than the header's length, and those are cut off. Under 12
        // bytes there is no header to read a length from, and longValue has returned nothing.
        if (f.siz >= 12) {
            const qsizetype length = qsizetype(littleEndian(b, 4) & 0x3fffffffu);
            if (data.size() > length)
                data.truncate(length);
        }
        return hexText(reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
    }
    default: return hexText(b, size_t(f.siz));
    }
}

// Each row has exactly one value for each column, at the same position. encodeTable writes no row
// lengths and store binds by position, so both rely on this.
struct LoadedTable {
    QString name;
    std::vector<ColumnPlan> columns;
    std::vector<std::vector<QVariant>> rows;
    QList<IndexDef> indexes;
};

LoadedTable readTable(MdbHandle *mdb, PageFile &file, MdbCatalogEntry *entry, const QString &path,
                      QStringList *notes, const std::function<void()> &progress)
{
    LoadedTable out;
    out.name = utf8(entry->object_name);
    const QString where = QStringLiteral("%1, table %2").arg(path, out.name);
    // The definition is freed on every way out, including the many checks below that throw.
    std::unique_ptr<MdbTableDef, TableFree> table(mdb_read_table(entry));
    if (!table)
        damaged(where, QStringLiteral("its definition cannot be read"));
    // Must come before rows are read: past this point a page missing from the file would merely
    // look like the end of the table.
    checkTablePages(file, table.get(), entry->table_pg, where);
    // The loops below run to num_cols and index the array without a check, so the two counts have
    // to be equal.
    if (!mdb_read_columns(table.get()) || !table->columns || table->columns->len != table->num_cols)
        damaged(where, QStringLiteral("its fields cannot be read"));
    const unsigned ncols = table->num_cols;
    // The upper bound matters as well: the buffer for cracked fields is sized by MDB_MAX_COLS.
    if (ncols == 0 || ncols > MDB_MAX_COLS)
        damaged(where, QStringLiteral("it has no fields"));
    for (unsigned i = 0; i < ncols; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        out.columns.push_back(planOf(mdb, col, out.name, notes));
    }
    if (GPtrArray *idx = mdb_read_indices(table.get())) {
        for (unsigned i = 0; i < idx->len; ++i) {
            auto *ix = static_cast<MdbIndex *>(g_ptr_array_index(idx, i));
            // The bound on num_keys keeps the loop over key_col_num within its fixed array.
            if (ix->index_type == 2 || ix->num_keys == 0 || ix->num_keys > MDB_MAX_IDX_COLS)
                continue;   // the far side of a relationship
            IndexDef d;
            d.name = utf8(ix->name);
            // Type 1 is the primary key, which is unique whether or not its flag says so.
            d.unique = (ix->flags & MDB_IDX_UNIQUE) != 0 || ix->index_type == 1;
            bool ok = true;
            for (unsigned k = 0; k < ix->num_keys; ++k) {
                // Key columns are numbered from 1. A number outside the table drops the whole
                // index, since an index on fewer fields would mean something else, above all a
                // unique one.
                const int c = ix->key_col_num[k] - 1;
                if (c < 0 || unsigned(c) >= ncols) {
                    ok = false;
                    break;
                }
                d.fields.append(out.columns[size_t(c)].name);
            }
            if (ok && !d.name.isEmpty())
                out.indexes.append(d);
        }
    } else if (table->num_real_idxs > 0 && notes) {
        notes->append(QStringLiteral("%1: its indexes cannot be read and are not carried over").arg(out.name));
    }

    std::vector<MdbField> fields(MDB_MAX_COLS + 1);
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        // The row just fetched, cracked again for its null mask and raw bytes.
        if (table->cur_row == 0)
            damaged(where, QStringLiteral("a row cannot be found"));
        int start = 0;
        size_t len = 0;
        if (mdb_find_row(mdb, int(table->cur_row - 1), &start, &len) != 0)
            damaged(where, QStringLiteral("a row cannot be found"));
        // Tested on the raw offset, before the mask takes the flags away. A skipped row is not
        // added to out.rows, and so does not count in the comparison with num_rows below.
        if (start & kRowDeleted)
            continue;
        const int n = mdb_crack_row(table.get(), start & kRowOffsetMask, len, fields.data());
        if (n < 0)
            damaged(where, QStringLiteral("a row is damaged"));
        std::vector<QVariant> row(ncols);
        for (unsigned i = 0; i < ncols; ++i) {
            const MdbField &f = fields[i];
            // Fields need not come in column order, so each value is placed by its colnum. That
            // number comes from the cracked row and is used as an index three times below.
            if (f.colnum < 0 || unsigned(f.colnum) >= ncols)
                damaged(where, QStringLiteral("a row is damaged"));
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, unsigned(f.colnum)));
            row[size_t(f.colnum)] = valueOf(mdb, file, col, f, out.columns[size_t(f.colnum)], where);
        }
        out.rows.push_back(std::move(row));
        // Calls back after rows 512, 1024 and so on. In the child process this is the sign of life
        // that keeps the parent from giving up on a large table.
        if (progress && out.rows.size() % 512 == 0)
            progress();
    }
    // The last test for lost rows: the definition's own count must match exactly, so a surplus is
    // refused as well.
    if (out.rows.size() != table->num_rows)
        damaged(where, QStringLiteral("%1 of its %2 rows can be read").arg(out.rows.size()).arg(table->num_rows));
    return out;
}

// The list of tables (the system table on page 2) is whole: its pages lie
// inside the file and it yields every row its definition counts.
void checkCatalogue(MdbHandle *mdb, PageFile &file, const QString &path)
{
    // The entry is filled in by hand because the catalogue that would supply it has not been read
    // yet. The braces zero the fields that are not set here.
    MdbCatalogEntry entry{};
    entry.mdb = mdb;
    std::strcpy(entry.object_name, "MSysObjects");
    entry.object_type = MDB_TABLE;
    entry.table_pg = 2;
    std::unique_ptr<MdbTableDef, TableFree> table(mdb_read_table(&entry));
    if (!table)
        damaged(path, QStringLiteral("its list of tables cannot be read"));
    // The same page check the ordinary tables get, done before the loop below fetches rows.
    checkTablePages(file, table.get(), entry.table_pg, path);
    if (!mdb_read_columns(table.get()))
        damaged(path, QStringLiteral("its list of tables cannot be read"));
    // The properties of each object are long values; libmdb reads them with
    // no end in sight when their pages are missing.
    const unsigned ncols = table->num_cols;
    if (!table->columns || table->columns->len != ncols || ncols > MDB_MAX_COLS)
        damaged(path, QStringLiteral("its list of tables cannot be read"));
    std::vector<MdbField> fields(MDB_MAX_COLS + 1);
    const int pgSize = int(mdb->fmt->pg_size);
    quint64 rows = 0;
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        ++rows;
        int start = 0;
        size_t len = 0;
        // One condition for three steps, whose order matters: cur_row must not be 0 before 1 is
        // taken from it, and the row must be found before it can be cracked.
        if (table->cur_row == 0 || mdb_find_row(mdb, int(table->cur_row - 1), &start, &len) != 0
            || mdb_crack_row(table.get(), start & kRowOffsetMask, len, fields.data()) < 0)
            damaged(path, QStringLiteral("its list of tables is damaged"));
        for (unsigned i = 0; i < ncols; ++i) {
            const MdbField &f = fields[i];
            if (f.colnum < 0 || unsigned(f.colnum) >= ncols)
                damaged(path, QStringLiteral("its list of tables is damaged"));
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, unsigned(f.colnum)));
            // Memo and OLE columns alone point to other pages; the rest is held in the row itself.
            if (f.is_null || (col->col_type != MDB_MEMO && col->col_type != MDB_OLE))
                continue;
            if (f.start < 0 || f.siz < 0 || f.start > pgSize || f.siz > pgSize - f.start)
                damaged(path, QStringLiteral("its list of tables is damaged"));
            // Throws if the chain of pieces is broken or circular, which covers memo columns. The
            // bytes returned are then needed for the OLE columns, whose inner form is checked as
            // well.
            const QByteArray value = longValue(file, mdb->pg_buf + f.start, f.siz, path, utf8(col->name));
            if (col->col_type == MDB_OLE && !propertiesReadable(value))
                damaged(path, QStringLiteral("the properties of an object are damaged"));
        }
    }
    // Fewer rows than the definition counts would mean tables silently missing from the result.
    if (rows != table->num_rows)
        damaged(path, QStringLiteral("%1 of the %2 entries of its list of tables can be read").arg(rows).arg(table->num_rows));
}

bool isColumnNumberField(const QString &table, const QString &field)
{
    return table.compare(u"TableColInf", Qt::CaseInsensitive) == 0 && field.compare(u"Field2", Qt::CaseInsensitive) == 0;
}

// The column number of the catalogue is a number in our form: a text column
// whose every value is a whole number of the Integer range becomes one.
void numberColumnNumbers(LoadedTable &t, QStringList *notes)
{
    for (size_t c = 0; c < t.columns.size(); ++c) {
        ColumnPlan &p = t.columns[c];
        if (!isColumnNumberField(t.name, p.name) || p.type == FieldType::Integer)
            continue;
        // Collected apart from the rows, so that one unsuitable value in the last row still leaves
        // the column as it was.
        std::vector<QVariant> numbers;
        numbers.reserve(t.rows.size());
        bool ok = true;
        for (const auto &row : t.rows) {
            const QVariant &v = row[c];
            // A null stays null and does not stand in the way of the conversion.
            if (!v.isValid() || v.isNull()) {
                numbers.emplace_back();
                continue;
            }
            const auto n = parseNumber(v.toString());
            // "12" passes; "3.5", "40000" and text that is no number do not. After this test the
            // cast to int below is exact.
            if (!n || *n != std::floor(*n) || *n < -32768 || *n > 32767) {
                ok = false;
                break;
            }
            numbers.emplace_back(int(*n));
        }
        if (!ok) {
            if (notes)
                notes->append(QStringLiteral("%1.%2: not every column number is a whole number; the field keeps its type")
                                  .arg(t.name, p.name));
            continue;
        }
        // Reached when the whole column has passed. Type, size, default and values change
        // together, or store would declare one thing and bind another.
        p.type = FieldType::Integer;
        p.size = 0;
        p.allowZeroLength = false;
        if (p.defaultValue.isValid() && !parseNumber(p.defaultValue.toString()))
            p.defaultValue = QVariant();
        for (size_t r = 0; r < t.rows.size(); ++r)
            t.rows[r][c] = numbers[r];
    }
}

// Expects the side table kFieldTable to exist already. It makes several changes one after the
// other, so the caller wraps it in a savepoint.
void store(Connection &c, const LoadedTable &t)
{
    TableDef def;
    def.name = t.name;
    for (const ColumnPlan &p : t.columns) {
        FieldDef f;
        f.name = p.name;
        f.type = p.type;
        f.size = p.type == FieldType::Text ? p.size : defaultSize(p.type);
        f.required = p.required;
        f.allowZeroLength = p.allowZeroLength;
        f.defaultValue = p.defaultValue;
        def.fields.append(f);
    }
    QStringList cols, marks;
    for (const FieldDef &f : def.fields) {
        QString d = quoteName(f.name) + u' ' + declaredType(f.type, f.size);
        // SQLite then compares this text without regard to the case of ASCII letters, and the
        // indexes made below follow suit: in a unique one "abc" and "ABC" collide.
        if (isTextType(f.type))
            d += QStringLiteral(" COLLATE NOCASE");
        cols.append(d);
        marks.append(QStringLiteral("?"));
    }
    c.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(t.name), cols.join(QStringLiteral(", "))));
    for (const FieldDef &f : def.fields) {
        // A field with nothing special gets no row in the side table. For a Long field
        // allowZeroLength is false, which is the normal state of a type that is not text and so
        // does not count.
        const bool plain = !f.required && (f.allowZeroLength || !isTextType(f.type)) && !f.defaultValue.isValid();
        if (plain)
            continue;
        Stmt ins(c, QStringLiteral("INSERT INTO %1 (TableName, FieldName, Required, AllowZeroLength, DefaultValue) "
                                   "VALUES (?,?,?,?,?)")
                        .arg(QLatin1String(kFieldTable)));
        ins.bind(1, t.name);
        ins.bind(2, f.name);
        ins.bind(3, f.required ? 1 : 0);
        ins.bind(4, f.allowZeroLength ? 1 : 0);
        ins.bind(5, f.defaultValue);
        ins.step();
    }
    // Prepared once and used for all rows; the number of marks equals the number of columns, and
    // so the length of a row.
    Stmt ins(c, QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoteName(t.name), marks.join(u',')));
    for (const auto &row : t.rows) {
        // A statement that has been stepped must be reset before new values can be bound to it.
        ins.reset();
        // SQLite numbers its parameters from 1, the row its values from 0.
        for (size_t i = 0; i < row.size(); ++i)
            ins.bind(int(i) + 1, row[i]);
        ins.step();
    }
    // Made after the rows are in, so they are built over finished data. A unique index cannot be
    // made over rows that break it.
    for (const IndexDef &ix : t.indexes) {
        QStringList fs;
        for (const QString &f : ix.fields)
            fs.append(quoteName(f));
        // Index names are shared by the whole database in SQLite, while two Jet tables may both
        // have a PrimaryKey; the table's name in front keeps them apart, as in Orders.PrimaryKey.
        // A second index of the same name on one table is left out.
        c.exec(QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                   .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), quoteName(t.name + u'.' + ix.name),
                        quoteName(t.name), fs.join(QStringLiteral(", "))));
    }
}

} // namespace

// Goes by the signature alone and says nothing about the rest of the file. A file that cannot be
// opened also gives false.
bool isJetFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Four bytes come before the signature, which is 15 characters and a zero. The length 16 is
    // given outright because a constructor that looks for the end would stop before that zero.
    const QByteArray head = f.read(20);
    return head.size() == 20 && (head.mid(4, 16) == QByteArray("Standard Jet DB\0", 16)
                                 || head.mid(4, 16) == QByteArray("Standard ACE DB\0", 16));
}

namespace {

// How long the reader may go without a sign of progress, and whether it runs
// in a process of its own.
std::atomic<int> g_stallMs{20000};
// When false, loadJetInto reads within the calling process, and the stall limit has no effect.
std::atomic<bool> g_isolated{true};

using Progress = std::function<void()>;

// Loads the whole file into memory and returns nothing unless every table it takes has passed its
// checks. The order of the first steps is fixed: decoding before names are read, then the page
// view, then the check of the catalogue.
std::vector<LoadedTable> readJetFile(const QString &path, QStringList *notes, const Progress &progress)
{
    // Opened without the writable flag: libmdb reads the file only.
    std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!mdb)
        damaged(path, QStringLiteral("the Jet file cannot be read"));
    setTextDecoding(mdb.get());
    PageFile file(path, mdb.get());
    // Must stand before mdb_read_catalog, which reads the properties that this checks.
    checkCatalogue(mdb.get(), file, path);
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE) || !mdb->catalog)
        damaged(path, QStringLiteral("its list of tables cannot be read"));
    if (progress)
        progress();
    std::vector<LoadedTable> tables;
    for (unsigned i = 0; i < mdb->num_catalog && i < mdb->catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
            continue;
        const QString name = utf8(entry->object_name);
        if (name.isEmpty() || name.startsWith(u"nusk_", Qt::CaseInsensitive)
            || name.startsWith(u"sqlite_", Qt::CaseInsensitive)) {
            // Names our store keeps for itself.
            if (notes)
                notes->append(QStringLiteral("%1: a table of this name is not carried over").arg(name));
            continue;
        }
        // The page number comes from the catalogue row and is checked before readTable hands the
        // entry to libmdb.
        if (!file.holds(entry->table_pg))
            damaged(QStringLiteral("%1, table %2").arg(path, name),
                    QStringLiteral("its definition lies beyond the end of the file"));
        tables.push_back(readTable(mdb.get(), file, entry, path, notes, progress));
        numberColumnNumbers(tables.back(), notes);
    }
    return tables;
}

// ---- the reader in a process of its own
//
// libmdb is outside code that can loop for good or crash on a damaged file;
// in a child process either ends the child, never the program. The child
// sends frames (length, kind, data) through a pipe.

enum Frame : qint32 { FrameAlive = 0, FrameTable = 1, FrameNote = 2, FrameError = 3, FrameDone = 4 };

// The stream carries no field names, so the reading operator below has to take the same fields in
// the same order and widths.
QDataStream &operator<<(QDataStream &s, const ColumnPlan &p)
{
    return s << p.name << qint32(p.jetType) << qint32(int(p.type)) << qint32(p.size) << p.required << p.allowZeroLength
             << p.defaultValue;
}

QDataStream &operator>>(QDataStream &s, ColumnPlan &p)
{
    // The enum and the ints travel as 32-bit numbers, so they are read into variables of that
    // width first.
    qint32 jet = 0, type = 0, size = 0;
    s >> p.name >> jet >> type >> size >> p.required >> p.allowZeroLength >> p.defaultValue;
    p.jetType = jet;
    p.type = FieldType(type);
    p.size = size;
    return s;
}

// Rows are written one after the other without their lengths; decodeTable splits them by the
// number of columns. Any change here needs the same change there.
QByteArray encodeTable(const LoadedTable &t)
{
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s << t.name << quint32(t.columns.size());
    for (const ColumnPlan &p : t.columns)
        s << p;
    s << quint32(t.rows.size());
    for (const auto &row : t.rows)
        for (const QVariant &v : row)
            s << v;
    s << quint32(t.indexes.size());
    for (const IndexDef &ix : t.indexes)
        s << ix.name << ix.fields << ix.unique;
    return b;
}

bool decodeTable(const QByteArray &b, LoadedTable &t)
{
    QDataStream s(b);
    quint32 n = 0;
    s >> t.name >> n;
    // Refused before memory is set aside for the columns, since a garbled count could be enormous.
    if (n > MDB_MAX_COLS)
        return false;
    t.columns.resize(n);
    for (ColumnPlan &p : t.columns)
        s >> p;
    quint32 rows = 0;
    s >> rows;
    // The status is tested on each round, so a count larger than the data ends at the first failed
    // read instead of running to its full number.
    for (quint32 r = 0; r < rows && s.status() == QDataStream::Ok; ++r) {
        std::vector<QVariant> row(n);
        for (QVariant &v : row)
            s >> v;
        t.rows.push_back(std::move(row));
    }
    quint32 ixs = 0;
    s >> ixs;
    for (quint32 i = 0; i < ixs && s.status() == QDataStream::Ok; ++i) {
        IndexDef ix;
        s >> ix.name >> ix.fields >> ix.unique;
        t.indexes.append(ix);
    }
    return s.status() == QDataStream::Ok;
}

// A pipe may take fewer bytes than offered, so the rest is offered again; an interrupted call is
// simply repeated.
bool writeAll(int fd, const char *p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Eight bytes of head, length and then kind, followed by the data. The numbers go in the machine's
// own byte order, since both ends run on the same one.
void sendFrame(int fd, Frame kind, const QByteArray &data = QByteArray())
{
    const quint32 len = quint32(data.size());
    char head[8];
    std::memcpy(head, &len, 4);
    const qint32 k = kind;
    std::memcpy(head + 4, &k, 4);
    // Meant for the child: with no one left to read the frames there is nothing more to do, so a
    // failed write ends the process on the spot.
    if (!writeAll(fd, head, 8) || !writeAll(fd, data.constData(), size_t(data.size())))
        ::_exit(3);
}

// Does not return or let an exception out, because the child holds a copy of the parent's stack
// and would go on running the parent's code. Leaving by _exit also skips exit handlers and output
// buffers copied from the parent.
[[noreturn]] void childReads(int fd, const QString &path)
{
    // The library's complaints about a damaged file are many and of no use
    // to the user: the error sent back says what is wrong.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::close(null);
    }
    try {
        QStringList notes;
        // Tables are sent once the whole file has been read; until then the parent sees only the
        // alive frames.
        const auto tables = readJetFile(path, &notes, [fd] { sendFrame(fd, FrameAlive); });
        for (const LoadedTable &t : tables)
            sendFrame(fd, FrameTable, encodeTable(t));
        for (const QString &n : notes)
            sendFrame(fd, FrameNote, n.toUtf8());
        // Tells the parent that the tables are complete. Without it, the end of the pipe counts as
        // a failure.
        sendFrame(fd, FrameDone);
    } catch (const Error &e) {
        // Number first, then detail: the parent reads them in this order to raise the same error
        // on its side.
        QByteArray b;
        QDataStream s(&b, QIODevice::WriteOnly);
        s << qint32(e.number()) << e.detail();
        sendFrame(fd, FrameError, b);
    } catch (...) {
        ::_exit(2);
    }
    ::_exit(0);
}

std::vector<LoadedTable> readJetFileIsolated(const QString &path, QStringList *notes)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw Error(ErrGeneric, QStringLiteral("no pipe for reading %1").arg(path));
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw Error(ErrGeneric, QStringLiteral("no process for reading %1").arg(path));
    }
    // Each side closes the end it does not use. If the parent kept its writing end open, it would
    // never see the end of the pipe after the child had died.
    if (pid == 0) {
        ::close(fds[0]);
        childReads(fds[1], path);
    }
    ::close(fds[1]);
    const int fd = fds[0];
    // Runs on return and on each throw below. The signal is harmless if the child has already
    // finished, because its process number stays taken until waitpid collects it.
    auto finish = qScopeGuard([&] {
        ::close(fd);
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    });

    std::vector<LoadedTable> tables;
    QByteArray buf;
    char chunk[65536];
    // Takes complete frames out of buf, then waits for more bytes. A read may bring part of a
    // frame or several at once, so frames and reads are kept apart.
    for (;;) {
        // Whole frames first.
        while (buf.size() >= 8) {
            quint32 len = 0;
            qint32 kind = 0;
            std::memcpy(&len, buf.constData(), 4);
            std::memcpy(&kind, buf.constData() + 4, 4);
            // Head without all of its data: the bytes stay in buf until a later read completes
            // them.
            if (buf.size() < 8 + qsizetype(len))
                break;
            const QByteArray data = buf.mid(8, qsizetype(len));
            buf.remove(0, 8 + qsizetype(len));
            switch (kind) {
            case FrameAlive: break;
            case FrameTable: {
                LoadedTable t;
                if (!decodeTable(data, t))
                    damaged(path, QStringLiteral("its tables could not be read"));
                tables.push_back(std::move(t));
                break;
            }
            case FrameNote:
                if (notes)
                    notes->append(QString::fromUtf8(data));
                break;
            case FrameError: {
                QDataStream s(data);
                // Holds if the frame is too short to carry a number.
                qint32 number = ErrNotADatabase;
                QString detail;
                s >> number >> detail;
                throw Error(number, detail);
            }
            // The only way to return tables; every other way out throws, and what has arrived so
            // far is dropped.
            case FrameDone: return tables;
            default: damaged(path, QStringLiteral("its tables could not be read"));
            }
        }
        pollfd p{fd, POLLIN, 0};
        // The limit is for a single wait, not for the whole reading: bytes that arrive start it
        // afresh, so a large file may take far longer than g_stallMs.
        const int r = ::poll(&p, 1, g_stallMs.load());
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            damaged(path, QStringLiteral("reading it does not come to an end"));
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // The end of the pipe before FrameDone: the child crashed or left early.
        if (n <= 0)
            damaged(path, QStringLiteral("the reader stopped on damaged data"));
        buf.append(chunk, qsizetype(n));
    }
}

} // namespace

// A limit below 1 is raised to 1, since poll would return at once on 0 and wait without end on a
// negative number.
void setJetReading(int stallMs, bool isolated)
{
    g_stallMs = std::max(stallMs, 1);
    g_isolated = isolated;
}

void loadJetInto(Connection &c, const QString &path, QStringList *notes)
{
    if (!QFileInfo(path).isReadable())
        throw Error(ErrLocked, path);
    // The file is read completely before the store is touched, so a damaged one changes nothing in
    // it.
    const std::vector<LoadedTable> tables =
        g_isolated ? readJetFileIsolated(path, notes) : readJetFile(path, notes, Progress());
    try {
        // Either all tables go in or none do: an error in a later one also takes back those before
        // it.
        inSavepoint(c, [&] {
            for (const LoadedTable &t : tables)
                store(c, t);
        });
    } catch (const Error &e) {
        // An error while storing is put down to the file, with the original description as the
        // reason.
        damaged(path, e.description());
    }
}

QStringList convertJetDatabase(const QString &jetPathGiven, const QString &outGiven)
{
    const QString jetPath = jetPathGiven.isEmpty() ? QString() : win::resolvePath(jetPathGiven);
    const QFileInfo in(jetPath);
    if (jetPath.isEmpty() || !in.exists() || in.isDir())
        throw Error(ErrFileNotFound, win::displayPath(jetPathGiven));
    const QString outPath = outGiven.isEmpty() ? QString() : win::resolvePath(outGiven);
    if (outPath.isEmpty())
        throw Error(ErrInvalidOperation, outGiven);
    // An early answer before the long work of reading; the creation with NewOnly further down is
    // what settles it.
    if (QFileInfo::exists(outPath))
        throw Error(ErrDatabaseExists, outGiven);
    if (!isJetFile(jetPath))
        throw Error(ErrNotADatabase, jetPathGiven);

    // Everything is first loaded into a database in memory. The output file is made afterwards, so
    // a Jet file that cannot be read leaves no file behind.
    QStringList notes;
    Connection mem;
    if (sqlite3_open_v2(":memory:", &mem.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY, nullptr)
        != SQLITE_OK)
        throw Error(ErrGeneric, QStringLiteral("out of memory"));
    sqlite3_extended_result_codes(mem.db, 1);
    // Has to exist before loadJetInto, because store writes the special fields into it.
    createSideTable(mem);
    loadJetInto(mem, jetPath, &notes);

    // The new file is made here, never over an existing one.
    {
        QFile f(outPath);
        // NewOnly makes the test and the creation one step, so a file that appeared since the
        // check above is not overwritten. exists() then tells that case from a place that cannot
        // be written to.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw Error(f.exists() ? ErrDatabaseExists : ErrLocked, outGiven);
    }
    Connection out;
    bool done = false;
    // From here on the file is ours to remove. The guard is declared after out and so runs before
    // it is destroyed; it closes the database first and clears the pointer so that it is not
    // closed again.
    auto removeOnFailure = qScopeGuard([&] {
        if (!done) {
            if (out.db)
                sqlite3_close_v2(out.db);
            out.db = nullptr;
            QFile::remove(outPath);
        }
    });
    // Without the create flag: this opens the empty file just made and fails if it has gone in the
    // meantime.
    if (sqlite3_open_v2(QFile::encodeName(outPath).constData(), &out.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw Error(ErrLocked, outGiven);
    sqlite3_extended_result_codes(out.db, 1);
    makeDefensive(out.db);
    out.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    sqlite3_backup *b = sqlite3_backup_init(out.db, "main", mem.db, "main");
    if (!b)
        out.fail(sqlite3_errcode(out.db), outGiven);
    // -1 copies all pages in one step, so anything but SQLITE_DONE is a failure.
    const int rc = sqlite3_backup_step(b, -1);
    // Called before rc is looked at, since fail leaves the function and the backup must be
    // released before its databases are closed.
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        out.fail(rc, outGiven);
    out.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    sqlite3_close_v2(out.db);
    out.db = nullptr;
    // Set after the file is complete and closed; until then the guard would remove it.
    done = true;
    return notes;
}

} // namespace dao
