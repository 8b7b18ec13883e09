// The two passes over the subfolders of the base folder, and the safety backup of a data folder
// through the backup engine.
#include "InitChk.h"
#include "MultiDB.h"

#include <installcommon/bkup.h>

#include <plat/core/delphi.h>
#include <plat/core/winpath.h>
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>

namespace InitChk {

TBackupForm* BackupForm = nullptr;

namespace {

bool isFolderNamed(const QString& name, const char* upper)
{
    return plat::UpperCase(name) == QLatin1String(upper);
}

bool isDataFolder(const QString& dir)
{
    return plat::fileExists(dir + QStringLiteral("\\sy0001.dat"));
}

} // namespace

const QStringList& RefreshedTables()
{
    static const QStringList tables{QStringLiteral("sy0130"), QStringLiteral("sy0001"), QStringLiteral("sy0145"),
                                    QStringLiteral("sy0008")};
    return tables;
}

const QStringList& AddedTables()
{
    static const QStringList tables{QStringLiteral("sy0002"), QStringLiteral("sy0102"), QStringLiteral("sy0105"),
                                    QStringLiteral("sy0108"), QStringLiteral("sy0110"), QStringLiteral("sy0111"),
                                    QStringLiteral("sy0022"), QStringLiteral("sy0150"), QStringLiteral("sy0005"),
                                    QStringLiteral("fi0014")};
    return tables;
}

QString JoinFolder(const QString& base, const QString& name)
{
    return base.endsWith(u'\\') ? base + name : base + u'\\' + name;
}

// Each pass lists the folder its joined names lie in. A base folder that is a drive alone (C:,
// from a data folder at the drive's root) is therefore listed at the drive's root, where its data
// folders are, and not in the drive's current folder.
QStringList WalkEntries(UpgradeRun& run)
{
    run.listings.push_back(std::make_unique<TDirList>());
    TDirList& list = *run.listings.back();
    list.SetFolder(JoinFolder(run.station.BaseFolder, QString()));
    QStringList out;
    // "." and ".." are passed over by name: at a drive's root the file system reports neither,
    // and a folder whose name sorts before "." comes ahead of them.
    for (const QString& name : list.Entries()) {
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        if (out.size() == kWalkLimit)
            break;
        out << name;
    }
    return out;
}

bool BackupDataFolder(const UpgradeRun& run, const QString& dir)
{
    BackupForm = new TBackupForm(TBackupMode::dbvault(run.station.ProgramFolder));
    BackupForm->show();
    BackupForm->LaunchArgs[2] = dir + u'\\';
    bool ok = false;
    {
        // The zip component services the window while it works: its Cancel button and close box
        // act during the backup.
        plat::InputPoint input(BackupForm);
        ok = BackupForm->RunOperation();
    }
    // Freed here only, also when the user closed it during the backup.
    delete BackupForm;
    BackupForm = nullptr;
    return ok;
}

void UpgradeDataDirectories(UpgradeRun& run)
{
    const plat::WaitCursor busy;
    for (const QString& name : WalkEntries(run)) {
        const QString dir = JoinFolder(run.station.BaseFolder, name);
        bool backupFailed = false;
        if (isDataFolder(dir)) {
            CleanDataDirectory(run, dir);
            if (!run.LumetraMode && !plat::fileExists(dir + QStringLiteral("\\synodv1.zip")) &&
                plat::fileExists(dir + QStringLiteral("\\pe0053.dat")))
                backupFailed = !BackupDataFolder(run, dir);
        }
        if (isFolderNamed(name, "DEMO") || !isDataFolder(dir))
            continue;
        // Without its safety backup a data folder keeps its own system tables.
        if (backupFailed) {
            plat::showMessage(QStringLiteral("The backup of ") + dir +
                              QStringLiteral(" did not complete, so its system tables were not refreshed from "
                                             "the demo folder. Run the upgrade again once the backup can be made."));
            continue;
        }
        for (const QString& table : RefreshedTables())
            RefreshTable(run, dir, table);
        if (!isFolderNamed(name, "DATA"))
            RefreshTable(run, dir, QStringLiteral("sy0010"));
    }
}

void AddMissingSystemTables(UpgradeRun& run)
{
    const plat::WaitCursor busy;
    for (const QString& name : WalkEntries(run)) {
        const QString dir = JoinFolder(run.station.BaseFolder, name);
        CleanDataDirectory(run, dir);
        if (isFolderNamed(name, "DEMO") || !isDataFolder(dir))
            continue;
        for (const QString& table : AddedTables()) {
            if (plat::fileExists(run.station.ProgramFolder + QStringLiteral("\\DEMO\\") + table + QStringLiteral(".dat")) &&
                !plat::fileExists(dir + u'\\' + table + QStringLiteral(".dat")))
                RefreshTable(run, dir, table);
        }
    }
}

} // namespace InitChk
