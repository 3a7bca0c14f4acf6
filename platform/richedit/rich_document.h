// The rich-text document of a template: text, formats, protected runs and a
// selection, usable with or without a window (report production fills a
// hidden working copy). RichTextBox shows one in a document window.
//
// Positions count characters from 0; a paragraph end counts one character,
// and text() gives it as "\n". For an empty selection the formats and the
// protection are those of the character before the caret (at position 0 of
// the first character); for a non-empty selection a format has a value only
// when every selected character shares it (paragraph ends are not counted
// unless nothing else is selected).
//
// Protected text: one rule refuses every change that touches a protected
// character or that inserts inside a protected run (between two protected
// characters). At the edges of a run - right after a marker's closing blank,
// right before its opening blank, at a paragraph end - text can be inserted;
// the inserted text never takes protection, and never the colour of the
// protected character before it (it is written in the automatic colour).
// Formats change no characters: switching protection and colour is always
// allowed, and so are bold, italic, underline, font name and size, which a
// marker carries into the report; strike-through, which it does not, stays
// off protected characters while the text around them takes it.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QMimeData;
class QPagedPaintDevice;
class QTextDocument;

namespace richedit {

enum class Alignment { Left = 0, Right = 1, Center = 2, Justify = 3 };

// A character colour: automatic (the text colour of the window) or an
// explicit one; automatic is kept apart from explicit black.
struct CharColor {
    bool automatic = true;
    QRgb rgb = 0;

    static CharColor autoColor() { return {}; }
    static CharColor of(QRgb c) { return {false, c & 0xFFFFFFu}; }
    static CharColor of(int r, int g, int b) { return {false, QRgb((r << 16) | (g << 8) | b)}; }
    bool operator==(const CharColor &o) const { return automatic == o.automatic && (automatic || rgb == o.rgb); }
};

// What a character format command did. A refusal names why characters kept
// their format, for the editor to tell the user.
enum class FormatRefusal {
    None,          // every selected character (or the typing format) took it
    ProtectedText, // protected characters kept theirs; the others took it
    BadValue,      // no such format (an empty font name, a size out of range)
};

struct FormatResult {
    bool applied = true; // the document or the typing format took the format
    FormatRefusal refusal = FormatRefusal::None;
    explicit operator bool() const { return applied; }
};

// What a marker command did; each refusal changes nothing.
enum class MarkerResult {
    Done,
    CaretProtected,     // insert: the caret or the selection is protected
    TextSelected,       // insert: text is selected and would be overwritten
    NotOnMarker,        // delete: the caret or the selection is not protected
    ProtectedSelection, // delete: protected text is selected instead of a caret
};

// Grey of a reference-variable marker.
inline constexpr QRgb kMarkerGrey = 0x808080;

// Options of find, as numbers that callers may add up.
enum FindOptions {
    FindWholeWord = 2,
    FindMatchCase = 4,
    FindNoHighlight = 8,
};

// MIME types of rich text on the clipboard.
inline constexpr const char *kRtfMime = "text/rtf";
inline constexpr const char *kRtfMimeAlt = "application/rtf";

class RichDocument : public QObject {
    Q_OBJECT
public:
    explicit RichDocument(QObject *parent = nullptr);
    ~RichDocument() override;

    QTextDocument *document() const { return doc_; }

    // Whole files as rich text. A file that is not rich text fails the load
    // and leaves the document as it was. A load clears the undo history and
    // signals one change.
    bool loadFile(const QString &path, QString *error = nullptr);
    bool saveFile(const QString &path, QString *error = nullptr) const;
    bool loadRtf(const QByteArray &rtf, QString *error = nullptr);
    QByteArray textRtf() const;

    // Plain text; setting it replaces the whole document (like a load).
    QString text() const;
    void setText(const QString &text);
    int length() const;

    // Selection.
    int selStart() const;
    int selLength() const;
    void setSelStart(int pos);     // moves the caret there, selecting nothing
    void setSelLength(int length); // from selStart
    void select(int start, int length);

