/*
 * Keeps a rich text in a QTextDocument together with one selection, and offers reading, editing,
 * formatting, searching, printing and clipboard work on it. Edits go through cursor_ or a cursor
 * made for the purpose; text and RTF put in at the selection are refused where they would touch
 * protected characters. Paragraph texts, their start positions and the joined text are caches
 * beside the document: a change drops them, unless patchingText_ says that the caller keeps them
 * right itself. typing_ is the format for text put in at a caret and is taken anew whenever the
 * caret moves. Loading sets loading_ to hold back change signals until finishLoad sends them once.
 */
#include "platform/richedit/rich_document.h"

#include "platform/richedit/codepages.h"
#include "platform/richedit/rtf_reader.h"
#include "platform/richedit/rtf_writer.h"
#include "platform/richedit/text_props.h"
#include "platform/win/files.h"

#include "platform/win/codepage.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPagedPaintDevice>
#include <QStringMatcher>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>

namespace richedit {

namespace {

// A font set in pixels reports a point size of -1, so the base font may give no size either; 12
// points then stand in.
double sizeOf(const QTextCharFormat &f, const QFont &base)
{
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
        return f.fontPointSize();
    return base.pointSizeF() > 0 ? base.pointSizeF() : 12.0;
}

// A missing brush and an explicit NoBrush both mean the automatic colour, which setSelColor
// produces by clearing the foreground.
CharColor colorOf(const QTextCharFormat &f)
{
    if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush)
        return CharColor::autoColor();
    return CharColor::of(f.foreground().color().rgb());
}

// The mask drops the vertical flags. A format without any horizontal flag falls through to Left.
Alignment alignmentOf(const QTextBlockFormat &f)
{
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight)
        return Alignment::Right;
    if (a & Qt::AlignHCenter)
        return Alignment::Center;
    if (a & Qt::AlignJustify)
        return Alignment::Justify;
    return Alignment::Left;
}

bool isCjk(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
    case QChar::Script_Yi:
        return true;
    default:
        return false;
    }
}

// Characters that join with their neighbours into one word: letters, digits
// and marks of alphabetic scripts, and the underscore. Ideographs (and kana,
// hangul) are each a word of their own; everything else separates words.
bool joinsWord(QChar c)
{
    // Half of a surrogate pair cannot be classified alone, so characters outside the basic plane
    // separate words.
    if (c.isSurrogate())
        return false;
    if (c == u'_')
        return true;
    if (!c.isLetterOrNumber() && !c.isMark())
        return false;
    return !isCjk(c.unicode());
}

// A place is inside a word only when the characters on both sides join. For "cat" in "concat" at
// 3, the n and the c join, so a whole-word search rejects it; the edges of the text count as
// boundaries.
bool wordBoundary(QStringView text, qsizetype pos)
{
    if (pos <= 0 || pos >= text.size())
        return true;
    return !(joinsWord(text[pos - 1]) && joinsWord(text[pos]));
}

QString normalizeBreaks(const QString &text)
{
    QString t = text;
    // The pair must go first; otherwise "\r\n" would turn into two paragraph ends.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    t.replace(QChar(QChar::ParagraphSeparator), u'\n');
    return t;
}

// Text as the document holds it: paragraph ends as "\n", no other control
// characters but the tab (a file could not carry them back).
QString cleanText(const QString &text)
{
    QString t = normalizeBreaks(text);
    t.removeIf([](QChar c) { return (c.unicode() < 0x20 && c != u'\t' && c != u'\n') || c.unicode() == 0x7F; });
    return t;
}

// The marks at which a frame (a table) begins and ends in the text.
constexpr char16_t kFrameStart = 0xFDD0;
constexpr char16_t kFrameEnd = 0xFDD1;

// The format text typed or inserted at a place takes from the character
// there: never protection (nor picture data, nor being a list item's
// number), and not the colour of a
// protected character, so that text typed after a marker is not grey.
QTextCharFormat insertedFormat(const QTextCharFormat &from)
{
    QTextCharFormat f = from;
    // The colour test reads the protection flag, so it has to come before the flag is cleared
    // below.
    if (f.boolProperty(prop::Protected))
        f.clearForeground();
    f.clearProperty(prop::Protected);
    f.clearProperty(prop::RawPicture);
    f.clearProperty(prop::RawInline);
    f.clearProperty(prop::RawInlineSerial);
    f.clearProperty(prop::RawBefore);
    f.clearProperty(prop::RawAfter);
    f.clearProperty(prop::RawEdgeSerial);
    f.clearProperty(prop::ListText); // typed text is the item's, never its number's
    f.clearProperty(QTextFormat::ObjectIndex);
    return f;
}

// Bit of a pair of adjacent characters in a pair set of bits (a power of
// two). Both characters are case folded, so that the set serves searches
// with and without matching case.
size_t pairBit(QChar a, QChar b, size_t bits)
{
    quint32 h = quint32(a.toCaseFolded().unicode()) * 2654435761u ^ quint32(b.toCaseFolded().unicode()) * 40503u;
    h ^= h >> 15;
    return h & (bits - 1);
}

// Sets one bit for each pair of neighbours; bit 70, for example, is bit 6 of word 1. The set's
// size in bits must be a power of two, since pairBit masks with it.
void addPairs(std::vector<quint64> &set, QStringView t)
{
    const size_t bits = set.size() * 64;
    for (qsizetype i = 1; i < t.size(); ++i) {
        const size_t b = pairBit(t[i - 1], t[i], bits);
        set[b / 64] |= quint64(1) << (b % 64);
    }
}

// False proves that some pair of t does not occur in the text behind the set, so t cannot be in
// it. True proves nothing, as different pairs can share a bit. A text of one character has no
// pairs and gives true.
bool hasPairs(const std::vector<quint64> &set, QStringView t)
{
    const size_t bits = set.size() * 64;
    for (qsizetype i = 1; i < t.size(); ++i) {
        const size_t b = pairBit(t[i - 1], t[i], bits);
        if (!(set[b / 64] & (quint64(1) << (b % 64))))
            return false;
    }
    return true;
}

} // namespace

