#pragma once
// The zip component: settings a caller makes before a call, the compress and extract calls, and
// the events they raise. A call blocks the calling thread, but compression runs on worker
// threads while the calling thread writes, raises the events and lets the window process its
// messages (so it repaints and its Cancel button can set the abort flag). Every event is raised
// on the calling thread. Each call empties filesToProcess before it returns.
//
// Entries of filesToProcess (compress): a Windows path whose last component is a mask
// ("C:\Data\fi*.*"); an entry that begins with "<" excludes the files that match the rest of it
// (a bare mask excludes by name in every folder). Files are stored under their bare names.
// Entries (extract): masks matched against the bare names stored in the archive.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace plat::zip {

class ZipComponent {
public:
    int compression = 6;                                  // deflate level; 0 stores everything
    QString storedExtensions = QStringLiteral(".ZIP;.LZH;.ARC;.ARJ;.ZOO"); // stored as they are
    bool multidiskMode = false;   // span over removable media (a drive with a capacity)
    bool clearDisks = false;      // delete the regular files at the root of each new medium
    QString zipFileName;          // Windows path of the archive
    QString extractDirectory;     // Windows path of the folder extracted into
    QStringList filesToProcess;
    std::atomic<bool> abort{false}; // set by the caller (from an event or a window message)
    int threads = 0;              // compression and extraction workers; 0: one per core

    // Events. `adding`: a file starts going into the archive (its full path); `status`: an entry
    // is being extracted (its stored name); `globalStatus`: overall percentage of the call;
    // `skippingFile`: a file that cannot be taken, or an entry of the list that matches nothing
    // (reported under its own text); `newDisk`: disk n (1-based; 0 = the last disk of a set) is
    // wanted in the drive: the call goes on when the handler returns.
    std::function<void(const QString&)> adding;
    std::function<void(const QString&)> status;
    std::function<void(int)> globalStatus;
    std::function<void(const QString&)> skippingFile;
    std::function<void(int)> newDisk;

    // The calls return a result code (results.h). A folder archive is written under a temporary
    // name, read back and checked, and only then put in place of the old one; extraction writes
    // every entry under a temporary name, checks its CRC and size, and renames them into place
    // only when all are good, so a failed, aborted or corrupt call leaves the folder as it was.
    int compress(bool flag = false);
    int extract(bool flag = false);

private:
    void pump(int percent, bool force = false);
    bool running_ = false;
    int lastPercent_ = -1;
    qint64 lastPump_ = 0;
    friend struct CallScope;
};

} // namespace plat::zip
