// Lirvane's two folders: 1 the data folder (project databases), 2 the
// workbook folder (exported and imported workbooks). File paths are built by
// appending a file name directly, so each folder ends in a separator (one
// added when it has none: "\", or "/" for a folder written with "/" only).
// They live in the registry below HKEY_CURRENT_USER, key
// "SoftWare\Nusk\Welb\Lirvane\Parameter", values "SourceData" and
// "DestinationData".
#pragma once

#include <QString>

#include <array>
#include <memory>

class QWidget;

namespace lirvane {

class ListWindow;

// The registry key and value names of the folders.
QString EnvironKey();
inline const QString kSourceDataValue = QStringLiteral("SourceData");
inline const QString kDestinationDataValue = QStringLiteral("DestinationData");

// The folder of the running program.
QString ProgramFolder();

// True when the text ends in "\" or "/".
bool EndsInSeparator(const QString &path);
// The text with a final separator appended unless it ends in one already:
// "/" for a folder written with "/" only, "\" for any other.
QString WithFinalSeparator(const QString &path);

class clsEnviron {
public:
    // Loads both folders; nothing is marked changed. mainWindow (may be
    // nullptr) is the window whose list a save rebuilds; it must outlive
    // this object.
    explicit clsEnviron(ListWindow *mainWindow = nullptr);
    // Saves the folders when either has changed.
    ~clsEnviron();
    clsEnviron(const clsEnviron &) = delete;
    clsEnviron &operator=(const clsEnviron &) = delete;

    // Folder 1 or 2; empty for any other index.
    QString Environment(int Index) const;
    // Stores folder 1 or 2 and marks the folders changed when the text
    // differs (exactly, case included); other indexes are ignored.
    void SetEnvironment(int Index, const QString &vData);
    // True once a folder has been given a different value; never cleared.
    bool Changed() const { return changed_; }

    // Reads both folders from the registry: a missing value gives the
    // program's folder; NUL characters are removed and "\" appended when
    // the folder ends in no separator.
    void Load();
    // Writes both folders (the key created when missing), then rebuilds the
    // main window's list for its mode: projects (1), workbooks (2), or only
    // its hidden sheet list emptied (any other mode). Failures are passed
    // over.
    void Save();
    // Shows the folder settings dialog (owner: the main window); saves when
    // the folders have changed.
    void InputEnvrion(QWidget *owner = nullptr);

    void SetMainWindow(ListWindow *mainWindow) { window_ = mainWindow; }
    ListWindow *MainWindow() const { return window_; }

private:
    std::array<QString, 2> folders_;
    bool changed_ = false;
    ListWindow *window_ = nullptr;
};

// The program's one folder settings object: created by the main window when
// it loads, released (which saves changed folders) while it unloads.
extern std::unique_ptr<clsEnviron> G_Environ;

// Folder 1 or 2 of G_Environ; empty without it.
QString EnvironFolder(int index);

} // namespace lirvane
