#include "platform/win/registry.h"

#include "platform/win/files.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace win {

namespace {

const char kStoreFolder[] = "Nusk";
const char kStoreName[] = "registry.txt";
const char kHeader[] = "; Nusk registry store, format 1";

// Names compare ignoring case: they are looked up by their case-folded form.
QString folded(const QString &name)
{
    return name.toCaseFolded();
}

QStringList splitPath(const QString &path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// Bounds of a key path, as the system's registry has them: a key name of at
// most 255 characters, at most 512 levels, and a whole path (its names and
// the separators between them) of at most 32767 characters. A longer or
// deeper path names no key: it is refused when written and read as absent.
constexpr qsizetype kMaxKeyName = 255;
constexpr qsizetype kMaxDepth = 512;
constexpr qsizetype kMaxPath = 32767;

bool withinBounds(const QStringList &parts)
{
    if (parts.size() > kMaxDepth)
        return false;
    qsizetype total = parts.isEmpty() ? 0 : parts.size() - 1;
    for (const QString &p : parts) {
        if (p.size() > kMaxKeyName)
            return false;
        total += p.size();
    }
    return total <= kMaxPath;
}


// Keys and values are found by a scan while a key holds few of them, by an
// index of their folded names once it holds more.
constexpr size_t kIndexFrom = 8;

struct Node {
    QString name;
    std::vector<std::pair<QString, RegValue>> values;   // in the order first written
    QHash<QString, size_t> valueAt;                     // folded name -> index in values (when indexed)
    std::vector<Node *> children;                       // in the order created
    QHash<QString, Node *> childNamed;                  // folded name -> child (when indexed)

    // Both ways compare the folded names, so that a key finds the same
    // entries before and after it is indexed.
    Node *child(const QString &n) const
    {
        const QString key = folded(n);
        if (children.size() > kIndexFrom)
            return childNamed.value(key, nullptr);
        for (Node *c : children)
            if (folded(c->name) == key)
                return c;
        return nullptr;
    }
    void addChild(Node *c)
    {
        children.push_back(c);
        if (children.size() == kIndexFrom + 1) {
            for (Node *k : children)
                childNamed.insert(folded(k->name), k);
        } else if (children.size() > kIndexFrom) {
            childNamed.insert(folded(c->name), c);
        }
    }
    bool removeChild(const QString &n)
    {
        Node *c = child(n);
        if (!c)
            return false;
        children.erase(std::find(children.begin(), children.end(), c));
        childNamed.clear();
        if (children.size() > kIndexFrom)
            for (Node *k : children)
                childNamed.insert(folded(k->name), k);
        return true;
    }
    // The index of a value in values, or -1.
    qsizetype valueIndex(const QString &n) const
    {
        const QString key = folded(n);
        if (values.size() > kIndexFrom) {
            const auto it = valueAt.constFind(key);
            return it == valueAt.cend() ? -1 : qsizetype(it.value());
        }
        for (size_t i = 0; i < values.size(); ++i)
            if (folded(values[i].first) == key)
                return qsizetype(i);
        return -1;
    }
    const RegValue *value(const QString &n) const
    {
        const qsizetype i = valueIndex(n);
        return i < 0 ? nullptr : &values[size_t(i)].second;
    }
    void setValue(const QString &n, const RegValue &v)
    {
        const qsizetype i = valueIndex(n);
        if (i >= 0) {
            values[size_t(i)].second = v;
            return;
        }
        values.emplace_back(n, v);
        if (values.size() == kIndexFrom + 1) {
            for (size_t k = 0; k < values.size(); ++k)
                valueAt.insert(folded(values[k].first), k);
        } else if (values.size() > kIndexFrom) {
            valueAt.insert(folded(n), values.size() - 1);
        }
    }
    bool removeValue(const QString &n)
    {
        const qsizetype i = valueIndex(n);
        if (i < 0)
            return false;
        values.erase(values.begin() + i);
        valueAt.clear();
        if (values.size() > kIndexFrom)
            for (size_t k = 0; k < values.size(); ++k)
                valueAt.insert(folded(values[k].first), k);
        return true;
    }
};

// A key tree. Its keys live in one pool, so that neither building nor
// dropping a deep tree recurses; a deleted key stays in the pool, unlinked,
// until the tree goes.
class Tree {
public:
    Tree() { pool_.emplace_back(); }
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;

    Node &root() { return pool_.front(); }
    const Node &root() const { return pool_.front(); }

    Node *makeChild(Node &parent, const QString &n)
    {
        if (Node *c = parent.child(n))
            return c;
        pool_.emplace_back();
        Node *c = &pool_.back();
        c->name = n;
        parent.addChild(c);
        return c;
    }
    Node *find(const QStringList &parts)
    {
        Node *n = &root();
        for (const QString &p : parts) {
            n = n->child(p);
            if (!n)
                return nullptr;
        }
        return n;
    }
    Node *make(const QStringList &parts)
    {
        Node *n = &root();
        for (const QString &p : parts)
            n = makeChild(*n, p);
        return n;
    }
    // Adds what other holds and this does not (this wins).
    void mergeFrom(const Tree &other)
    {
        std::vector<std::pair<Node *, const Node *>> todo{{&root(), &other.root()}};
        while (!todo.empty()) {
            auto [to, from] = todo.back();
            todo.pop_back();
            for (const auto &v : from->values)
                if (!to->value(v.first))
                    to->setValue(v.first, v.second);
            for (auto it = from->children.rbegin(); it != from->children.rend(); ++it)
                todo.emplace_back(makeChild(*to, (*it)->name), *it);
        }
    }

private:
    std::deque<Node> pool_;
};

// ---- text form -----------------------------------------------------------

QString quote(const QString &s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case 0: out += QLatin1String("\\0"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Reads a quoted text starting at pos (on the opening quote); pos ends after
// the closing quote. False when the text is malformed.
bool unquote(QStringView line, qsizetype &pos, QString *out)
{
    if (pos >= line.size() || line.at(pos) != QLatin1Char('"'))
        return false;
    ++pos;
    // Most texts hold no escape: taken whole.
    for (qsizetype i = pos; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('\\'))
            break;
        if (line.at(i) == QLatin1Char('"')) {
            *out = line.mid(pos, i - pos).toString();
            pos = i + 1;
            return true;
        }
    }
    QString s;
    while (pos < line.size()) {
        const QChar c = line.at(pos++);
        if (c == QLatin1Char('"')) {
            *out = s;
            return true;
        }
        if (c != QLatin1Char('\\')) {
            s += c;
            continue;
        }
        if (pos >= line.size())
            return false;
        const QChar e = line.at(pos++);
        switch (e.unicode()) {
        case '\\': s += QLatin1Char('\\'); break;
        case '"': s += QLatin1Char('"'); break;
        case '0': s += QChar(0); break;
        case 'n': s += QLatin1Char('\n'); break;
        case 'r': s += QLatin1Char('\r'); break;
        case 't': s += QLatin1Char('\t'); break;
        case 'x': {
            if (pos + 2 > line.size())
                return false;
            bool ok = false;
            const uint v = line.mid(pos, 2).toUInt(&ok, 16);
            if (!ok)
                return false;
            s += QChar(char16_t(v));
            pos += 2;
            break;
        }
        default: return false;
        }
    }
    return false;
}

// Key names in a "[...]" line: "%", "[", "]" and control characters as %XX.
QString encodeKeyPart(const QString &s)
{
    QString out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == '%' || u == '[' || u == ']' || u < 0x20 || u == 0x7f)
            out += QStringLiteral("%%1").arg(uint(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString decodeKeyPart(const QString &s)
{
    if (!s.contains(QLatin1Char('%')))
        return s;
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('%') && i + 2 < s.size()) {
            bool ok = false;
            const uint v = s.mid(i + 1, 2).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(v));
                i += 2;
                continue;
            }
        }
        out += s.at(i);
    }
    return out;
}

void parse(const QByteArray &bytes, Tree &tree)
{
    const QString text = QString::fromUtf8(bytes);
    Node *current = &tree.root();   // nullptr: a key that cannot exist, skipped with its values
    for (qsizetype from = 0; from <= text.size();) {
        qsizetype to = text.indexOf(QLatin1Char('\n'), from);
        if (to < 0)
            to = text.size();
        const QStringView t = QStringView(text).mid(from, to - from).trimmed();   // a CR goes too
        from = to + 1;
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
            continue;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            QStringList parts;
            for (QStringView p : t.mid(1, t.size() - 2).split(QLatin1Char('\\'), Qt::SkipEmptyParts))
                parts << decodeKeyPart(p.toString());
            current = withinBounds(parts) ? tree.make(parts) : nullptr;
            continue;
        }
        if (!current)
            continue;
        qsizetype pos = 0;
        QString name;
        if (!unquote(t, pos, &name))
            continue; // not a value line: skipped
        if (pos >= t.size() || t.at(pos) != QLatin1Char('='))
            continue;
        ++pos;
        const QStringView rest = t.mid(pos);
        if (rest.startsWith(QLatin1String("string:"))) {
            qsizetype p = pos + 7;
            QString data;
            if (unquote(t, p, &data))
                current->setValue(name, RegValue::string(data));
        } else if (rest.startsWith(QLatin1String("number:"))) {
            bool ok = false;
            const quint32 n = rest.mid(7).trimmed().toUInt(&ok, 10);
            if (ok)
                current->setValue(name, RegValue::dword(n));
        }
    }
}