RichDocument::RichDocument(QObject *parent) : QObject(parent), doc_(new QTextDocument(this)), cursor_(doc_)
{
    doc_->setUndoRedoEnabled(true);
    // contentsChange comes only while a layout exists; contentsChanged always
    connect(doc_, &QTextDocument::contentsChanged, this, [this] {
        // While patchingText_ is set, the caller changes no text or follows the change in the
        // caches itself, so they are kept.
        if (!patchingText_)
            invalidateText();
        if (!loading_)
            emit changed();
    });
    // Even an empty document has a block format, so typing_ is usable before the first caret move.
    typing_ = formatBeforeCaret(0);
}

RichDocument::~RichDocument() = default;

void RichDocument::invalidateText()
{
    textValid_ = false;
    parasValid_ = false;
}

// Rebuilds the parallel lists of paragraph texts and start positions from the document's blocks.
// The pair sets are only made room for, empty; pairsOf fills each when a search first asks for it.
// References into these lists do not outlast a rebuild.
void RichDocument::ensureParagraphs() const
{
    if (parasValid_)
        return;
    paraText_.clear();
    paraStart_.clear();
    paraPairs_.clear();
    paraText_.reserve(size_t(doc_->blockCount()));
    paraStart_.reserve(size_t(doc_->blockCount()));
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
        paraText_.push_back(b.text());
        paraStart_.push_back(b.position());
    }
    paraPairs_.resize(paraText_.size());
    searchesSinceBuild_ = 0;
    parasValid_ = true;
}

const std::vector<quint64> &RichDocument::pairsOf(size_t i) const
{
    // An empty set means "not built yet". A built one has at least one word, even for an empty
    // paragraph, so the two cannot be confused.
    std::vector<quint64> &set = paraPairs_[i];
    if (set.empty()) {
        // about eight bits per character, 64 to 8192 bits
        size_t bits = 64;
        // A paragraph of 100 characters asks for 800 bits and gets 1024, the next power of two,
        // which pairBit needs for its mask.
        while (bits < 8192 && bits < size_t(paraText_[i].size()) * 8)
            bits *= 2;
        set.assign(bits / 64, 0);
        addPairs(set, paraText_[i]);
    }
    return set;
}

// Follows a replacement within one paragraph in the paragraph texts.
void RichDocument::patchParagraph(int pos, int removed, const QString &inserted)
{
    // Expects parasValid_ to hold and paraStart_ to show the state before the edit. pos is the
    // place of the edit in the document; the removed characters and the new text must lie within
    // this one paragraph.
    const size_t i = size_t(paragraphAt(pos));
    QString &t = paraText_[i];
    const qsizetype at = pos - paraStart_[i];
    t.replace(at, removed, inserted);
    if (!paraPairs_[i].empty()) {
        // the pairs the new text makes with itself and its neighbours join
        // the set; pairs that went stay (the set may hold more than there is)
        const qsizetype from = std::max<qsizetype>(0, at - 1);
        // One character on either side is included. After "XY" is put in at 3, the slice holds the
        // characters 2 to 5 and so the three pairs 2-3, 3-4 and 4-5. After a pure removal it holds
        // the one pair that now meets at the gap.
        const qsizetype to = std::min(t.size(), at + inserted.size() + 1);
        addPairs(paraPairs_[i], QStringView(t).mid(from, to - from));
    }
    const int delta = int(inserted.size()) - removed;
    // The edited paragraph keeps its start; those after it move by the change in length.
    if (delta != 0)
        for (size_t j = i + 1; j < paraStart_.size(); ++j)
            paraStart_[j] += delta;
    // The joined text is dropped rather than patched, and plainText builds it again from the
    // paragraphs on demand.
    textValid_ = false;
}

int RichDocument::paragraphAt(int pos) const
{
    // Finds the last paragraph that starts at or before pos. With starts 0, 6 and 10, position 5
    // gives paragraph 0 and position 6 gives paragraph 1. The starts must have been built before.
    const auto it = std::upper_bound(paraStart_.begin(), paraStart_.end(), pos);
    return std::max(0, int(it - paraStart_.begin()) - 1);
}

// Joins the paragraphs with one character between them, just as the document counts, so an index
// into this text is also a document position; selText and the marker search rely on that. The
// returned reference is to the cache, whose content changes with the next rebuild.
const QString &RichDocument::plainText() const
{
    if (!textValid_) {
        ensureParagraphs();
        textCache_.clear();
        textCache_.reserve(doc_->characterCount());
        for (size_t i = 0; i < paraText_.size(); ++i) {
            textCache_ += paraText_[i];
            if (i + 1 < paraText_.size()) {
                // a paragraph ends in a paragraph separator or, where a table
                // or frame begins or ends, in the frame's own mark
                const int sep = paraStart_[i] + int(paraText_[i].size());
                // (the edges of a table and of its cells read as paragraph ends)
                const QChar c = doc_->characterAt(sep);
                const bool end = c == QChar(QChar::ParagraphSeparator) || c == QChar(0xFDD0) || c == QChar(0xFDD1);
                textCache_ += end ? QChar(u'\n') : c;
            }
        }
        textValid_ = true;
    }
    return textCache_;
}

// ---- files ------------------------------------------------------------------

bool RichDocument::loadRtf(const QByteArray &rtf, QString *error)
{
    RtfContent content;
    // Parsing into a separate content first means that a bad file leaves the present document
    // untouched.
    if (!parseRtf(rtf, content, error))
        return false;
    loading_ = true;
    // The default font is read before clear() and set again after it, so loading does not depend
    // on what clear() does to it.
    const QFont base = doc_->defaultFont();
    // Switching undo off also empties the undo stack, so a load cannot be undone and no earlier
    // step can be replayed on the new text.
    doc_->setUndoRedoEnabled(false);
    doc_->clear();
    doc_->setDefaultFont(base);
    {
        QTextCursor c(doc_);
        c.beginEditBlock();
        insertRtfContent(c, content, true);
        c.endEditBlock();
    }
    finishLoad();
    return true;
}

