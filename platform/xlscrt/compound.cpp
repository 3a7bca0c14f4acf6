/*
 * Moves a workbook stream in and out of an OLE compound file with libgsf, and keeps the lookups
 * from code page to text decoder and from built-in number format to index. Both readers, from
 * memory and from a path, end in readStream, which takes over the input object and copies the
 * workbook child into the caller's array. Both writers go through writeOle and differ in the sink
 * they hand it. Entry points that use the library call initGsf first, and failures return false
 * with a text in an optional error string.
 */
#include "platform/xlscrt/biff.h"

#include "platform/win/codepage.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <QFile>
#include <QStringDecoder>

#include <gsf/gsf-input-stdio.h>

#include <mutex>

namespace xls {

namespace {

void initGsf()
{
    // The once flag lets several threads enter at the same time; late arrivals wait until gsf_init
    // has finished.
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

bool fail(QString *error, const QString &text)
{
    // A null error is allowed. The constant false result lets callers report and return in one
    // statement.
    if (error)
        *error = text;
    return false;
}

} // namespace

static bool readStream(GsfInput *input, QByteArray *stream, QString *error, QStringList *otherParts);

bool readWorkbookStream(const QByteArray &file, QByteArray *stream, QString *error, QStringList *otherParts)
{
    initGsf();
    // A compound file header alone takes 512 bytes, so anything shorter, the empty array included,
    // stops here.
    if (file.size() < 512)
        return fail(error, QStringLiteral("not a workbook file"));
    // FALSE leaves the bytes owned by the caller's array, which the input reads in place. That
    // array must stay alive until readStream has released its objects, which it does before it
    // returns.
    GsfInput *input = gsf_input_memory_new(reinterpret_cast<const guint8 *>(file.constData()), file.size(), FALSE);
    if (!input)
        return fail(error, QStringLiteral("not a workbook file"));
    return readStream(input, stream, error, otherParts);
}

bool readWorkbookStreamFromPath(const QString &path, QByteArray *stream, QString *error, QStringList *otherParts)
{
    initGsf();
    const QByteArray name = QFile::encodeName(path);
    GError *gerr = nullptr;
    GsfInput *input = gsf_input_mmap_new(name.constData(), &gerr);
    if (!input) {
        if (gerr) {
            g_error_free(gerr);
            // GLib wants a null error pointer on entry, so the failure of the mapping is dropped
            // before the plain file reader is tried.
            gerr = nullptr;
        }
        input = gsf_input_stdio_new(name.constData(), &gerr);
    }
    if (!input) {
        if (gerr)
            g_error_free(gerr);
        return fail(error, QStringLiteral("cannot open file"));
    }
    // Until readStream is called the input still belongs to this function, so this early exit has
    // to release it.
    if (gsf_input_size(input) < 512) {
        g_object_unref(input);
        return fail(error, QStringLiteral("not a workbook file"));
    }
    return readStream(input, stream, error, otherParts);
}

// Takes over input.
static bool readStream(GsfInput *input, QByteArray *stream, QString *error, QStringList *otherParts)
{
    // Taken now because input is released below, before the size limit is checked.
    const gsf_off_t fileSize = gsf_input_size(input);
    GError *gerr = nullptr;
    GsfInfile *ole = gsf_infile_msole_new(input, &gerr);
    // The container holds its own reference to the source, so this one can go whether or not the
    // open succeeded.
    g_object_unref(input);
    if (!ole) {
        if (gerr)
            g_error_free(gerr);
        return fail(error, QStringLiteral("not a workbook file (no compound file)"));
    }
    // BIFF8 files name the stream "Workbook" and older ones "Book". When a file has both,
    // "Workbook" wins.
    GsfInput *child = gsf_infile_child_by_name(ole, "Workbook");
    if (!child)
        child = gsf_infile_child_by_name(ole, "Book");
    if (!child) {
        g_object_unref(ole);
        return fail(error, QStringLiteral("not a workbook file (no workbook stream)"));
    }
    // Lists the remaining entries directly under the root; entries inside a storage are not
    // visited.
    if (otherParts) {
        otherParts->clear();
        const int n = gsf_infile_num_children(ole);
        for (int i = 0; i < n; ++i) {
            const char *name = gsf_infile_name_by_index(ole, i);
            const QString part = QString::fromUtf8(name ? name : "");
            // The literals are split after the escape because a hex escape runs on through hex
            // digits: the D of "Document" and the C of "CompObj" would otherwise become part of
            // it.
            if (part != QLatin1String("Workbook") && part != QLatin1String("Book")
                && part != QLatin1String("\x05" "SummaryInformation") && part != QLatin1String("\x05" "DocumentSummaryInformation")
                && part != QLatin1String("\x01" "CompObj"))
                otherParts->append(part);
        }
    }
    bool ok = true;
    const gsf_off_t size = gsf_input_size(child);
    // Checked before the resize, so a damaged length cannot ask for a huge buffer. A file of 10000
    // bytes allows a stream of at most 20000. An empty stream fails too.
    if (size <= 0 || size > fileSize * 2 || size > kMaxFileSize) {
        ok = fail(error, QStringLiteral("workbook stream has a bad size"));
    } else {
        stream->resize(static_cast<qsizetype>(size));
        // By now the array has its new size, so its content means nothing if this read fails.
        if (!gsf_input_read(child, static_cast<size_t>(size), reinterpret_cast<guint8 *>(stream->data())))
            ok = fail(error, QStringLiteral("workbook stream cannot be read"));
    }
    g_object_unref(child);
    g_object_unref(ole);
    return ok;
}

// Wraps data as one child of a new container written to sink. The string itself grows when short:
// 300 bytes become 4096, while 5000 stay as they are. The sink remains the caller's to release.
static bool writeOle(GsfOutput *sink, std::string &data, const char *name)
{
    GsfOutfile *ole = gsf_outfile_msole_new_full(sink, 512, 64);
    if (!ole)
        return false;
    // Spreadsheet programs expect the workbook stream outside the small-block
    // area, so it is padded to 4096 bytes at least.
    if (data.size() < 4096)
        data.resize(4096, '\0');
    GsfOutput *child = gsf_outfile_new_child(ole, name, FALSE);
    bool ok = child && gsf_output_write(child, data.size(), reinterpret_cast<const guint8 *>(data.data()));
    if (child) {
        // The close stands left of the && so that it runs even after a failed write. The child is
        // closed before its container, which completes the file on its own close.
        ok = gsf_output_close(child) && ok;
        g_object_unref(child);
    }
    ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
    g_object_unref(ole);
    return ok;
}

bool saveCompoundFile(std::string &stream, const QString &path, QString *error)
{
    initGsf();
    GError *gerr = nullptr;
    GsfOutput *sink = gsf_output_stdio_new(QFile::encodeName(path).constData(), &gerr);
    if (!sink) {
        // The message belongs to the error object, so it is copied before that is freed.
        const QString why = gerr ? QString::fromUtf8(gerr->message) : QString();
        if (gerr)
            g_error_free(gerr);
        return fail(error, QStringLiteral("cannot write file: ") + why);
    }
    bool ok = writeOle(sink, stream, "Workbook");
    // Closing the file renames the finished temporary file over the target;
    // after a failed write the temporary file is removed instead.
    if (!gsf_output_is_closed(sink))
        ok = gsf_output_close(sink) && ok;
    // The sink's own error says more than the general text below, and must be read before the sink
    // is released.
    if (const GError *e = gsf_output_error(sink); e && error)
        *error = QStringLiteral("cannot write file: ") + QString::fromUtf8(e->message);
    g_object_unref(sink);
    if (!ok && error && error->isEmpty())
        *error = QStringLiteral("cannot write file");
    return ok;
}

// Works on a copy because writeOle may pad the string it is given; the caller's bytes stay
// unchanged.
bool writeCompoundFile(const QByteArray &stream, QByteArray *file, QString *error, const char *name)
{
    std::string data(stream.constData(), static_cast<size_t>(stream.size()));
    return writeCompoundFile(data, file, error, name);
}

bool writeCompoundFile(std::string &data, QByteArray *file, QString *error, const char *name)
{
    initGsf();
    GsfOutput *mem = gsf_output_memory_new();
    bool ok = writeOle(mem, data, name);
    if (ok) {
        // These bytes belong to the memory sink, so they are copied into the result before the
        // unref.
        const guint8 *bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(mem));
        const gsf_off_t size = gsf_output_size(mem);
        *file = QByteArray(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size));
    }
    if (!gsf_output_is_closed(mem))
        gsf_output_close(mem);
    g_object_unref(mem);
    if (!ok)
        return fail(error, QStringLiteral("cannot make compound file"));
    return true;
}

