// The SQL forms the programs use, translated for the store.
//
// Accepted: SELECT [DISTINCT] [TOP n] ... FROM ... [WHERE ...] [GROUP BY ...]
// [ORDER BY ...] and DELETE [*] FROM table [WHERE ...], one statement, an
// optional ";" at the end. Texts in double or single quotes are literals,
// [names] and plain names identifiers (always quoted in the output), ? a
// parameter. A plain name followed by "(" is a function, which the store
// checks against the functions it allows; a [name] is always one name and
// never a function. Everything else is refused with 3129.
#include "platform/dao/dao.h"

#include <QSet>

namespace dao {

namespace {

// A Word holds its keyword in upper case, so isWord can compare exactly. An Ident keeps the
// spelling of the source, and a Literal holds its text with the outer quotes gone and doubled
// quotes folded to one.
struct Token {
    enum Kind { Word, Ident, Literal, Number, Param, Punct };
    Kind kind;
    QString text;   // word/ident: the name; literal: the value; punct: the symbol
    bool bracketed = false;   // ident: written as [name]
};

// Everything from U+0080 up counts as part of a name, so both halves of a surrogate pair pass too,
// which isLetter would turn down one by one. The tokenizer tests for blanks first, so a wide space
// does not start a name.
bool isIdentStart(QChar c) { return c.isLetter() || c == u'_' || c.unicode() >= 0x80; }
bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c.unicode() >= 0x80; }

[[noreturn]] void refuse(const QString &why) { throw Error(ErrInvalidSql, why); }

const QSet<QString> &keywords()
{
    static const QSet<QString> k = {
        QStringLiteral("SELECT"), QStringLiteral("DISTINCT"), QStringLiteral("TOP"), QStringLiteral("FROM"),
        QStringLiteral("WHERE"), QStringLiteral("ORDER"), QStringLiteral("GROUP"), QStringLiteral("BY"),
        QStringLiteral("HAVING"), QStringLiteral("ASC"), QStringLiteral("DESC"), QStringLiteral("AND"),
        QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("NULL"), QStringLiteral("IS"),
        QStringLiteral("IN"), QStringLiteral("LIKE"), QStringLiteral("BETWEEN"), QStringLiteral("AS"),
        QStringLiteral("DELETE"),
    };
    return k;
}

// Statement words of other kinds, refused wherever they stand.
const QSet<QString> &forbiddenWords()
{
    // The tokenizer looks up plain names here, in any letter case. [Update] in brackets or
    // 'update' in quotes still passes, as a name or a text.
    static const QSet<QString> k = {
        QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DROP"), QStringLiteral("CREATE"),
        QStringLiteral("ALTER"), QStringLiteral("ATTACH"), QStringLiteral("DETACH"), QStringLiteral("PRAGMA"),
        QStringLiteral("UNION"), QStringLiteral("INTO"), QStringLiteral("REPLACE"), QStringLiteral("VACUUM"),
        QStringLiteral("JOIN"), QStringLiteral("WITH"), QStringLiteral("TRANSFORM"), QStringLiteral("PARAMETERS"),
    };
    return k;
}

// Splits the source in one pass: each branch takes its token and moves i past it, and a character
// that no branch takes is refused. Texts and bracketed names are tried before the operators, so a
// "--" or ";" inside them is plain content.
QList<Token> tokenize(const QString &s)
{
    QList<Token> out;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            QString v;
            ++i;
            bool closed = false;
            while (i < n) {
                // A doubled quote stands for one: 'it''s' gives the value it's. The other kind of
                // quote needs no doubling inside.
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        v += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                v += s[i++];
            }
            if (!closed)
                refuse(QStringLiteral("unterminated text"));
            out.append({Token::Literal, v});
            continue;
        }
        if (c == u'[') {
            // The name runs to the first "]", so it may hold blanks, dots or keywords, but no
            // bracket of either kind.
            const int end = s.indexOf(u']', i + 1);
            if (end < 0)
                refuse(QStringLiteral("unterminated name"));
            const QString name = s.mid(i + 1, end - i - 1);
            if (name.isEmpty() || name.contains(u'['))
                refuse(QStringLiteral("bad name"));
            out.append({Token::Ident, name, true});
            i = end + 1;
            continue;
        }
        if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            while (j < n && (s[j].isDigit() || s[j] == u'.'))
                ++j;
            // An exponent joins the number only when a digit follows: 1e5 and 2E-3 are taken
            // whole, while for 1e the scan stops before the e and the test below refuses it.
            if (j < n && (s[j] == u'e' || s[j] == u'E')) {
                int k = j + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-'))
                    ++k;
                if (k < n && s[k].isDigit()) {
                    j = k;
                    while (j < n && s[j].isDigit())
                        ++j;
                }
            }
            // Without this, 12abc would fall apart into a number and a name.
            if (j < n && isIdentPart(s[j]))
                refuse(QStringLiteral("bad number"));
            out.append({Token::Number, s.mid(i, j - i)});
            i = j;
            continue;
        }
        if (isIdentStart(c)) {
            int j = i;
            while (j < n && isIdentPart(s[j]))
                ++j;
            const QString w = s.mid(i, j - i);
            const QString up = w.toUpper();
            if (forbiddenWords().contains(up))
                refuse(w);
            out.append({keywords().contains(up) ? Token::Word : Token::Ident, keywords().contains(up) ? up : w});
            i = j;
            continue;
        }
        if (c == u'?') {
            out.append({Token::Param, QStringLiteral("?")});
            ++i;
            continue;
        }
        // Two-character operators first.
        const QString two = s.mid(i, 2);
        // Matched one character at a time, <= would become two tokens, and render would put a
        // blank between them. At the last character of the source, mid gives a single character
        // and no pair matches.
        if (two == u"<>" || two == u"<=" || two == u">=") {
            out.append({Token::Punct, two});
            i += 2;
            continue;
        }
        if (two == u"--" || two == u"/*")
            refuse(QStringLiteral("comment"));
        static const QString singles = QStringLiteral("=<>,()*+-/.;");
        if (singles.contains(c)) {
            out.append({Token::Punct, QString(c)});
            ++i;
            continue;
        }
        refuse(QString(c));
    }
    return out;
}

