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
// the inserted text never takes protection. Switching protection and colour
// is always allowed; other character formats count as changes of the
// characters.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

#include <functional>
#include <optional>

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
    std::optional<Alignment> selAlignment() const;

    // Setters: at a caret they set the typing format. Bold, italic,
    // underline, strike, font name and size are refused (false) over
    // protected characters; protection, colour and alignment never are.
    bool setSelBold(bool on);
    bool setSelItalic(bool on);
    bool setSelUnderline(bool on);
    bool setSelStrikeThru(bool on);
    bool setSelFontName(const QString &name);
    bool setSelFontSize(double points);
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
    template <typename Fn> void forEachSelectedFormat(Fn fn) const;
    template <typename T, typename Get> std::optional<T> common(Get get) const;
    bool applyCharFormat(bool checkProtection, const std::function<void(QTextCharFormat &)> &edit);
    bool insertPlain(const QString &text, const QTextCharFormat &format);
    void finishLoad();
    const QString &plainText() const;

    QTextDocument *doc_ = nullptr;
    QTextCursor cursor_;
    QTextCharFormat typing_;
    int rightMargin_ = 0;
    bool loading_ = false;
    int editDepth_ = 0;
    mutable QString textCache_;
    mutable bool textValid_ = false;
};

} // namespace richedit
