#pragma once
// Writing a file beside its target and putting it in place only when it is complete.
//
// The unfinished file lies in the staging folder of its target's folder (a subfolder named
// kStagingFolder, so the rename stays on one file system), where no mask, file list, folder list or
// backup of the suite takes it: backups take no folders and the platform's listings leave that
// folder out. Its name says which process made it (host, boot, process id and start time), so
// that a sweep removes the files of runs that were killed and never the work of a live program.
// A folder's staging folder is swept the first time a process stages a file there, and
// sweepFolder() sweeps a folder that a job is about to read or fill whole. An empty staging folder
// is removed again.
//
// Durability, one rule for every writer: a file's data reaches the disk before its name replaces
// the target, and the target's folder is synced after the rename. commitAll() keeps a batch of
// many files cheap: one sync of each file system before the renames, one sync of each folder after.
#include <QList>
#include <QString>
#include <QStringView>
#include <sys/types.h>

namespace plat {

inline constexpr char kStagingFolder[] = ".lumetra-staging";

// True for the name of the staging folder (a listing leaves it out).
bool isStagingFolderName(QStringView name);

// The mode a new file gets: 0666 less the process's umask.
mode_t newFileMode();
// The process's umask, read without changing it (safe while other threads create files).
mode_t processUmask();

class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile();             // an unfinished file that was not committed is removed
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Creates a new, empty unfinished file for `hostTarget`, whose folder must exist; `mode` is
    // the mode the file will have once in place. False, with errno set, when it cannot be made.
    bool open(const QString& hostTarget, mode_t mode);
    // Like open(), but the unfinished file starts as the target's present content and mode (a
    // second name for it where the file system has hard links, else a copy): a file set aside
    // that commit() puts back.
    bool openCopyOfTarget(const QString& hostTarget);

    bool isOpen() const { return !path_.isEmpty(); }
    int fd() const { return fd_; }          // -1 once closed
    QString path() const;                   // the unfinished file (for writers that need a name)
    QString target() const;
    // The mode the file will have in place (applied at once when the file is closed already).
    void setMode(mode_t mode);

    // Writes all of `n` bytes; false with errno set.
    bool write(const char* data, size_t n);
    // Closes the descriptor and keeps the file (a batch of thousands of files must not hold
    // thousands of descriptors). False with errno set when the close fails.
    bool close();

    // Puts the file in place by the durability rule; false with errno set, and the unfinished
    // file removed, when it cannot be. FolderSync::Later leaves the folder's sync (and the
    // removal of an empty staging folder) to syncTargetFolders(), once for a whole batch.
    enum class FolderSync { Now, Later };
    bool commit(FolderSync folderSync = FolderSync::Now);
    // Swaps the unfinished file and the target in one step, so neither name is ever missing:
    // afterwards the target holds the new file and this object the old one (discard() removes
    // it, exchange() again puts it back). The new file's data is synced first. Returns 1 when
    // done, 0 where the file system cannot swap two names, -1 on failure (errno set).
    int exchange(FolderSync folderSync = FolderSync::Now);
    // Removes the unfinished file (nothing happens to the target).
    void discard();

private:
    friend bool syncAll(const QList<StagedFile*>& files);
    friend bool commitAll(const QList<StagedFile*>& files);
    friend void syncTargetFolders(const QList<StagedFile*>& files);
    bool syncData();
    bool putInPlace();
    void release();

    QByteArray target_, path_;
    int fd_ = -1;
    mode_t mode_ = 0644;
    off_t written_ = 0;
    bool synced_ = false;
};

// Closes the unfinished files of a batch and syncs each file system that holds them once; their
// commits then need no sync of their own. False (errno set) when a sync fails.
bool syncAll(const QList<StagedFile*>& files);
// Syncs each folder that files of a batch were put into (FolderSync::Later) once, and removes
// their staging folders where empty.
void syncTargetFolders(const QList<StagedFile*>& files);
// Commits a batch: syncAll, each rename in order, syncTargetFolders. Stops at the first file that
// cannot be put in place (errno set; that one is removed, the ones after it stay uncommitted) and
// returns false then.
bool commitAll(const QList<StagedFile*>& files);

// Removes from a folder (host path) what runs of the suite that were killed left there: the files
// of dead processes in its staging folder, and the temporary files that earlier releases left
// beside their targets ("name.~" and six letters or digits, "name.~luold") once they have not
// changed for an hour. Files of live processes, of other hosts and anything else are kept.
void sweepFolder(const QString& hostFolder);
// The same for a Windows path; a path that does not map to a folder is passed over.
void sweepWinFolder(const QString& winFolder);

} // namespace plat
