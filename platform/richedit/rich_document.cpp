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
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>

namespace richedit {

namespace {

double sizeOf(const QTextCharFormat &f, const QFont &base)
{
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
        return f.fontPointSize();
    return base.pointSizeF() > 0 ? base.pointSizeF() : 12.0;
}

CharColor colorOf(const QTextCharFormat &f)
{
    if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush)
        return CharColor::autoColor();
    return CharColor::of(f.foreground().color().rgb());
}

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
    if (c.isSurrogate())
        return false;
    if (c == u'_')
        return true;
    if (!c.isLetterOrNumber() && !c.isMark())
        return false;
    return !isCjk(c.unicode());
}

bool wordBoundary(QStringView text, qsizetype pos)
{
    if (pos <= 0 || pos >= text.size())
        return true;
    return !(joinsWord(text[pos - 1]) && joinsWord(text[pos]));
}

QString normalizeBreaks(const QString &text)
{
    QString t = text;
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

} // namespace

RichDocument::RichDocument(QObject *parent) : QObject(parent), doc_(new QTextDocument(this)), cursor_(doc_)
{
    doc_->setUndoRedoEnabled(true);
    // contentsChange comes only while a layout exists; contentsChanged always
    connect(doc_, &QTextDocument::contentsChanged, this, [this] {
        textValid_ = false;
        if (!loading_)
            emit changed();
    });
    typing_ = formatBeforeCaret(0);
}

RichDocument::~RichDocument() = default;

const QString &RichDocument::plainText() const
{
    if (!textValid_) {
        textCache_ = doc_->toRawText();
        // the document's final paragraph end is not text
        const int n = doc_->characterCount() - 1;
        if (textCache_.size() > n)
            textCache_.truncate(n);
        textCache_.replace(QChar(QChar::ParagraphSeparator), u'\n');
        // the edges of a table and of its cells read as paragraph ends
        textCache_.replace(QChar(0xFDD0), u'\n');
        textCache_.replace(QChar(0xFDD1), u'\n');
        textValid_ = true;
    }
    return textCache_;
}

// ---- files ------------------------------------------------------------------

bool RichDocument::loadRtf(const QByteArray &rtf, QString *error)
{
    RtfContent content;
    if (!parseRtf(rtf, content, error))
        return false;
    loading_ = true;
    const QFont base = doc_->defaultFont();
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

void RichDocument::finishLoad()
{
    doc_->setUndoRedoEnabled(true);
    doc_->setModified(false);
    textValid_ = false;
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
    return doc_->characterCount() - 1;
}

void RichDocument::setText(const QString &text)
{
    loading_ = true;
    const QFont base = doc_->defaultFont();
    const QTextCharFormat fmt = typing_;
    doc_->setUndoRedoEnabled(false);
    doc_->clear();
    doc_->setDefaultFont(base);
    {
        QTextCursor c(doc_);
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
    pos = std::clamp(pos, 0, std::max(0, length() - 1));
    if (length() == 0)
        return doc_->begin().charFormat();
    // A paragraph end carries the format of the block it opens. (A cursor at
    // a block start would report the block's first character instead.)
    if (doc_->characterAt(pos) == QChar(QChar::ParagraphSeparator))
        return doc_->findBlock(pos + 1).charFormat();
    QTextCursor c(doc_);
    c.setPosition(pos + 1);
    return c.charFormat();
}

QTextCharFormat RichDocument::formatBeforeCaret(int pos) const
{
    if (length() == 0)
        return doc_->begin().charFormat();
    return charFormatAt(pos > 0 ? pos - 1 : 0);
}

void RichDocument::caretMoved()
{
    if (cursor_.hasSelection())
        return;
    QTextCharFormat f = formatBeforeCaret(cursor_.position());
    f.clearProperty(prop::Protected);
    f.clearProperty(prop::RawPicture);
    f.clearProperty(prop::RawInline);
    f.clearProperty(prop::RawInlineSerial);
    f.clearProperty(QTextFormat::ObjectIndex);
    typing_ = f;
}

QString RichDocument::selText() const
{
    return plainText().mid(selStart(), selLength());
}

bool RichDocument::insertPlain(const QString &text, const QTextCharFormat &format)
{
    QTextCharFormat fmt = format;
    fmt.clearProperty(prop::Protected);
    fmt.clearProperty(prop::RawPicture);
    fmt.clearProperty(prop::RawInline);
    fmt.clearProperty(prop::RawInlineSerial);
    const QStringList paras = cleanText(text).split(u'\n');
    cursor_.beginEditBlock();
    cursor_.removeSelectedText();
    for (qsizetype i = 0; i < paras.size(); ++i) {
        if (i > 0)
            cursor_.insertBlock(cursor_.blockFormat(), fmt);
        if (!paras[i].isEmpty())
            cursor_.insertText(paras[i], fmt);
    }
    cursor_.endEditBlock();
    textValid_ = false; // also inside a caller's edit block
    return true;
}

bool RichDocument::setSelText(const QString &text)
{
    if (!canEdit(selStart(), selLength()))
        return false;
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
    if (!looksLikeRtf(rtf))
        return setSelText(win::fromGbk(rtf));
    RtfContent content;
    if (!parseRtf(rtf, content))
        return false;
    cursor_.beginEditBlock();
    cursor_.removeSelectedText();
    insertRtfContent(cursor_, content, false);
    cursor_.endEditBlock();
    textValid_ = false;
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
    if (doc_->characterAt(pos) == QChar(QChar::ParagraphSeparator))
        return false;
    return charFormatAt(pos).boolProperty(prop::Protected);
}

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
    return !(isProtectedAt(start - 1) && isProtectedAt(start));
}

// ---- formats ------------------------------------------------------------------

template <typename Fn> void RichDocument::forEachSelectedFormat(Fn fn) const
{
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
    const QTextBlock last = doc_->findBlock(std::max(s, e - 1));
    const Alignment a = alignmentOf(first.blockFormat());
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (alignmentOf(b.blockFormat()) != a)
            return std::nullopt;
        if (b == last)
            break;
    }
    return a;
}