    QString selText() const;
    // Replaces the selection (refused: false, nothing changed). The new text
    // takes the format of the first selected character, or at a caret the
    // typing format (that of the character before it), never protection;
    // "\r\n", "\r" and "\n" end paragraphs. The caret ends after the text.
    bool setSelText(const QString &text);
    QByteArray selRtf() const;
    // Replaces the selection with rich text; bytes that are not rich text
    // are taken as GBK plain text; empty bytes delete the selection.
    bool setSelRtf(const QByteArray &rtf);

    // Formats of the selection: empty when mixed.
    std::optional<bool> selBold() const;
    std::optional<bool> selItalic() const;
    std::optional<bool> selUnderline() const;
    std::optional<bool> selStrikeThru() const;
    std::optional<QString> selFontName() const;
    std::optional<double> selFontSize() const;
    std::optional<bool> selProtected() const;
    std::optional<CharColor> selColor() const;

    // Paragraph alignment: Left, Right or Center when every selected
    // paragraph has it; none when they differ or one of them is justified
    // (the editor knows no justified state).
    std::optional<Alignment> selAlignment() const;

    // Setters: at a caret they set the typing format. Bold, italic,
    // underline, font name and size apply to every selected character,
    // protected ones included; strike-through skips protected characters
    // (FormatRefusal::ProtectedText). A font name that is blank, or a size
    // that is not above 0 or beyond kMaxFontSize points, changes nothing
    // (FormatRefusal::BadValue). Protection, colour and alignment are never
    // refused.
    static constexpr double kMaxFontSize = 1638;
    FormatResult setSelBold(bool on);
    FormatResult setSelItalic(bool on);
    FormatResult setSelUnderline(bool on);
    FormatResult setSelStrikeThru(bool on);
    FormatResult setSelFontName(const QString &name);
    FormatResult setSelFontSize(double points);
    void setSelProtected(bool on);
    void setSelColor(CharColor color);
    void setSelAlignment(Alignment a);

    // The protection rule: may [start, start + length) be replaced (length 0:
    // may text be inserted at start)?
    bool canEdit(int start, int length) const;
    bool isProtectedAt(int pos) const; // the character at pos (paragraph ends never are)

    // Searches text within [start, end) (end < 0: to the end of the
    // document), forward, never wrapping. Options: FindMatchCase,
    // FindWholeWord, FindNoHighlight. A hit becomes the selection (unless
    // FindNoHighlight) and its position is returned; -1 when none.
    int find(const QString &what, int start = 0, int end = -1, int options = 0);

    // Reference-variable markers: " {_" + name + "_} ", grey and protected.
    static QString markerText(const QString &name);
    // Inserts the marker of name (given trimmed) at the caret in the typing
    // format, grey and protected, and selects it; one undo step.
    MarkerResult insertMarker(const QString &name);
    // Whether the caret stands on a marker that deleteMarker() takes out
    // (Done), or why not; the editor asks the user in between.
    MarkerResult canDeleteMarker() const;
    // The marker around the caret as [start, end): the protected run that
    // holds the caret, narrowed to its " {" ... "} " that enclose the caret.
    std::pair<int, int> markerAtCaret() const;
    // Deletes the marker around the caret; one undo step.
    MarkerResult deleteMarker();

    // Replaces every occurrence of what from start on, left to right, each
    // search going on after the text just put in (so a replacement holding
    // what is not searched again): the replacement takes the format of the
    // first replaced character. With unprotect set the occurrences are
    // taken out of protection and set to colour first (report production);
    // otherwise occurrences touching protected text are left alone. Options
    // as for find (highlighting aside). Returns the number of replacements;
    // the caret ends after the last one. One undo step.
    int replaceAll(const QString &what, const QString &with, int options = 0, int start = 0,
                   bool unprotect = false, CharColor color = CharColor::autoColor());