namespace {

// The converter name of a code page a workbook may name; nullptr when there
// is none.
const char *codePageName(int codePage)
{
    // Several numbers may share a converter, as 10000 and 32768 do. Page 936 is absent because
    // both callers handle it before they look here.
    static const struct {
        int page;
        const char *name;
    } pages[] = {
        {367, "US-ASCII"},        {437, "IBM437"},          {737, "IBM737"},         {775, "IBM775"},
        {850, "IBM850"},          {852, "IBM852"},          {855, "IBM855"},         {857, "IBM857"},
        {858, "IBM00858"},        {860, "IBM860"},          {861, "IBM861"},         {862, "IBM862"},
        {863, "IBM863"},          {864, "IBM864"},          {865, "IBM865"},         {866, "IBM866"},
        {869, "IBM869"},          {874, "windows-874"},     {932, "Shift_JIS"},      {949, "windows-949"},
        {950, "Big5"},            {1200, "UTF-16LE"},       {1250, "windows-1250"},  {1251, "windows-1251"},
        {1252, "windows-1252"},   {1253, "windows-1253"},   {1254, "windows-1254"},  {1255, "windows-1255"},
        {1256, "windows-1256"},   {1257, "windows-1257"},   {1258, "windows-1258"},  {10000, "macintosh"},
        {10006, "x-mac-greek"},   {10007, "x-mac-cyrillic"}, {10029, "x-mac-centraleurroman"},
        {10079, "x-mac-icelandic"}, {10081, "x-mac-turkish"}, {21010, "UTF-16LE"},  {32768, "macintosh"},
        {32769, "windows-1252"},  {65001, "UTF-8"},
    };
    for (const auto &p : pages)
        if (p.page == codePage)
            return p.name;
    return nullptr;
}

} // namespace

