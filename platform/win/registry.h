// The registry of this system: string and 32-bit number values in a tree of
// keys, kept in text files.
//
// HKEY_CURRENT_USER is one file per user ("Nusk/registry.txt" below the
// user's configuration folder); HKEY_LOCAL_MACHINE is read from the same
// relative place in the system configuration folders and cannot be written
// through this interface (machineStoreWrite is for set-up tools and tests).
//
// Key paths and value names compare ignoring case and keep the case in which
// they were first written. "\" separates keys; leading, trailing and double
// separators are ignored. A key name has at most 255 characters, a path at
// most 512 keys and 32767 characters; a longer path is refused when written
// and names no key when read. Every call reads the file afresh; every change is a
// read-modify-write under a lock file with an atomic replace, so two programs
// writing at once lose nothing.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace win {

enum class RegRoot { CurrentUser, LocalMachine };

inline constexpr RegRoot HKEY_CURRENT_USER = RegRoot::CurrentUser;
inline constexpr RegRoot HKEY_LOCAL_MACHINE = RegRoot::LocalMachine;

enum class RegType { String, Number };

struct RegValue {
    RegType type = RegType::String;
    QString text;        // String: the text as stored (a terminating NUL included when one was written)
    quint32 number = 0;  // Number

    static RegValue string(const QString &t) { return RegValue{RegType::String, t, 0}; }
    static RegValue dword(quint32 n) { return RegValue{RegType::Number, QString(), n}; }
    bool operator==(const RegValue &) const = default;
};

// True when the key exists (opening it would succeed). The empty path is the root.
bool regKeyExists(RegRoot root, const QString &keyPath);

// The value, or nothing when the key or the value does not exist.
std::optional<RegValue> regQueryValue(RegRoot root, const QString &keyPath, const QString &valueName);

// Creates the key path (every missing key on the way) and sets the value.
// False for HKEY_LOCAL_MACHINE and when the store cannot be written.
bool regSetValue(RegRoot root, const QString &keyPath, const QString &valueName, const RegValue &value);
bool regSetString(RegRoot root, const QString &keyPath, const QString &valueName, const QString &text);
bool regSetNumber(RegRoot root, const QString &keyPath, const QString &valueName, quint32 number);

// Creates the key path; true when it exists afterwards.
bool regCreateKey(RegRoot root, const QString &keyPath);

// Deletes a key with all its sub keys and values / one value. False when
// there was nothing to delete or the store cannot be written.
bool regDeleteKey(RegRoot root, const QString &keyPath);
bool regDeleteValue(RegRoot root, const QString &keyPath, const QString &valueName);

// The names of the direct sub keys / of the values of a key, as first written.
QStringList regSubKeys(RegRoot root, const QString &keyPath);
QStringList regValueNames(RegRoot root, const QString &keyPath);

// The store files: the user's, and the machine's in the order they are read
// (the first that holds a key or value wins).
QString userStoreFile();
QStringList machineStoreFiles();

// Writes a machine value into the store below one system configuration
// folder (creating "Nusk/registry.txt" there). For set-up tools and tests.
bool machineStoreWrite(const QString &systemConfigFolder, const QString &keyPath,
                       const QString &valueName, const RegValue &value);

} // namespace win