    // One replacement of a batch: [start, start + length) becomes text.
    struct Replacement {
        int start = 0;
        int length = 0;
        QString text;
    };
    // Replaces every range with its text in one pass, as replaceAll does
    // with each occurrence (the format of the first replaced character;
    // taken out of protection and set to colour when unprotect is set). The
    // ranges are given in ascending order and do not overlap; positions are
    // those of the text before any of them is replaced, so no text put in
    // is ever looked at again. The cost is the number of ranges plus the
    // length of the text. Returns the number of replacements; the caret ends
    // after the last one. One undo step.
    int replaceRanges(const std::vector<Replacement> &ranges, bool unprotect = false,
                      CharColor color = CharColor::autoColor());

    // Width of a line in twips (0: the window's width).
    int rightMargin() const { return rightMargin_; }
    void setRightMargin(int twips);

    // The base font of the document, for text without a font of its own and
    // for typing into an empty document.
    QFont baseFont() const;
    void setBaseFont(const QFont &font);

    // Prints the whole document.
    bool print(QPagedPaintDevice *device) const;
    // Prints the selection, or the whole document when nothing is selected.
    bool selPrint(QPagedPaintDevice *device) const;

    // Clipboard: rich text (text/rtf and application/rtf) and plain text.
    QMimeData *mimeDataForSelection() const;
    bool insertMimeData(const QMimeData *data);
    static bool canInsertMimeData(const QMimeData *data);
    bool copy() const;
    bool cut();   // refused as a whole when the selection holds protected text
    bool paste();
    static bool clipboardHasRtf();

    // Undo: one step per command; callers group compound commands (insert a
    // marker and protect it) so that undo takes them back as one.
    bool undo();
    bool redo();
    bool isUndoAvailable() const;
    void beginEditBlock();
    void endEditBlock();

    // The format typed text takes at the caret (never protected).
    QTextCharFormat typingFormat() const { return typing_; }
    // The format of the character at pos.
    QTextCharFormat charFormatAt(int pos) const;

    // For the window: the selection as a cursor, and taking the window's.
    QTextCursor cursor() const { return cursor_; }
    void adoptCursor(const QTextCursor &c);

signals:
    void changed();          // text or format changed (once after a load)
    void selChanged();       // the selection moved
    void cursorSetByProgram(); // the window should show cursor()
    void rightMarginChanged(int twips);

private:
    void caretMoved();
    QTextCharFormat formatBeforeCaret(int pos) const;
    bool anyProtected(int start, int end) const;
    // The protected runs of the whole text as [start, end), in order.
    std::vector<std::pair<int, int>> protectedRuns() const;
    template <typename Fn> void forEachSelectedFormat(Fn fn) const;
    template <typename T, typename Get> std::optional<T> common(Get get) const;
    FormatResult applyCharFormat(bool protectedTakesIt, const std::function<void(QTextCharFormat &)> &edit);
    bool insertPlain(const QString &text, const QTextCharFormat &format);
    void finishLoad();
    const QString &plainText() const;
    void invalidateText();
    void ensureParagraphs() const;
    int paragraphAt(int pos) const;
    int findInParagraphs(const QString &needle, int start, int end, int options) const;
    const std::vector<quint64> &pairsOf(size_t paragraph) const;
    void patchParagraph(int pos, int removed, const QString &inserted);
    int findHit(const QString &needle, int start, int end, int options) const;

    QTextDocument *doc_ = nullptr;
    QTextCursor cursor_;
    QTextCharFormat typing_;
    int rightMargin_ = 0;
    bool loading_ = false;
    int editDepth_ = 0;
    // The text as one string, and paragraph by paragraph (without their
    // ends) with their start positions, so that a replacement patches one
    // paragraph instead of the whole text.
    mutable QString textCache_;
    mutable bool textValid_ = false;
    mutable std::vector<QString> paraText_;
    mutable std::vector<int> paraStart_;
    // Per paragraph, bits set for the pairs of adjacent characters it holds
    // (or held): a search skips a paragraph that lacks a pair of the text
    // sought. Empty until a search needs it.
    mutable std::vector<std::vector<quint64>> paraPairs_;
    mutable bool parasValid_ = false;
    mutable int searchesSinceBuild_ = 0; // the sets pay off from the second search on
    bool patchingText_ = false; // the caches follow the edit under way
};

} // namespace richedit