// Common end of loadRtf and setText, which both come here with loading_ set and undo off. The
// caches go and the cursor is made anew at 0 before any signal, so receivers see the finished
// state. loading_ is cleared before the signals, and changed() is then sent once for the whole
// load.
void RichDocument::finishLoad()
{
    doc_->setUndoRedoEnabled(true);
    doc_->setModified(false);
    invalidateText();
    cursor_ = QTextCursor(doc_);
    cursor_.setPosition(0);
    loading_ = false;
    caretMoved();
    emit cursorSetByProgram();
    emit changed();
    emit selChanged();
}

bool RichDocument::loadFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return loadRtf(f.readAll(), error);
}

QByteArray RichDocument::textRtf() const
{
    return writeRtf(*doc_);
}

bool RichDocument::saveFile(const QString &path, QString *error) const
{
    return win::writeFileAtomically(path, textRtf(), error);
}

QString RichDocument::text() const
{
    return plainText();
}

int RichDocument::length() const
{
    // The document counts the end of its last paragraph as a character, so an empty document has a
    // count of 1 and a length of 0.
    return doc_->characterCount() - 1;
}

void RichDocument::setText(const QString &text)
{
    loading_ = true;
    const QFont base = doc_->defaultFont();
    // Copied before the document is cleared: the new text takes the format that typing had at the
    // old caret.
    const QTextCharFormat fmt = typing_;
    doc_->setUndoRedoEnabled(false);
    doc_->clear();
    doc_->setDefaultFont(base);
    {
        QTextCursor c(doc_);
        // The first paragraph exists already, so its format is set directly; later ones get theirs
        // from insertBlock. An empty paragraph keeps the format this way.
        c.setBlockCharFormat(fmt);
        const QStringList paras = cleanText(text).split(u'\n');
        for (qsizetype i = 0; i < paras.size(); ++i) {
            if (i > 0)
                c.insertBlock(QTextBlockFormat(), fmt);
            c.insertText(paras[i], fmt);
        }
    }
    finishLoad();
}

// ---- selection ----------------------------------------------------------------

int RichDocument::selStart() const
{
    return cursor_.selectionStart();
}

int RichDocument::selLength() const
{
    return cursor_.selectionEnd() - cursor_.selectionStart();
}

// Values outside the text are clamped rather than refused: in a text of length 10, select(8, 5)
// selects two characters and select(-3, 0) puts the caret at 0. The anchor is at the start and the
// caret at the end of the selection.
void RichDocument::select(int start, int length)
{
    const int n = this->length();
    start = std::clamp(start, 0, n);
    length = std::clamp(length, 0, n - start);
    cursor_.setPosition(start);
    if (length > 0)
        cursor_.setPosition(start + length, QTextCursor::KeepAnchor);
    caretMoved();
    emit cursorSetByProgram();
    emit selChanged();
}

void RichDocument::setSelStart(int pos)
{
    select(pos, 0);
}

void RichDocument::setSelLength(int length)
{
    select(selStart(), length);
}

// Takes over a cursor that was moved elsewhere, as long as it belongs to this document.
// cursorSetByProgram is not sent, in contrast to select, and selChanged only if the anchor or the
// position differs.
void RichDocument::adoptCursor(const QTextCursor &c)
{
    if (c.document() != doc_)
        return;
    const bool same = c.anchor() == cursor_.anchor() && c.position() == cursor_.position();
    cursor_ = c;
    caretMoved();
    if (!same)
        emit selChanged();
}

QTextCharFormat RichDocument::charFormatAt(int pos) const
{
    // A position past the text reads the last character.
    pos = std::clamp(pos, 0, std::max(0, length() - 1));
    if (length() == 0)
        return doc_->begin().charFormat();
    // A paragraph end carries the format of the block it opens. (A cursor at
    // a block start would report the block's first character instead.)
    if (doc_->characterAt(pos) == QChar(QChar::ParagraphSeparator))
        return doc_->findBlock(pos + 1).charFormat();
    QTextCursor c(doc_);
    // A cursor reports the format of the character before it, hence the step of one to read the
    // character at pos.
    c.setPosition(pos + 1);
    return c.charFormat();
}

QTextCharFormat RichDocument::formatBeforeCaret(int pos) const
{
    if (length() == 0)
        return doc_->begin().charFormat();
    // At the start of the text nothing stands before the caret, so the first character gives the
    // format.
    return charFormatAt(pos > 0 ? pos - 1 : 0);
}

void RichDocument::caretMoved()
{
    // With a selection typing_ stays as it is; setSelText takes the format of the first selected
    // character instead.
    if (cursor_.hasSelection())
        return;
    typing_ = insertedFormat(formatBeforeCaret(cursor_.position()));
}

QString RichDocument::selText() const
{
    return plainText().mid(selStart(), selLength());
}

// Replaces the selection without looking at protection; setSelText asks canEdit before it comes
// here. The format is stripped by insertedFormat, so the new text is unprotected whatever it
// replaces.
bool RichDocument::insertPlain(const QString &text, const QTextCharFormat &format)
{
    const QTextCharFormat fmt = insertedFormat(format);
    const QString clean = cleanText(text);
    const QStringList paras = clean.split(u'\n');
    // text put into one paragraph is followed in the paragraph texts
    const int s = cursor_.selectionStart();
    const int e = cursor_.selectionEnd();
    // Patching needs valid paragraph texts, new text without a paragraph end and a selection
    // within one block; otherwise the number of paragraphs may change and the lists must be
    // rebuilt.
    const bool patch = parasValid_ && paras.size() == 1 && doc_->findBlock(s) == doc_->findBlock(e);
    patchingText_ = patch;
    cursor_.beginEditBlock();
    cursor_.removeSelectedText();
    for (qsizetype i = 0; i < paras.size(); ++i) {
        // Each further paragraph copies the block format at the cursor, so alignment carries on
        // through inserted lines.
        if (i > 0)
            cursor_.insertBlock(cursor_.blockFormat(), fmt);
        if (!paras[i].isEmpty())
            cursor_.insertText(paras[i], fmt);
    }
    cursor_.endEditBlock();
    patchingText_ = false;
    if (patch)
        patchParagraph(s, e - s, clean);
    else
        invalidateText(); // also inside a caller's edit block
    return true;
}