// Every key, parents before children, in the order of creation; without
// recursion, so that the depth of a tree costs no stack.
QByteArray toBytes(const Tree &tree)
{
    QString out = QLatin1String(kHeader) + QLatin1Char('\n');
    std::vector<std::pair<const Node *, QString>> todo{{&tree.root(), QString()}};
    bool first = true;
    while (!todo.empty()) {
        const Node *node = todo.back().first;
        const QString path = std::move(todo.back().second);
        todo.pop_back();
        if (!first)
            out += QLatin1Char('\n');
        first = false;
        out += QLatin1Char('[') + path + QLatin1String("]\n");
        for (const auto &v : node->values) {
            out += quote(v.first) + QLatin1Char('=');
            if (v.second.type == RegType::Number)
                out += QLatin1String("number:") + QString::number(v.second.number);
            else
                out += QLatin1String("string:") + quote(v.second.text);
            out += QLatin1Char('\n');
        }
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            todo.emplace_back(*it, path.isEmpty() ? encodeKeyPart((*it)->name)
                                                  : path + QLatin1Char('\\') + encodeKeyPart((*it)->name));
    }
    return out.toUtf8();
}

// ---- files ---------------------------------------------------------------

QString storeFileIn(const QString &configFolder)
{
    return configFolder + QLatin1Char('/') + QLatin1String(kStoreFolder) + QLatin1Char('/') + QLatin1String(kStoreName);
}

