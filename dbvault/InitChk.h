#pragma once
// dbvault's upgrade run: its station profile (lum.ini InstallSynod, ServerSynod and BaseSynod; ten
// station keys; the report dictionary set aside as Lumt_201.dic), the clean-up of data folders,
// the two passes over the base folder with a safety backup of each data folder, the system tables
// refreshed or added from the demo folder, the version copy, the picture folder and the renames of
// the shipped libraries. The whole run is start-up code; the program has no main window.
#include <installcommon/InitChk.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TBackupForm;
class TDirList;

namespace InitChk {

StationProfile DbVaultProfile();

// The run state: the station settings, the mode and the listing windows, which live as long as
// the run (until the program ends).
struct UpgradeRun {
    explicit UpgradeRun(bool lumetraMode);
    ~UpgradeRun();
    StationState station;
    // "Lumetra" as the first launch argument (exactly): no backups, no library renames.
    bool LumetraMode = false;
    // Host path of the installation's list of the shipped run-time libraries.
    QString LibraryList;
    std::vector<std::unique_ptr<TDirList>> listings;
};

// True for the first launch argument that selects the Lumetra mode.
bool IsLumetraMode(const QString& firstArgument);

// The whole run, in order; a Qel.ini key or lumt_sy.set that cannot be written, and a base
// folder that cannot be listed, end it with an exception.
void RunDbVault(UpgradeRun& run);

// --- Data folders (InitChkTables.cpp) ---

// The obsolete tables CleanDataDirectory deletes, in order.
const QStringList& ObsoleteTables();
// The help caches deleted from the program folder, in order.
const QStringList& HelpCaches();
// "Lower" for versions: compared character by character by character code (Windows-1252); a
// text that is the beginning of the other is lower. "1000" is lower than "801".
bool VersionLower(const QString& oldVersion, const QString& newVersion);
// Qel.ini and NewQel.ini [General] Version in the program folder, "500" when missing.
QString OldVersion(const UpgradeRun& run);
QString NewVersion(const UpgradeRun& run);

// Deletes path.dat, then path.idx; failures are passed over.
void DeleteTablePair(const QString& path);
// One folder's clean-up: the obsolete tables, the old file tables set aside (fi1v<old>,
// fi2v<old>) when a newer version is being installed, and the help caches of the program folder.
void CleanDataDirectory(const UpgradeRun& run, const QString& folder);
// Copies source to target through one 8192-byte buffer, checking every read and write. False
// when the source cannot be opened (the target is then not touched), the target cannot be created
// or the copy did not complete (a full disk); an incomplete target is removed.
bool CopyFileBuffered(const QString& source, const QString& target);
// Replaces the table file `name` of a folder by its template: sy0010 from the main data folder,
// every other one from the demo folder. The template is copied beside the target under a
// temporary name and put in its place only when the copy is complete, so a failure keeps the
// folder's own file and shows "Could not copy the file ...". Nothing when source and target are
// one file.
void RefreshFromDemo(const UpgradeRun& run, const QString& folder, const QString& name);
// RefreshFromDemo of table.dat and table.idx as one: both templates are copied first, and only
// when both copies are complete do they replace the folder's files. Otherwise the folder keeps
// both of its own files, and each file that could not be copied gets its message.
void RefreshTable(const UpgradeRun& run, const QString& folder, const QString& table);

// --- The walk (InitChkWalk.cpp) ---

// Subfolders a pass handles at most, in list order.
constexpr int kWalkLimit = 98;
// System tables refreshed in the first pass, and added in the second when missing.
const QStringList& RefreshedTables();
const QStringList& AddedTables();
// The folder a listing of the base folder shows and the folders of the walk: the base folder and
// a subfolder's name joined with one backslash.
QString JoinFolder(const QString& base, const QString& name);
// The subfolders one pass walks: the listing without "." and "..", at most kWalkLimit of them.
QStringList WalkEntries(UpgradeRun& run);
// The safety backup of one data folder through the backup engine's window; true when the archive
// was written in full.
bool BackupDataFolder(const UpgradeRun& run, const QString& dir);
// The engine's window while a backup runs; null otherwise.
extern TBackupForm* BackupForm;
// First pass: clean-up, safety backup and refresh of each data folder.
void UpgradeDataDirectories(UpgradeRun& run);
// Second pass: clean-up of every subfolder, the system tables a data folder lacks.
void AddMissingSystemTables(UpgradeRun& run);

// --- The later steps (InitChk.cpp) ---

// Qel.ini Version := NewQel.ini Version.
void CopyNewVersion(const UpgradeRun& run);
// The main data folder's picture folder and its placeholder picture nopict.jpg.
void EnsurePictureFolder(const UpgradeRun& run);
// The fourteen shipped libraries from their transport names to their working names, in order:
// three run-time libraries of the list, the report writer's six files, five more of the list.
QList<QPair<QString, QString>> ShippedLibraries(const UpgradeRun& run);
void RenameShippedLibraries(const UpgradeRun& run);

} // namespace InitChk