bool RichDocument::setSelText(const QString &text)
{
    if (!canEdit(selStart(), selLength()))
        return false;
    // Read before the replacement, because the character that gives the format is about to be
    // removed.
    const QTextCharFormat fmt = cursor_.hasSelection() ? charFormatAt(selStart()) : typing_;
    insertPlain(text, fmt);
    caretMoved();
    emit cursorSetByProgram();
    emit selChanged();
    return true;
}

QByteArray RichDocument::selRtf() const
{
    return writeRtf(*doc_, selStart(), selStart() + selLength());
}

bool RichDocument::setSelRtf(const QByteArray &rtf)
{
    if (!canEdit(selStart(), selLength()))
        return false;
    // Data that is not RTF is taken as plain GBK text and follows the path of setSelText with its
    // checks and signals.
    if (!looksLikeRtf(rtf))
        return setSelText(win::fromGbk(rtf));
    RtfContent content;
    // Parsed before the selection is removed, so an unreadable fragment costs no text.
    if (!parseRtf(rtf, content))
        return false;
    cursor_.beginEditBlock();
    cursor_.removeSelectedText();
    insertRtfContent(cursor_, content, false);
    cursor_.endEditBlock();
    // Needed here and not left to contentsChanged: inside an outer edit block that signal comes
    // only when the outer block closes, while caretMoved and the signals below read at once.
    invalidateText();
    caretMoved();
    emit cursorSetByProgram();
    emit selChanged();
    return true;
}

// ---- protection ---------------------------------------------------------------

bool RichDocument::isProtectedAt(int pos) const
{
    if (pos < 0 || pos >= length())
        return false;
    // A paragraph end does not count as protected, whatever format its block carries.
    if (doc_->characterAt(pos) == QChar(QChar::ParagraphSeparator))
        return false;
    return charFormatAt(pos).boolProperty(prop::Protected);
}

// Tests the half-open range from start to end, fragment by fragment. Paragraph ends belong to no
// fragment, so a range holding nothing else is unprotected.
bool RichDocument::anyProtected(int start, int end) const
{
    if (start >= end)
        return false;
    for (QTextBlock b = doc_->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.position() >= end)
                break;
            if (f.position() + f.length() <= start)
                continue;
            if (f.charFormat().boolProperty(prop::Protected))
                return true;
        }
    }
    return false;
}

bool RichDocument::canEdit(int start, int length) const
{
    if (length > 0)
        return !anyProtected(start, start + length);
    // A caret is refused only between two protected characters. With 5 to 8 protected, text may go
    // in at 5 and at 9, but not at 6, 7 or 8.
    return !(isProtectedAt(start - 1) && isProtectedAt(start));
}

// ---- formats ------------------------------------------------------------------

template <typename Fn> void RichDocument::forEachSelectedFormat(Fn fn) const
{
    // Hands fn the format of each text fragment the selection touches, until fn returns false. For
    // a caret, fn gets one format, that of the character before it.
    const int s = selStart();
    const int e = s + selLength();
    if (s == e) {
        fn(formatBeforeCaret(s));
        return;
    }
    bool any = false;
    for (QTextBlock b = doc_->findBlock(s); b.isValid() && b.position() < e; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.position() >= e)
                break;
            if (f.position() + f.length() <= s)
                continue;
            any = true;
            if (!fn(f.charFormat()))
                return;
        }
    }
    if (!any)
        fn(charFormatAt(s)); // only paragraph ends selected
}

// Gives the value that all selected formats share, or nothing when they differ. The lambda returns
// false at the first difference, which ends the walk early. Values are compared with ==, so sizes
// must match exactly.
template <typename T, typename Get> std::optional<T> RichDocument::common(Get get) const
{
    std::optional<T> value;
    bool mixed = false;
    forEachSelectedFormat([&](const QTextCharFormat &f) {
        const T v = get(f);
        if (!value)
            value = v;
        else if (!(*value == v))
            mixed = true;
        return !mixed;
    });
    if (mixed)
        return std::nullopt;
    return value;
}

std::optional<bool> RichDocument::selBold() const
{
    // Weights above Medium count as bold, so a demi-bold font from a file does as well, while
    // setSelBold writes just Bold or Normal.
    return common<bool>([](const QTextCharFormat &f) { return f.fontWeight() > QFont::Medium; });
}

std::optional<bool> RichDocument::selItalic() const
{
    return common<bool>([](const QTextCharFormat &f) { return f.fontItalic(); });
}

std::optional<bool> RichDocument::selUnderline() const
{
    return common<bool>([](const QTextCharFormat &f) { return f.underlineStyle() != QTextCharFormat::NoUnderline; });
}

std::optional<bool> RichDocument::selStrikeThru() const
{
    return common<bool>([](const QTextCharFormat &f) { return f.fontStrikeOut(); });
}

std::optional<QString> RichDocument::selFontName() const
{
    const QFont base = doc_->defaultFont();
    return common<QString>([&](const QTextCharFormat &f) { return fontFamilyOf(f, base.family()); });
}

std::optional<double> RichDocument::selFontSize() const
{
    const QFont base = doc_->defaultFont();
    return common<double>([&](const QTextCharFormat &f) { return sizeOf(f, base); });
}

std::optional<bool> RichDocument::selProtected() const
{
    return common<bool>([](const QTextCharFormat &f) { return f.boolProperty(prop::Protected); });
}

std::optional<CharColor> RichDocument::selColor() const
{
    return common<CharColor>([](const QTextCharFormat &f) { return colorOf(f); });
}

std::optional<Alignment> RichDocument::selAlignment() const
{
    const int s = selStart();
    const int e = s + selLength();
    const QTextBlock first = doc_->findBlock(s);
    // The last selected character decides, not the end position. With a paragraph at 0 to 5 and
    // the next from 6, the selection 0 to 6 covers the first paragraph only. The max keeps a caret
    // in its own paragraph.
    const QTextBlock last = doc_->findBlock(std::max(s, e - 1));
    const Alignment a = alignmentOf(first.blockFormat());
    if (a == Alignment::Justify)
        return std::nullopt; // no state of the editor's
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (alignmentOf(b.blockFormat()) != a)
            return std::nullopt;
        if (b == last)
            break;
    }
    return a;
}