// A double quote inside the name is doubled, so it cannot end the name early: a"b becomes "a""b".
QString quoteIdent(const QString &name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// The output has single quotes whichever kind the source used, because double quotes mark names
// there: "it's" becomes 'it''s'.
QString quoteLiteral(const QString &v)
{
    QString q = v;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// An index outside the list gives false, so callers can look one token ahead or behind without a
// check of their own. w must be given in upper case.
bool isWord(const QList<Token> &t, int i, const char *w)
{
    return i >= 0 && i < t.size() && t[i].kind == Token::Word && t[i].text == QLatin1String(w);
}

bool isPunct(const QList<Token> &t, int i, const char *p)
{
    return i >= 0 && i < t.size() && t[i].kind == Token::Punct && t[i].text == QLatin1String(p);
}

// Emits tokens [from, to) in the store's SQL.
QString render(const QList<Token> &t, int from, int to)
{
    // Tokens are set apart by one blank, except around a dot, after "(" and before "," or a
    // parenthesis, so COUNT(*) and "T"."F" come out closed up. The blank also keeps a spaced "- -"
    // from joining into "--", which would begin a comment.
    QString out;
    for (int i = from; i < to; ++i) {
        const Token &k = t[i];
        QString piece;
        switch (k.kind) {
        case Token::Word: piece = k.text; break;
        case Token::Ident:
            // A plain name followed by "(" is a function; the store checks
            // which. A [name] stays one quoted name wherever it stands.
            if (isPunct(t, i + 1, "(")) {
                if (k.bracketed)
                    refuse(QStringLiteral("bracketed name used as a function"));
                piece = k.text;
            } else {
                piece = quoteIdent(k.text);
            }
            break;
        case Token::Literal: piece = quoteLiteral(k.text); break;
        case Token::Number:
        case Token::Param:
        case Token::Punct: piece = k.text; break;
        }
        const bool tight = (k.kind == Token::Punct && (k.text == u"." || k.text == u"," || k.text == u")"))
            || isPunct(t, i - 1, ".") || isPunct(t, i - 1, "(") || (k.kind == Token::Punct && k.text == u"(");
        if (!out.isEmpty() && !tight)
            out += u' ';
        out += piece;
    }
    return out;
}

} // namespace

// Tells SQL from a plain name by its first word. The character after the verb must not carry the
// word on: "select *" passes, "Selection" does not, and the bare verb counts as SQL.
bool isSqlSource(const QString &source)
{
    const QString s = source.trimmed();
    for (const char *verb : {"SELECT", "DELETE"}) {
        const int n = int(qstrlen(verb));
        if (s.size() >= n && s.left(n).compare(QLatin1String(verb), Qt::CaseInsensitive) == 0
            && (s.size() == n || !isIdentPart(s[n])))
            return true;
    }
    return false;
}

// The output is built from checked tokens, never copied from the source. The checks on ";" and on
// parentheses come first, because the steps after them count on one statement with balanced
// parentheses. st.simple is set for a DELETE and for a SELECT on one table, and st.table then
// names that table.
Statement translateSql(const QString &jetSql)
{
    QList<Token> t = tokenize(jetSql);
    // One statement: a ";" only at the very end.
    for (int i = 0; i < t.size(); ++i)
        if (isPunct(t, i, ";")) {
            if (i != t.size() - 1)
                refuse(QStringLiteral("more than one statement"));
            // The ";" was the last token, so the loop ends after this. In "a;;" the first one is
            // not the last and is refused.
            t.removeLast();
        }
    if (t.isEmpty())
        refuse(QStringLiteral("empty"));
    int depth = 0;
    for (const Token &k : t) {
        if (k.kind == Token::Punct && k.text == u"(")
            ++depth;
        // Falling below zero catches ")(", whose count would end at zero again.
        if (k.kind == Token::Punct && k.text == u")" && --depth < 0)
            refuse(QStringLiteral("parentheses"));
    }
    if (depth != 0)
        refuse(QStringLiteral("parentheses"));

    Statement st;
    if (isWord(t, 0, "DELETE")) {
        st.kind = Statement::Delete;
        // i steps over the optional *, so the table stands at i + 1 and the rest begins at i + 2.
        // DELETE * FROM T WHERE a = 1 becomes DELETE FROM "T" WHERE "a" = 1.
        int i = 1;
        if (isPunct(t, i, "*"))
            ++i;
        if (!isWord(t, i, "FROM") || i + 1 >= t.size() || t[i + 1].kind != Token::Ident)
            refuse(QStringLiteral("DELETE"));
        st.table = t[i + 1].text;
        const int rest = i + 2;
        if (rest < t.size() && !isWord(t, rest, "WHERE"))
            refuse(QStringLiteral("DELETE"));
        st.sql = QStringLiteral("DELETE FROM ") + quoteIdent(st.table);
        if (rest < t.size())
            st.sql += u' ' + render(t, rest, int(t.size()));
        st.simple = true;
        return st;
    }
    if (!isWord(t, 0, "SELECT"))
        refuse(QStringLiteral("only SELECT and DELETE"));
    st.kind = Statement::Select;
    int i = 1;
    bool distinct = false;
    if (isWord(t, i, "DISTINCT")) {
        distinct = true;
        ++i;
    }
    // TOP stands before the columns but LIMIT goes at the end, so the count is held until then:
    // SELECT TOP 5 a FROM T becomes SELECT "a" FROM "T" LIMIT 5. A count such as 2.5 or 1e2 fails
    // toInt and is refused.
    QString limit;
    if (isWord(t, i, "TOP")) {
        if (i + 1 >= t.size() || t[i + 1].kind != Token::Number)
            refuse(QStringLiteral("TOP"));
        bool ok = false;
        const int n = t[i + 1].text.toInt(&ok);
        if (!ok || n < 0)
            refuse(QStringLiteral("TOP"));
        limit = QString::number(n);
        i += 2;
    }
    const int listStart = i;
    int from = -1;
    // Looks for the FROM outside all parentheses; one within a function's parentheses belongs to
    // its arguments. The count cannot go wrong here, as the balance was checked above.
    depth = 0;
    for (int j = i; j < t.size(); ++j) {
        if (isPunct(t, j, "("))
            ++depth;
        else if (isPunct(t, j, ")"))
            --depth;
        else if (depth == 0 && isWord(t, j, "FROM")) {
            from = j;
            break;
        }
    }
    if (from < 0 || from == listStart)
        refuse(QStringLiteral("SELECT without FROM"));
    for (int j = listStart; j < t.size(); ++j)
        if (isWord(t, j, "SELECT"))
            refuse(QStringLiteral("nested SELECT"));
    // FROM names tables only: no table functions of the store.
    for (int j = from + 1; j < t.size() && !isWord(t, j, "WHERE") && !isWord(t, j, "ORDER") && !isWord(t, j, "GROUP")
         && !isWord(t, j, "HAVING");
         ++j)
        if (isPunct(t, j, "("))
            refuse(QStringLiteral("function in FROM"));

    QString body = QStringLiteral("SELECT ");
    if (distinct)
        body += QStringLiteral("DISTINCT ");
    const QString list = render(t, listStart, from);
    const QString tail = render(t, from, int(t.size()));
    st.sql = body + list + u' ' + tail;
    if (!limit.isEmpty())
        st.sql += QStringLiteral(" LIMIT ") + limit;

    // A simple SELECT: FROM one name, then WHERE / ORDER BY or nothing.
    bool grouped = false;
    // A grouped or distinct row can stand for several rows of the table, so no single rowid would
    // fit it.
    for (int j = from; j < t.size(); ++j)
        if (isWord(t, j, "GROUP") || isWord(t, j, "HAVING"))
            grouped = true;
    // After the one name must come the end, WHERE or ORDER. FROM A, B and FROM A x fail this test
    // and get st.sql alone.
    if (!distinct && !grouped && from + 1 < t.size() && t[from + 1].kind == Token::Ident
        && (from + 2 == t.size() || isWord(t, from + 2, "WHERE") || isWord(t, from + 2, "ORDER"))) {
        st.simple = true;
        st.table = t[from + 1].text;
        // The same query with the rowid as an added first column: SELECT a FROM T gives SELECT
        // "T".rowid, "a" FROM "T". Each column of the list thus stands one place further right
        // than in st.sql.
        st.sqlWithRowid = QStringLiteral("SELECT ") + quoteIdent(st.table) + QStringLiteral(".rowid, ") + list
            + u' ' + tail + (limit.isEmpty() ? QString() : QStringLiteral(" LIMIT ") + limit);
    }
    return st;
}

} // namespace dao