bool RichDocument::applyCharFormat(bool checkProtection, const std::function<void(QTextCharFormat &)> &edit)
{
    const int s = selStart();
    const int e = s + selLength();
    if (s == e) {
        edit(typing_);
        typing_.clearProperty(prop::Protected);
        return true;
    }
    if (checkProtection && anyProtected(s, e))
        return false;
    // Fragments are collected first: changing formats may merge them.
    struct Piece { int start; int end; QTextCharFormat format; };
    std::vector<Piece> pieces;
    for (QTextBlock b = doc_->findBlock(s); b.isValid() && b.position() < e; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int fs = std::max(f.position(), s);
            const int fe = std::min(f.position() + f.length(), e);
            if (fs < fe)
                pieces.push_back({fs, fe, f.charFormat()});
        }
        // the paragraph end inside the selection keeps in step with its text
        const int sep = b.position() + b.length() - 1;
        if (sep >= s && sep < e && b.next().isValid())
            pieces.push_back({sep, sep + 1, b.next().charFormat()});
    }
    QTextCursor c(doc_);
    c.beginEditBlock();
    for (Piece &p : pieces) {
        QTextCharFormat f = p.format;
        edit(f);
        f.clearProperty(QTextFormat::ObjectIndex);
        c.setPosition(p.start);
        c.setPosition(p.end, QTextCursor::KeepAnchor);
        if (p.end - p.start == 1 && doc_->characterAt(p.start) == QChar(QChar::ParagraphSeparator)) {
            f.clearProperty(prop::Protected);
            c.setPosition(p.end);
            c.setBlockCharFormat(f);
        } else {
            c.setCharFormat(f);
        }
    }
    c.endEditBlock();
    return true;
}