FormatResult RichDocument::applyCharFormat(bool protectedTakesIt,
                                           const std::function<void(QTextCharFormat &)> &edit)
{
    // Works in two passes: collect the pieces with their formats, then write them back edited. A
    // caret has no pieces; there the edit goes to typing_, whose protection flag is cleared again
    // at once.
    const int s = selStart();
    const int e = s + selLength();
    if (s == e) {
        edit(typing_);
        typing_.clearProperty(prop::Protected);
        return {};
    }
    FormatResult result;
    // Fragments are collected first: changing formats may merge them.
    struct Piece { int start; int end; QTextCharFormat format; };
    std::vector<Piece> pieces;
    for (QTextBlock b = doc_->findBlock(s); b.isValid() && b.position() < e; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int fs = std::max(f.position(), s);
            const int fe = std::min(f.position() + f.length(), e);
            if (fs >= fe)
                continue;
            if (!protectedTakesIt && f.charFormat().boolProperty(prop::Protected)) {
                // Protected pieces are left out, but the rest is still formatted, and the result
                // carries the refusal along.
                result.refusal = FormatRefusal::ProtectedText;
                continue;
            }
            pieces.push_back({fs, fe, f.charFormat()});
        }
        // the paragraph end inside the selection keeps in step with its text
        // (the start or end of a table is none: a format set across it would
        // span cells)
        const int sep = b.position() + b.length() - 1;
        if (sep >= s && sep < e && b.next().isValid() && doc_->characterAt(sep) == QChar(QChar::ParagraphSeparator))
            pieces.push_back({sep, sep + 1, b.next().charFormat()});
    }
    const auto isParagraphEnd = [this](const Piece &p) {
        return p.end - p.start == 1 && doc_->characterAt(p.start) == QChar(QChar::ParagraphSeparator);
    };
    // all_of is also true for an empty list, so a selection of nothing but protected text ends
    // here. Paragraph ends alone do not count as something to format.
    if (result.refusal != FormatRefusal::None && std::all_of(pieces.begin(), pieces.end(), isParagraphEnd))
        return {false, result.refusal}; // only protected text selected: nothing to format
    QTextCursor c(doc_);
    patchingText_ = true; // formats change no text
    c.beginEditBlock();
    // Formatting moves no characters, so the positions collected above hold through the whole
    // loop.
    for (Piece &p : pieces) {
        QTextCharFormat f = p.format;
        edit(f);
        f.clearProperty(QTextFormat::ObjectIndex);
        c.setPosition(p.start);
        c.setPosition(p.end, QTextCursor::KeepAnchor);
        if (isParagraphEnd(p)) {
            f.clearProperty(prop::Protected);
            // p.end is the first position of the next block, so this sets the format of the block
            // that the paragraph end opens. Protection is taken out first, since a paragraph end
            // carries none.
            c.setPosition(p.end);
            c.setBlockCharFormat(f);
        } else {
            c.setCharFormat(f);
        }
    }
    c.endEditBlock();
    patchingText_ = false;
    return result;
}

