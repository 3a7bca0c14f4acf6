// One running copy per user: a lock file named after the program in the
// user's "Nusk" configuration folder. A lock left by a process that is no
// longer running is taken over.
#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace win {

class SingleInstance {
public:
    explicit SingleInstance(const QString &programName);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process now holds the lock (or already held it); false
    // when another running copy holds it or the lock cannot be made.
    bool acquire();
    // True when another running copy holds the lock (acquire failed for that reason).
    bool alreadyRunning() const { return alreadyRunning_; }
    bool held() const;
    void release();

    QString lockFile() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    bool alreadyRunning_ = false;
};

} // namespace win