bool loadFile(const QString &file, Tree &tree)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return !f.exists();
    parse(f.readAll(), tree);
    return true;
}

// The whole store of a root as it is on disk now.
std::unique_ptr<Tree> loadRoot(RegRoot root)
{
    auto tree = std::make_unique<Tree>();
    if (root == RegRoot::CurrentUser) {
        loadFile(userStoreFile(), *tree);
    } else {
        bool first = true;
        for (const QString &f : machineStoreFiles()) {
            if (first) {
                loadFile(f, *tree);
                first = false;
            } else {
                Tree more;
                loadFile(f, more);
                tree->mergeFrom(more);
            }
        }
    }
    return tree;
}

// Runs change on the store in file under its lock and writes the result
// back atomically when change returns true.
template <typename Change>
bool modifyStore(const QString &file, Change change)
{
    if (file.isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QLockFile lock(file + QLatin1String(".lock"));
    lock.setStaleLockTime(30000);
    // Short polls: the lock is held only for one read-modify-write.
    QDeadlineTimer deadline(20000);
    int pause = 1;
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        QThread::msleep(pause + QRandomGenerator::global()->bounded(pause + 1));
        pause = qMin(pause * 2, 20);
    }
    Tree tree;
    if (!loadFile(file, tree))
        return false;
    if (!change(tree))
        return false;
    return writeFileAtomically(file, toBytes(tree));
}

QStringList normalized(const QString &keyPath) { return splitPath(keyPath); }

// The key of a path in a tree read from disk; nothing for a path that no
// key can have.
const Node *findKey(Tree &tree, const QStringList &parts)
{
    return withinBounds(parts) ? tree.find(parts) : nullptr;
}

} // namespace