FormatResult RichDocument::setSelBold(bool on)
{
    return applyCharFormat(true, [on](QTextCharFormat &f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
}

FormatResult RichDocument::setSelItalic(bool on)
{
    return applyCharFormat(true, [on](QTextCharFormat &f) { f.setFontItalic(on); });
}

FormatResult RichDocument::setSelUnderline(bool on)
{
    return applyCharFormat(true, [on](QTextCharFormat &f) {
        f.clearProperty(prop::UnderlineWord);
        f.setUnderlineStyle(on ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline);
    });
}

FormatResult RichDocument::setSelStrikeThru(bool on)
{
    // not among the formats a marker hands on to its value
    return applyCharFormat(false, [on](QTextCharFormat &f) { f.setFontStrikeOut(on); });
}

FormatResult RichDocument::setSelFontName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return {false, FormatRefusal::BadValue};
    return applyCharFormat(true, [&n](QTextCharFormat &f) {
        // The single-family property is dropped so that the list set next is the one place in the
        // format that names a font.
        f.clearProperty(QTextFormat::FontFamily);
        f.setFontFamilies(QStringList{n});
    });
}

FormatResult RichDocument::setSelFontSize(double points)
{
    // Written as a negation so that NaN, for which each comparison is false, is refused along with
    // zero, negative and oversized values.
    if (!(points > 0 && points <= kMaxFontSize))
        return {false, FormatRefusal::BadValue};
    return applyCharFormat(true, [points](QTextCharFormat &f) { f.setFontPointSize(points); });
}

void RichDocument::setSelProtected(bool on)
{
    if (selLength() == 0)
        return; // a caret has no character to protect; typed text never is
    applyCharFormat(true, [on](QTextCharFormat &f) {
        if (on)
            f.setProperty(prop::Protected, true);
        else
            f.clearProperty(prop::Protected);
    });
}

void RichDocument::setSelColor(CharColor color)
{
    applyCharFormat(true, [color](QTextCharFormat &f) {
        // Automatic means no foreground at all rather than black; colorOf reads that back as
        // automatic.
        if (color.automatic)
            f.clearForeground();
        else
            f.setForeground(QColor::fromRgb(color.rgb | 0xFF000000u));
    });
}

void RichDocument::setSelAlignment(Alignment a)
{
    QTextBlockFormat f;
    switch (a) {
    case Alignment::Left: f.setAlignment(Qt::AlignLeft); break;
    case Alignment::Right: f.setAlignment(Qt::AlignRight); break;
    case Alignment::Center: f.setAlignment(Qt::AlignHCenter); break;
    case Alignment::Justify: f.setAlignment(Qt::AlignJustify); break;
    }
    // Merging a format that holds nothing but the alignment leaves indents, spacing and other
    // block settings alone. A copy of the cursor is enough, since the selection itself does not
    // change.
    QTextCursor c = cursor_;
    c.mergeBlockFormat(f);
}

// ---- find ---------------------------------------------------------------------

// Searches the text paragraph by paragraph (for text without paragraph
// ends): no copy of the whole text is needed after a replacement.
int RichDocument::findInParagraphs(const QString &needle, int start, int end, int options) const
{
    ensureParagraphs();
    const Qt::CaseSensitivity cs = (options & FindMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QStringMatcher matcher(needle, cs); // prepared once for all paragraphs
    // pairs of characters outside the basic plane fold as a whole, not by
    // halves: such a text is searched without the pair sets
    const bool usePairs = searchesSinceBuild_++ > 0 && needle.size() > 1 && (cs == Qt::CaseSensitive ||
                                                std::none_of(needle.begin(), needle.end(),
                                                             [](QChar c) { return c.isSurrogate(); }));
    for (size_t i = size_t(paragraphAt(start)); i < paraText_.size(); ++i) {
        const int ps = paraStart_[i];
        if (ps >= end)
            break;
        // Positions within a paragraph are relative to its start ps and are turned back into
        // document positions when a hit is returned.
        const QString &t = paraText_[i];
        if (usePairs && t.size() >= needle.size() && !hasPairs(pairsOf(i), needle))
            continue;
        // Cuts the paragraph at the search end, so that a hit must end by then and not merely
        // begin before it.
        const qsizetype limit = std::min<qsizetype>(t.size(), end - ps);
        const QStringView hay = QStringView(t).left(limit);
        // The start matters in the first paragraph alone; in later ones start - ps is negative and
        // the search begins at 0.
        qsizetype from = std::max(0, start - ps);
        while (from + needle.size() <= limit) {
            const qsizetype hit = matcher.indexIn(hay, from);
            if (hit < 0)
                break;
            // a paragraph's edges are word boundaries
            if (!(options & FindWholeWord) || (wordBoundary(t, hit) && wordBoundary(t, hit + needle.size())))
                return ps + int(hit);
            // After a rejected hit the search goes on one character later. For the whole word
            // "cat" in "concat cat", the hit at 3 fails, and the next search, from 4, finds the
            // one at 7.
            from = hit + 1;
        }
    }
    return -1;
}

// The first hit of needle (breaks normalized) within [start, end), or -1.
int RichDocument::findHit(const QString &needle, int start, int end, int options) const
{
    const int n = length();
    // A negative end stands for the end of the text, which is what replaceAll passes.
    if (end < 0 || end > n)
        end = n;
    start = std::max(0, start);
    if (needle.isEmpty() || start >= end)
        return -1;
    // text that spans paragraphs (or holds a frame mark) is searched whole
    const bool oneParagraph = std::none_of(needle.begin(), needle.end(), [](QChar c) {
        return c == u'\n' || c == kFrameStart || c == kFrameEnd;
    });
    if (oneParagraph)
        return findInParagraphs(needle, start, end, options);
    const QString &text = plainText();
    // Cutting the text at end keeps hits from reaching past it, while the word tests below still
    // see the whole text.
    const QStringView hay = QStringView(text).left(end);
    const Qt::CaseSensitivity cs = (options & FindMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype from = start;
    while (true) {
        const qsizetype hit = hay.indexOf(needle, from, cs);
        if (hit < 0)
            return -1;
        if (!(options & FindWholeWord) || (wordBoundary(text, hit) && wordBoundary(text, hit + needle.size())))
            return int(hit);
        from = hit + 1;
    }
}

int RichDocument::find(const QString &what, int start, int end, int options)
{
    // Normalizing makes "\r\n" one character, as in the document, so the needle's size is also the
    // length to select.
    const QString needle = normalizeBreaks(what);
    const int hit = findHit(needle, start, end, options);
    if (hit >= 0 && !(options & FindNoHighlight))
        select(hit, int(needle.size()));
    return hit;
}

int RichDocument::replaceAll(const QString &what, const QString &with, int options, int start, bool unprotect,
                             CharColor color)
{
    const QString needle = normalizeBreaks(what);
    if (needle.isEmpty())
        return 0;
    // The occurrences in the text as it stands, left to right, each search
    // going on after the one found: what a replacement puts in is never
    // searched (nor does it join the text after it into a new occurrence).
    std::vector<Replacement> hits;
    const int len = int(needle.size());
    // Searching on from hit + len keeps the hits apart: "aa" in "aaaa" is found at 0 and 2, not at
    // 1.
    for (int hit = findHit(needle, std::max(0, start), -1, options); hit >= 0;
         hit = findHit(needle, hit + len, -1, options))
        hits.push_back({hit, len, with});
    if (hits.empty())
        return 0;
    if (!unprotect) {
        // occurrences touching protected text stay as they are
        const std::vector<std::pair<int, int>> runs = protectedRuns();
        std::erase_if(hits, [&runs](const Replacement &r) {
            // the first run ending after the start decides
            const auto it = std::upper_bound(runs.begin(), runs.end(), r.start,
                                             [](int pos, const std::pair<int, int> &run) { return pos < run.second; });
            return it != runs.end() && it->first < r.start + r.length;
        });
    }
    return replaceRanges(hits, unprotect, color);
}

// Gives the protected ranges in ascending order, end excluded, with touching fragments joined. A
// paragraph end lies between two blocks, so runs do not join across it. The order and the gaps are
// what the binary search in replaceAll relies on.
std::vector<std::pair<int, int>> RichDocument::protectedRuns() const
{
    std::vector<std::pair<int, int>> runs;
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().boolProperty(prop::Protected))
                continue;
            const int s = f.position();
            const int e = s + f.length();
            if (!runs.empty() && runs.back().second == s)
                runs.back().second = e;
            else
                runs.emplace_back(s, e);
        }
    return runs;
}

// Replaces the given ranges as one undo step, leaves the caret after the last replacement and
// returns how many were done. Protection is not checked here; replaceAll filters its hits
// beforehand.
int RichDocument::replaceRanges(const std::vector<Replacement> &ranges, bool unprotect, CharColor color)
{
    // Only ranges in order, apart and inside the text are taken.
    const int n = length();
    std::vector<const Replacement *> todo;
    todo.reserve(ranges.size());
    int last = 0;
    for (const Replacement &r : ranges) {
        // Starting from last = 0 drops negative starts as well. The comparison with n - r.length
        // avoids the sum of start and length, which could overflow.
        if (r.start < last || r.length < 0 || r.start > n - r.length)
            continue;
        todo.push_back(&r);
        last = r.start + r.length;
    }
    if (todo.empty())
        return 0;
    // From the last range to the first, so that the positions of the ranges
    // still to come stay as they were given.
    QTextCursor c(doc_);
    c.beginEditBlock();
    qsizetype shift = 0; // how far the text after the last range moved
    int lastEnd = 0;     // where the last range's text ends, in the text before the change
    for (auto it = todo.rbegin(); it != todo.rend(); ++it) {
        const Replacement &r = **it;
        const QString value = cleanText(r.text);
        // Read before the removal, so that the new text looks like the first character it
        // replaces.
        QTextCharFormat fmt = charFormatAt(r.start);
        if (unprotect) {
            // Protection has to go before insertedFormat runs, which clears the colour of a
            // protected format and so would undo the colour set here.
            fmt.clearProperty(prop::Protected);
            if (color.automatic)
                fmt.clearForeground();
            else
                fmt.setForeground(QColor::fromRgb(color.rgb | 0xFF000000u));
        }
        fmt = insertedFormat(fmt);
        c.setPosition(r.start);
        c.setPosition(r.start + r.length, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        const QStringList paras = value.split(u'\n');
        for (qsizetype k = 0; k < paras.size(); ++k) {
            if (k > 0)
                c.insertBlock(c.blockFormat(), fmt);
            if (!paras[k].isEmpty())
                c.insertText(paras[k], fmt);
        }
        if (it == todo.rbegin())
            lastEnd = r.start + int(value.size());
        else
            shift += value.size() - r.length;
    }
    c.endEditBlock();
    // The caches must go before select, which works on the new text and sends signals to receivers
    // that may read it.
    invalidateText();
    select(int(lastEnd + shift), 0);
    return int(todo.size());
}

// ---- markers ------------------------------------------------------------------

QString RichDocument::markerText(const QString &name)
{
    // The blanks are part of the marker: "Date" gives ten characters, from the blank before "{" to
    // the blank after "}". markerAtCaret finds the edges by those two pairs.
    return u" {_"_qs + name + u"_} "_qs;
}

MarkerResult RichDocument::insertMarker(const QString &name)
{
    // selProtected reads the character before a caret, so a caret right behind a marker is refused
    // too, although canEdit would allow typing there.
    if (selProtected().value_or(false))
        return MarkerResult::CaretProtected;
    if (selLength() > 0)
        return MarkerResult::TextSelected;
    const int c = selStart();
    const QString marker = markerText(name);
    // The edit block makes text, colour and protection one undo step.
    beginEditBlock();
    const bool ok = setSelText(marker);
    if (ok) {
        // The inserted text is selected so that colour and protection apply to just these
        // characters; it stays selected afterwards.
        select(c, int(marker.size()));
        setSelColor(CharColor::of(kMarkerGrey));
        setSelProtected(true);
    }
    endEditBlock();
    return ok ? MarkerResult::Done : MarkerResult::CaretProtected;
}

MarkerResult RichDocument::canDeleteMarker() const
{
    // A caret counts as on a marker when the character before it is protected, so also right
    // behind the marker. A selection with mixed protection reads as no value and gives
    // NotOnMarker.
    if (!selProtected().value_or(false))
        return MarkerResult::NotOnMarker;
    if (selLength() > 0)
        return MarkerResult::ProtectedSelection;
    return MarkerResult::Done;
}

// Returns start and end (excluded) of the marker at the caret. In "x {_a_} y" with the caret at 4,
// the protected run is 1 to 8, the blank and brace at 1 give the start, "} " at 6 gives the end 8,
// and the result is 1 and 8. If no opening or closing is found, the edge of the protected run is
// used.
std::pair<int, int> RichDocument::markerAtCaret() const
{
    const QString &t = plainText();
    const int n = int(t.size());
    const int c = std::clamp(selStart(), 0, n);
    const auto prot = [this](int i) { return isProtectedAt(i); };
    int start = -1;
    int end = -1;
    // the caret right before a marker's opening, or right after its closing
    if (c + 1 < n && t[c] == u' ' && t[c + 1] == u'{' && prot(c) && prot(c + 1))
        start = c;
    else if (c >= 2 && t[c - 2] == u'}' && t[c - 1] == u' ' && prot(c - 2) && prot(c - 1))
        end = c;
    // the protected run around the caret
    int runStart = c;
    // Neighbouring markers form one protected run, so the run only bounds the search; the brace
    // pairs tell the markers apart.
    while (runStart > 0 && prot(runStart - 1))
        --runStart;
    int runEnd = c;
    while (runEnd < n && prot(runEnd))
        ++runEnd;
    if (start < 0) {
        start = runStart;
        // the nearest " {" in the run whose blank lies before the caret
        for (int i = c - 1; i >= runStart; --i) {
            if (i + 1 < runEnd && t[i] == u' ' && t[i + 1] == u'{') {
                start = i;
                break;
            }
        }
    }
    if (end < 0) {
        end = runEnd;
        // Starting one before the caret also finds the closing when the caret stands between "}"
        // and its blank. It does not reach back to the closing of a marker that ends right at the
        // caret.
        const qsizetype close = t.indexOf(u"} "_qs, std::max(0, c - 1));
        if (close >= 0 && close + 1 < runEnd)
            end = int(close) + 2;
    }
    // Keeps the length from going negative, as deleteMarker passes the difference to select.
    return {start, std::max(start, end)};
}

MarkerResult RichDocument::deleteMarker()
{
    const MarkerResult can = canDeleteMarker();
    if (can != MarkerResult::Done)
        return can;
    // The range is found while the text is still protected, since the search depends on the
    // protection flags.
    const auto [start, end] = markerAtCaret();
    beginEditBlock();
    select(start, end - start);
    // Protection must come off first: setSelText asks canEdit and would refuse the protected
    // selection. The edit block lets one undo bring back the text with its protection.
    setSelProtected(false);
    setSelText(QString());
    endEditBlock();
    return MarkerResult::Done;
}

// ---- layout, fonts, printing --------------------------------------------------

void RichDocument::setRightMargin(int twips)
{
    rightMargin_ = std::max(0, twips);
    // A width of -1 tells the document to wrap at no fixed width, so a margin of 0 or less turns
    // the limit off.
    doc_->setTextWidth(rightMargin_ > 0 ? twipsToPixels(rightMargin_) : -1);
    emit rightMarginChanged(rightMargin_);
}

QFont RichDocument::baseFont() const
{
    return doc_->defaultFont();
}

void RichDocument::setBaseFont(const QFont &font)
{
    // Text that carries its own font keeps it; the default serves for what a format leaves open.
    // The same font is written out in f for text still to be typed.
    doc_->setDefaultFont(font);
    QTextCharFormat f;
    f.setFontFamilies(QStringList{font.family()});
    if (font.pointSizeF() > 0)
        f.setFontPointSize(font.pointSizeF());
    f.setFontWeight(font.bold() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(font.italic());
    f.setFontUnderline(font.underline());
    if (length() == 0) {
        const bool wasLoading = loading_;
        // In an empty text the font goes into the first block's format, because charFormatAt reads
        // that one. loading_ holds back changed(), and undo is off, so this neither announces a
        // change nor becomes an undo step. Both are put back to what they were, not simply
        // switched on.
        loading_ = true;
        const bool undo = doc_->isUndoRedoEnabled();
        doc_->setUndoRedoEnabled(false);
        QTextCursor(doc_).setBlockCharFormat(f);
        doc_->setUndoRedoEnabled(undo);
        loading_ = wasLoading;
    }
    // Merging overrides just the font properties in f; a colour chosen for typing stays.
    if (!cursor_.hasSelection())
        typing_.merge(f);
}

bool RichDocument::print(QPagedPaintDevice *device) const
{
    if (!device)
        return false;
    doc_->print(device);
    return true;
}

bool RichDocument::selPrint(QPagedPaintDevice *device) const
{
    // Without a selection the whole document is printed.
    if (selLength() == 0)
        return print(device);
    if (!device)
        return false;
    // The selection is carried over as RTF into a document of its own, so it prints from the top
    // of a page. The base font is set first, since loadRtf keeps the default font it finds.
    RichDocument part;
    part.document()->setDefaultFont(doc_->defaultFont());
    if (!part.loadRtf(selRtf()))
        return false;
    return part.print(device);
}

// ---- clipboard ----------------------------------------------------------------

QMimeData *RichDocument::mimeDataForSelection() const
{
    // The caller owns the result; copy() hands it on to the clipboard, which takes ownership. The
    // same RTF goes out under both type names, with plain text for programs that read no RTF.
    auto *m = new QMimeData;
    const QByteArray rtf = selRtf();
    m->setData(QString::fromLatin1(kRtfMime), rtf);
    m->setData(QString::fromLatin1(kRtfMimeAlt), rtf);
    m->setText(selText());
    return m;
}

// Looks at the formats offered, not at their content, so a later insertMimeData can still refuse
// the data, for instance when the selection is protected.
bool RichDocument::canInsertMimeData(const QMimeData *data)
{
    return data && (data->hasFormat(QString::fromLatin1(kRtfMime)) ||
                    data->hasFormat(QString::fromLatin1(kRtfMimeAlt)) || data->hasText());
}

bool RichDocument::insertMimeData(const QMimeData *data)
{
    if (!data)
        return false;
    // RTF is preferred over plain text. Data under an RTF type that does not look like RTF is
    // passed over, and the plain text gets its turn.
    for (const char *mime : {kRtfMime, kRtfMimeAlt}) {
        if (data->hasFormat(QString::fromLatin1(mime))) {
            const QByteArray rtf = data->data(QString::fromLatin1(mime));
            if (looksLikeRtf(rtf))
                return setSelRtf(rtf);
        }
    }
    if (data->hasText())
        return setSelText(data->text());
    return false;
}

bool RichDocument::copy() const
{
    if (selLength() == 0)
        return false;
    QGuiApplication::clipboard()->setMimeData(mimeDataForSelection());
    return true;
}

bool RichDocument::cut()
{
    // Checked before copying, so a refused cut leaves the clipboard as it was.
    if (selLength() == 0 || !canEdit(selStart(), selLength()))
        return false;
    copy();
    return setSelText(QString());
}

bool RichDocument::paste()
{
    return insertMimeData(QGuiApplication::clipboard()->mimeData());
}

bool RichDocument::clipboardHasRtf()
{
    const QMimeData *m = QGuiApplication::clipboard()->mimeData();
    return m && (m->hasFormat(QString::fromLatin1(kRtfMime)) || m->hasFormat(QString::fromLatin1(kRtfMimeAlt)));
}

// ---- undo -----------------------------------------------------------------------

bool RichDocument::undo()
{
    if (!doc_->isUndoAvailable())
        return false;
    // Passing cursor_ lets the document place it where the undone change was. The caches go and
    // typing_ is taken anew before the signals, so receivers read the restored text.
    doc_->undo(&cursor_);
    invalidateText();
    caretMoved();
    emit cursorSetByProgram();
    emit selChanged();
    return true;
}

bool RichDocument::redo()
{
    if (!doc_->isRedoAvailable())
        return false;
    doc_->redo(&cursor_);
    invalidateText();
    caretMoved();
    emit cursorSetByProgram();
    emit selChanged();
    return true;
}

bool RichDocument::isUndoAvailable() const
{
    return doc_->isUndoAvailable();
}

void RichDocument::beginEditBlock()
{
    // Calls may nest: only the outermost one opens a block on the cursor, so insertMarker and
    // deleteMarker still give one undo step inside a caller's own block.
    if (editDepth_++ == 0)
        cursor_.beginEditBlock();
}

void RichDocument::endEditBlock()
{
    // An end without a begin is ignored, so the depth cannot fall below zero.
    if (editDepth_ > 0 && --editDepth_ == 0)
        cursor_.endEditBlock();
}

} // namespace richedit
