#pragma once
// Removable media. A drive with a capacity in platform.ini [Removable] is a removable medium
// mapped to a folder in [Drives]; swapping the medium means replacing what is mounted or placed
// at that folder. Everything here is resolved on the calling thread (the platform configuration
// is not made for threads).
#include <QString>
#include <functional>
#include <sys/types.h>

namespace plat::zip {

struct MediumId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const MediumId&) const = default;
};

struct Medium {
    QString hostFolder;     // the drive's folder
    qint64 capacity = -1;   // bytes; -1: not a removable medium

    bool removable() const { return capacity >= 0; }
    bool present() const;   // the folder exists
    // The medium's identity (the volume id): the folder's device and inode.
    MediumId id() const;
    // The capacity less what the medium holds, or the file system's free space when that is
    // smaller (a fixed folder: the file system's free space alone).
    qint64 freeSpace() const;
    // Deletes the regular files at the medium's root, never following links and never touching
    // folders; `keep` says which files must stay (inputs of the running backup).
    void clear(const std::function<bool(dev_t, ino_t)>& keep) const;
};

// The medium that holds a Windows path ("A:lumt.zip", "A:\lumt.zip"): a drive letter with a
// capacity in [Removable] is removable. A path on any other drive, or a host path, gives a
// fixed medium for the folder that holds the file.
Medium mediumOf(const QString& winPath);

} // namespace plat::zip