QString userStoreFile()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return QString();
    return storeFileIn(base);
}

QStringList machineStoreFiles()
{
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QStringList files;
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        if (dir == user)
            continue;
        files << storeFileIn(dir);
    }
    return files;
}

bool regKeyExists(RegRoot root, const QString &keyPath)
{
    const QStringList parts = normalized(keyPath);
    if (!withinBounds(parts))
        return false;
    auto tree = loadRoot(root);
    return findKey(*tree, parts) != nullptr;
}

std::optional<RegValue> regQueryValue(RegRoot root, const QString &keyPath, const QString &valueName)
{
    const QStringList parts = normalized(keyPath);
    if (!withinBounds(parts))
        return std::nullopt;
    auto tree = loadRoot(root);
    const Node *key = findKey(*tree, parts);
    if (!key)
        return std::nullopt;
    const RegValue *v = key->value(valueName);
    if (!v)
        return std::nullopt;
    return *v;
}

// Runs change on the user's store for the key path (split into its parts);
// false for another root, a path beyond the bounds, or a change that fails.
template <class Change>
static bool changeUserKey(RegRoot root, const QString &keyPath, Change change)
{
    if (root != RegRoot::CurrentUser)
        return false;
    const QStringList parts = normalized(keyPath);
    if (!withinBounds(parts))
        return false;
    return modifyStore(userStoreFile(), [&](Tree &tree) { return change(tree, parts); });
}

bool regSetValue(RegRoot root, const QString &keyPath, const QString &valueName, const RegValue &value)
{
    return changeUserKey(root, keyPath, [&](Tree &tree, const QStringList &parts) {
        tree.make(parts)->setValue(valueName, value);
        return true;
    });
}

bool regSetString(RegRoot root, const QString &keyPath, const QString &valueName, const QString &text)
{
    return regSetValue(root, keyPath, valueName, RegValue::string(text));
}

bool regSetNumber(RegRoot root, const QString &keyPath, const QString &valueName, quint32 number)
{
    return regSetValue(root, keyPath, valueName, RegValue::dword(number));
}

bool regCreateKey(RegRoot root, const QString &keyPath)
{
    const QStringList parts = normalized(keyPath);
    if (!withinBounds(parts))
        return false;
    if (root != RegRoot::CurrentUser)
        return regKeyExists(root, keyPath);
    if (regKeyExists(root, keyPath))
        return true;
    return modifyStore(userStoreFile(), [&](Tree &tree) {
        tree.make(parts);
        return true;
    });
}

bool regDeleteKey(RegRoot root, const QString &keyPath)
{
    return changeUserKey(root, keyPath, [&](Tree &tree, QStringList parts) {
        if (parts.isEmpty())
            return false; // the root itself cannot be deleted
        const QString last = parts.takeLast();
        Node *parent = tree.find(parts);
        return parent && parent->removeChild(last);
    });
}

bool regDeleteValue(RegRoot root, const QString &keyPath, const QString &valueName)
{
    return changeUserKey(root, keyPath, [&](Tree &tree, const QStringList &parts) {
        Node *key = tree.find(parts);
        return key && key->removeValue(valueName);
    });
}

QStringList regSubKeys(RegRoot root, const QString &keyPath)
{
    auto tree = loadRoot(root);
    QStringList names;
    if (const Node *key = findKey(*tree, normalized(keyPath)))
        for (const Node *c : key->children)
            names << c->name;
    return names;
}

QStringList regValueNames(RegRoot root, const QString &keyPath)
{
    auto tree = loadRoot(root);
    QStringList names;
    if (const Node *key = findKey(*tree, normalized(keyPath)))
        for (const auto &v : key->values)
            names << v.first;
    return names;
}

bool machineStoreWrite(const QString &systemConfigFolder, const QString &keyPath, const QString &valueName,
                       const RegValue &value)
{
    if (systemConfigFolder.isEmpty())
        return false;
    const QStringList parts = normalized(keyPath);
    if (!withinBounds(parts))
        return false;
    return modifyStore(storeFileIn(systemConfigFolder), [&](Tree &tree) {
        tree.make(parts)->setValue(valueName, value);
        return true;
    });
}

} // namespace win