bool codePageKnown(int codePage)
{
    if (codePage == 936)
        return true;
    const char *name = codePageName(codePage);
    // A table entry is not enough: which converters exist depends on the Qt build, so one is made
    // as a test.
    return name && QStringDecoder(name).isValid();
}

QString decodeCodePage(const char *bytes, qsizetype size, int codePage)
{
    if (codePage == 936)
        return win::fromGbk(bytes, size);
    if (const char *name = codePageName(codePage)) {
        // A new decoder for each call keeps an incomplete character at the end of one string from
        // affecting the next.
        QStringDecoder decoder(name);
        if (decoder.isValid())
            return decoder.decode(QByteArrayView(bytes, size));
    }
    return QString::fromLatin1(bytes, size); // not reached: the book was refused
}

// The position is the format index, 0 to 49, and nullptr marks an index without a fixed text here.
// The escaped question marks keep the compiler from seeing a trigraph.
static const char *const kBuiltinFormats[] = {
    "General", "0", "0.00", "#,##0", "#,##0.00", nullptr, nullptr, nullptr, nullptr, "0%",
    "0.00%", "0.00E+00", "# ?/?", "# ?\?/?\?", "m/d/yy", "d-mmm-yy", "d-mmm", "mmm-yy", "h:mm AM/PM", "h:mm:ss AM/PM",
    "h:mm", "h:mm:ss", "m/d/yy h:mm", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "#,##0 ;(#,##0)", "#,##0 ;[Red](#,##0)", "#,##0.00;(#,##0.00)",
    "#,##0.00;[Red](#,##0.00)", nullptr, nullptr, nullptr, nullptr, "mm:ss", "[h]:mm:ss", "mm:ss.0", "##0.0E+0", "@"};

// An index without a table text, 41 for example, becomes the character U+0001 followed by "41",
// which builtinNumberFormatIndex turns back into 41.
QString builtinNumberFormat(int index)
{
    if (index >= 0 && index < 50 && kBuiltinFormats[index])
        return QString::fromLatin1(kBuiltinFormats[index]);
    // A format the file format builds in but shows after the system's
    // settings: kept by its number.
    return QStringLiteral("\x01%1").arg(index);
}

int builtinNumberFormatIndex(const QString &format)
{
    if (format.startsWith(QChar(1))) {
        bool ok = false;
        const int n = format.mid(1).toInt(&ok);
        // Custom formats start at 164, so a marker with that number or a higher one is no built-in
        // format and gives -1.
        return ok && n >= 0 && n < 164 ? n : -1;
    }
    for (int i = 0; i < 50; ++i)
        if (kBuiltinFormats[i] && format == QLatin1String(kBuiltinFormats[i]))
            return i;
    return -1;
}

} // namespace xls
