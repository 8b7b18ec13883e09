#pragma once
// Installs files from the update archive into the program and data folders so that the
// installation changes completely or not at all:
//  1. the archive must open as a zip archive, and none of its entries may point outside the
//     folder it is extracted into ("..", a leading separator, a drive);
//  2. every list entry must name a file of the archive, and every target must be replaceable
//     (not a folder; not read-only, unless its list replaces read-only files);
//  3. each file is extracted, staged beside its target (plat/core/staging.h), and checked against
//     its CRC and size;
//  4. only then, once the data of every new file is on the disk, is each target replaced: the new
//     and the old file swap their names in one step (or, where the file system cannot, the old
//     file gets a second name in the staging folder before the new one is renamed over it); the
//     replaced files are kept in the staging folder until every target is in place, and a failure
//     puts every one of them back. What a killed install leaves there, the next one sweeps away.
// An installed file is thus never removed unless its replacement is already in place; the one
// file removed that is not a target is a list's namesake (see ListRules).
#include <plat/core/errors.h>
#include <plat/core/staging.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace plat::zip {
class ZipArchive;
}

// The install failed; nothing is changed (or, in `message`, what could not be put back).
class InstallError : public plat::Error {
public:
    using Error::Error;
};

// What one list's files get besides being put in place.
struct ListRules {
    // A read-only target is replaced (the new file takes the archive's attributes); otherwise it
    // refuses the install.
    bool replaceReadOnly = false;
    // When given, a folder from which the file that a list entry names (the entry taken as a
    // path, not as a mask; an entry with "*" or "?" names none) is removed once the install is
    // committed; never when that file is one this install put in place.
    QString namesakeDir;
};

class StagedInstall {
public:
    // `archivePath`: Windows path of the downloaded archive.
    explicit StagedInstall(const QString& archivePath);
    // An install that was not committed is put back: staged files removed, replaced files
    // restored, folders it created removed.
    ~StagedInstall();
    StagedInstall(const StagedInstall&) = delete;
    StagedInstall& operator=(const StagedInstall&) = delete;

    // Step 1. Throws InstallError.
    void open();
    // The files that one list entry names, to be installed into `folder` (Windows path). The
    // entry is a file mask ("*" and "?", without regard to case) matched against the bare names of
    // the archive's files, or against their whole stored names when it holds a folder; a file
    // keeps its stored folders under `folder`. An empty entry names nothing.
    // Throws InstallError when a non-empty entry names no file of the archive.
    void add(const QString& listEntry, const QString& folder, const ListRules& rules = {});
    // Step 2 for every file added. Throws InstallError.
    void check();
    // Step 3 for the files added with this entry and folder. Throws InstallError.
    void stage(const QString& listEntry, const QString& folder);
    // Step 4, then the namesakes and the kept files are removed. Throws InstallError when a
    // target cannot be replaced, after putting every replaced file back.
    void commit();

    // Tests only: act as on a file system that cannot swap two names (network drives).
    static void setSwapAllowed(bool allowed);

private:
    struct Item {
        QString listEntry;
        QString folder;       // Windows path the entry was added for
        QString storedName;
        int index = -1;
        QString target;       // host paths
        plat::StagedFile file; // the extracted file; after a swap, the replaced one
        plat::StagedFile kept; // the replaced file where names cannot be swapped
        bool replaceReadOnly = false;
        bool staged = false;
        bool swapped = false;
        bool keptMade = false;
        bool replaced = false;
    };

    QStringList rollback();
    [[noreturn]] void fail(const QString& reason);
    QString displayPath(const Item& item) const;

    static QString groupKey(const QString& listEntry, const QString& folder);

    QString archivePath_;
    std::unique_ptr<plat::zip::ZipArchive> zip_;
    QStringList storedNames_;                // of the archive's files ("/" separated); "" for folders
    QHash<QString, QList<int>> byBareName_;  // lower-case bare name -> entries
    QHash<QString, QList<int>> byWholeName_; // lower-case stored name -> entries
    std::vector<Item> items_;
    QSet<QString> targets_;                  // host paths of the items
    QHash<QString, QList<int>> groups_;      // list entry and folder -> items
    QStringList namesakes_;                  // host paths
    QStringList createdDirs_;   // host paths, outermost first
    bool committed_ = false;
};
