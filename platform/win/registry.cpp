#include "platform/win/registry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <memory>
#include <vector>

namespace win {

namespace {

const char kStoreFolder[] = "Nusk";
const char kStoreName[] = "registry.txt";
const char kHeader[] = "; Nusk registry store, format 1";

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

QStringList splitPath(const QString &path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

struct Node {
    QString name;
    std::vector<std::pair<QString, RegValue>> values;
    std::vector<std::unique_ptr<Node>> children;

    Node *child(const QString &n) const
    {
        for (const auto &c : children)
            if (sameName(c->name, n))
                return c.get();
        return nullptr;
    }
    Node *makeChild(const QString &n)
    {
        if (Node *c = child(n))
            return c;
        children.push_back(std::make_unique<Node>());
        children.back()->name = n;
        return children.back().get();
    }
    const RegValue *value(const QString &n) const
    {
        for (const auto &v : values)
            if (sameName(v.first, n))
                return &v.second;
        return nullptr;
    }
    void setValue(const QString &n, const RegValue &v)
    {
        for (auto &e : values)
            if (sameName(e.first, n)) {
                e.second = v;
                return;
            }
        values.emplace_back(n, v);
    }
    bool removeValue(const QString &n)
    {
        for (auto it = values.begin(); it != values.end(); ++it)
            if (sameName(it->first, n)) {
                values.erase(it);
                return true;
            }
        return false;
    }
    bool removeChild(const QString &n)
    {
        for (auto it = children.begin(); it != children.end(); ++it)
            if (sameName((*it)->name, n)) {
                children.erase(it);
                return true;
            }
        return false;
    }
    Node *find(const QStringList &parts)
    {
        Node *n = this;
        for (const QString &p : parts) {
            n = n->child(p);
            if (!n)
                return nullptr;
        }
        return n;
    }
    Node *make(const QStringList &parts)
    {
        Node *n = this;
        for (const QString &p : parts)
            n = n->makeChild(p);
        return n;
    }
    // Adds what other holds and this does not (this wins).
    void mergeFrom(const Node &other)
    {
        for (const auto &v : other.values)
            if (!value(v.first))
                values.push_back(v);
        for (const auto &c : other.children)
            makeChild(c->name)->mergeFrom(*c);
    }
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
bool unquote(const QString &line, qsizetype &pos, QString *out)
{
    if (pos >= line.size() || line.at(pos) != QLatin1Char('"'))
        return false;
    ++pos;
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

void parse(const QByteArray &bytes, Node &root)
{
    const QString text = QString::fromUtf8(bytes);
    Node *current = &root;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
            continue;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            QStringList parts;
            for (const QString &p : splitPath(t.mid(1, t.size() - 2)))
                parts << decodeKeyPart(p);
            current = root.make(parts);
            continue;
        }
        qsizetype pos = 0;
        QString name;
        if (!unquote(t, pos, &name))
            continue; // not a value line: skipped
        if (pos >= t.size() || t.at(pos) != QLatin1Char('='))
            continue;
        ++pos;
        const QString rest = t.mid(pos);
        if (rest.startsWith(QLatin1String("string:"))) {
            qsizetype p = 7;
            QString data;
            if (unquote(rest, p, &data))
                current->setValue(name, RegValue::string(data));
        } else if (rest.startsWith(QLatin1String("number:"))) {
            bool ok = false;
            const quint32 n = rest.mid(7).trimmed().toUInt(&ok, 10);
            if (ok)
                current->setValue(name, RegValue::dword(n));
        }
    }
}

void serialize(const Node &node, const QString &path, QString &out)
{
    out += QLatin1Char('[') + path + QLatin1String("]\n");
    for (const auto &v : node.values) {
        out += quote(v.first) + QLatin1Char('=');
        if (v.second.type == RegType::Number)
            out += QLatin1String("number:") + QString::number(v.second.number);
        else
            out += QLatin1String("string:") + quote(v.second.text);
        out += QLatin1Char('\n');
    }
    for (const auto &c : node.children) {
        const QString childPath = path.isEmpty() ? encodeKeyPart(c->name)
                                                 : path + QLatin1Char('\\') + encodeKeyPart(c->name);
        out += QLatin1Char('\n');
        serialize(*c, childPath, out);
    }
}

QByteArray toBytes(const Node &root)
{
    QString out = QLatin1String(kHeader) + QLatin1Char('\n');
    serialize(root, QString(), out);
    return out.toUtf8();
}

// ---- files ---------------------------------------------------------------

QString storeFileIn(const QString &configFolder)
{
    return configFolder + QLatin1Char('/') + QLatin1String(kStoreFolder) + QLatin1Char('/') + QLatin1String(kStoreName);
}

bool loadFile(const QString &file, Node &root)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return !f.exists();
    parse(f.readAll(), root);
    return true;
}

// The whole store of a root as it is on disk now.
std::unique_ptr<Node> loadRoot(RegRoot root)
{
    auto tree = std::make_unique<Node>();
    if (root == RegRoot::CurrentUser) {
        loadFile(userStoreFile(), *tree);
    } else {
        bool first = true;
        for (const QString &f : machineStoreFiles()) {
            if (first) {
                loadFile(f, *tree);
                first = false;
            } else {
                Node more;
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
    Node tree;
    if (!loadFile(file, tree))
        return false;
    if (!change(tree))
        return false;
    QSaveFile out(file);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = toBytes(tree);
    if (out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}

QStringList normalized(const QString &keyPath) { return splitPath(keyPath); }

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
    auto tree = loadRoot(root);
    return tree->find(normalized(keyPath)) != nullptr;
}

std::optional<RegValue> regQueryValue(RegRoot root, const QString &keyPath, const QString &valueName)
{
    auto tree = loadRoot(root);
    const Node *key = tree->find(normalized(keyPath));
    if (!key)
        return std::nullopt;
    const RegValue *v = key->value(valueName);
    if (!v)
        return std::nullopt;
    return *v;
}

bool regSetValue(RegRoot root, const QString &keyPath, const QString &valueName, const RegValue &value)
{
    if (root != RegRoot::CurrentUser)
        return false;
    const QStringList parts = normalized(keyPath);
    return modifyStore(userStoreFile(), [&](Node &tree) {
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
    if (root != RegRoot::CurrentUser)
        return regKeyExists(root, keyPath);
    if (regKeyExists(root, keyPath))
        return true;
    return modifyStore(userStoreFile(), [&](Node &tree) {
        tree.make(parts);
        return true;
    });
}

bool regDeleteKey(RegRoot root, const QString &keyPath)
{
    if (root != RegRoot::CurrentUser)
        return false;
    QStringList parts = normalized(keyPath);
    if (parts.isEmpty())
        return false; // the root itself cannot be deleted
    const QString last = parts.takeLast();
    return modifyStore(userStoreFile(), [&](Node &tree) {
        Node *parent = tree.find(parts);
        return parent && parent->removeChild(last);
    });
}

bool regDeleteValue(RegRoot root, const QString &keyPath, const QString &valueName)
{
    if (root != RegRoot::CurrentUser)
        return false;
    const QStringList parts = normalized(keyPath);
    return modifyStore(userStoreFile(), [&](Node &tree) {
        Node *key = tree.find(parts);
        return key && key->removeValue(valueName);
    });
}

QStringList regSubKeys(RegRoot root, const QString &keyPath)
{
    auto tree = loadRoot(root);
    QStringList names;
    if (const Node *key = tree->find(normalized(keyPath)))
        for (const auto &c : key->children)
            names << c->name;
    return names;
}

QStringList regValueNames(RegRoot root, const QString &keyPath)
{
    auto tree = loadRoot(root);
    QStringList names;
    if (const Node *key = tree->find(normalized(keyPath)))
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
    return modifyStore(storeFileIn(systemConfigFolder), [&](Node &tree) {
        tree.make(parts)->setValue(valueName, value);
        return true;
    });
}

} // namespace win