bool RichDocument::setSelBold(bool on)
{
    return applyCharFormat(true, [on](QTextCharFormat &f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
}

bool RichDocument::setSelItalic(bool on)
{
    return applyCharFormat(true, [on](QTextCharFormat &f) { f.setFontItalic(on); });
}

bool RichDocument::setSelUnderline(bool on)
{
    return applyCharFormat(true, [on](QTextCharFormat &f) {
        f.clearProperty(prop::UnderlineWord);
        f.setUnderlineStyle(on ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline);
    });
}

bool RichDocument::setSelStrikeThru(bool on)
{
    return applyCharFormat(true, [on](QTextCharFormat &f) { f.setFontStrikeOut(on); });
}

bool RichDocument::setSelFontName(const QString &name)
{
    return applyCharFormat(true, [&name](QTextCharFormat &f) {
        f.clearProperty(QTextFormat::FontFamily);
        f.setFontFamilies(QStringList{name});
    });
}

bool RichDocument::setSelFontSize(double points)
{
    if (!(points > 0))
        return false;
    return applyCharFormat(true, [points](QTextCharFormat &f) { f.setFontPointSize(points); });
}

void RichDocument::setSelProtected(bool on)
{
    if (selLength() == 0)
        return; // a caret has no character to protect; typed text never is
    applyCharFormat(false, [on](QTextCharFormat &f) {
        if (on)
            f.setProperty(prop::Protected, true);
        else
            f.clearProperty(prop::Protected);
    });
}

void RichDocument::setSelColor(CharColor color)
{
    applyCharFormat(false, [color](QTextCharFormat &f) {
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
    QTextCursor c = cursor_;
    c.mergeBlockFormat(f);
}

// ---- find ---------------------------------------------------------------------

int RichDocument::find(const QString &what, int start, int end, int options)
{
    if (what.isEmpty())
        return -1;
    const QString &text = plainText();
    const int n = int(text.size());
    if (end < 0 || end > n)
        end = n;
    start = std::max(0, start);
    if (start >= end)
        return -1;
    const QStringView hay = QStringView(text).left(end);
    const Qt::CaseSensitivity cs = (options & FindMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString needle = normalizeBreaks(what);
    qsizetype from = start;
    while (true) {
        const qsizetype hit = hay.indexOf(needle, from, cs);
        if (hit < 0)
            return -1;
        if (!(options & FindWholeWord) ||
            (wordBoundary(text, hit) && wordBoundary(text, hit + needle.size()))) {
            if (!(options & FindNoHighlight))
                select(int(hit), int(needle.size()));
            return int(hit);
        }
        from = hit + 1;
    }
}

// ---- layout, fonts, printing --------------------------------------------------

void RichDocument::setRightMargin(int twips)
{
    rightMargin_ = std::max(0, twips);
    doc_->setTextWidth(rightMargin_ > 0 ? twipsToPixels(rightMargin_) : -1);
    emit rightMarginChanged(rightMargin_);
}

QFont RichDocument::baseFont() const
{
    return doc_->defaultFont();
}

void RichDocument::setBaseFont(const QFont &font)
{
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
        loading_ = true;
        const bool undo = doc_->isUndoRedoEnabled();
        doc_->setUndoRedoEnabled(false);
        QTextCursor(doc_).setBlockCharFormat(f);
        doc_->setUndoRedoEnabled(undo);
        loading_ = wasLoading;
    }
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
    if (selLength() == 0)
        return print(device);
    if (!device)
        return false;
    RichDocument part;
    part.document()->setDefaultFont(doc_->defaultFont());
    if (!part.loadRtf(selRtf()))
        return false;
    return part.print(device);
}

// ---- clipboard ----------------------------------------------------------------

QMimeData *RichDocument::mimeDataForSelection() const
{
    auto *m = new QMimeData;
    const QByteArray rtf = selRtf();
    m->setData(QString::fromLatin1(kRtfMime), rtf);
    m->setData(QString::fromLatin1(kRtfMimeAlt), rtf);
    m->setText(selText());
    return m;
}

bool RichDocument::canInsertMimeData(const QMimeData *data)
{
    return data && (data->hasFormat(QString::fromLatin1(kRtfMime)) ||
                    data->hasFormat(QString::fromLatin1(kRtfMimeAlt)) || data->hasText());
}

bool RichDocument::insertMimeData(const QMimeData *data)
{
    if (!data)
        return false;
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
    doc_->undo(&cursor_);
    textValid_ = false;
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
    textValid_ = false;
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
    if (editDepth_++ == 0)
        cursor_.beginEditBlock();
}

void RichDocument::endEditBlock()
{
    if (editDepth_ > 0 && --editDepth_ == 0)
        cursor_.endEditBlock();
}

} // namespace richedit
