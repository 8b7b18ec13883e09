/*
 * Builds dbvault's station profile and runs the upgrade in a fixed order. Station settings are
 * read, and on a set-up station they are edited in TForm1 and written back. Then come the main
 * data folder's clean-up, both passes over the base folder, the version copy, the dictionary
 * check, the picture folder and the library renames. UpgradeRun's StationState is the shared state
 * every step reads. CopyNewVersion must follow both passes, because each clean-up compares
 * Qel.ini's old version with NewQel.ini's.
 */
#include "InitChk.h"
#include "MultiDB.h"

#include <installcommon/Form1.h>

#include <plat/core/errors.h>
#include <plat/core/ini.h>
#include <plat/core/winpath.h>
#include <plat/core/wintext.h>
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>

namespace InitChk {

namespace {

// The run-time libraries of the installation's own file list: base names, one a line (";" or
// "#" starts a comment); the first three are renamed before the report writer's files, the
// next five after them.
QStringList listedLibraries(const QString& listPath)
{
    QStringList names;
    // Read failures are not caught here; ShippedLibraries catches the plat::FileError.
    for (const QString& raw : plat::loadLines(listPath)) {
        const QString line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(u';') && !line.startsWith(u'#'))
            names << line;
    }
    return names;
}

} // namespace

StationProfile DbVaultProfile()
{
    StationProfile p;
    p.installKey = QStringLiteral("InstallSynod");
    p.serverKey = QStringLiteral("ServerSynod");
    p.baseKey = QStringLiteral("BaseSynod");
    p.writeViewKeysWhenSetUp = false;
    // Every common station key is kept in StationKeys' order except MagnifyScreenOutput,
    // ReportViewMode and Version.
    for (const QString& key : StationKeys())
        if (key != QLatin1String("MagnifyScreenOutput") && key != QLatin1String("ReportViewMode") &&
            key != QLatin1String("Version"))
            p.stationKeys << key;
    p.dialogPos = QPoint(225, 339);
    p.dictionaryMessages = {QStringLiteral("Report Writer exists on this machine. Modified Reports will need to "
                                           "be imported in Report Writer.")};
    p.dictionaryTarget = QStringLiteral("Lumt_201.dic");
    return p;
}

UpgradeRun::UpgradeRun(bool lumetraMode)
    : station(DbVaultProfile()), LumetraMode(lumetraMode),
      LibraryList(plat::programDir() + QStringLiteral("ShippedLibraries.txt"))
{
}

UpgradeRun::~UpgradeRun() = default;

bool IsLumetraMode(const QString& firstArgument)
{
    return firstArgument == QLatin1String("Lumetra");
}

void CopyNewVersion(const UpgradeRun& run)
{
    // Once written, OldVersion equals NewVersion, so no later clean-up would set old file tables
    // aside.
    plat::IniFile(run.station.ProgramFolder + QStringLiteral("\\Qel.ini"))
        .writeString(QStringLiteral("General"), QStringLiteral("Version"), NewVersion(run));
}

void EnsurePictureFolder(const UpgradeRun& run)
{
    const QString pictures = run.station.DataFolder + QStringLiteral("\\Picture");
    if (!plat::directoryExists(pictures))
        plat::createDir(pictures);
    const QString target = pictures + QStringLiteral("\\nopict.jpg");
    // An existing placeholder is never overwritten.
    if (plat::fileExists(target))
        return;
    const QString source = run.station.ProgramFolder + QStringLiteral("\\demo\\picture\\nopict.jpg");
    // A failed copy only shows a message and the run goes on.
    if (!CopyFileBuffered(source, target))
        plat::showMessage(QStringLiteral("Could not copy the file ") + source + QStringLiteral(" to ") + target);
}

QList<QPair<QString, QString>> ShippedLibraries(const UpgradeRun& run)
{
    QStringList listed;
    try {
        listed = listedLibraries(run.LibraryList);
    } catch (const plat::FileError&) {
        plat::showMessage(QStringLiteral("Could not read the list of shipped libraries ") + run.LibraryList +
                          QStringLiteral("; only the report writer's files are renamed."));
    }
    QList<QPair<QString, QString>> rows;
    auto library = [&rows](const QString& name) {
        rows.append({name + QStringLiteral(".dl_"), name + QStringLiteral(".dll")});
    };
    // Takes up to three names; a shorter or unreadable list yields fewer rows. With ten listed
    // names, rows are names 1–3, the six fixed files, then names 4–8, giving 14 rows; names 9 and
    // 10 are left out.
    for (const QString& name : listed.mid(0, 3))
        library(name);
    rows.append({QStringLiteral("qel.ft_"), QStringLiteral("qel.fts")});
    rows.append({QStringLiteral("qel.tl_"), QStringLiteral("qel.tlb")});
    rows.append({QStringLiteral("qelfield.tl_"), QStringLiteral("qelfield.tlb")});
    rows.append({QStringLiteral("qelrfld.tl_"), QStringLiteral("qelrfld.tlb")});
    rows.append({QStringLiteral("qelvba.dl_"), QStringLiteral("qelvba.dll")});
    rows.append({QStringLiteral("qelvba.tl_"), QStringLiteral("qelvba.tlb")});
    for (const QString& name : listed.mid(3, 5))
        library(name);
    return rows;
}

void RenameShippedLibraries(const UpgradeRun& run)
{
    // In Lumetra mode the libraries keep their transport names.
    if (run.LumetraMode)
        return;
    const plat::WaitCursor busy;
    const QString folder = run.station.ProgramFolder + u'\\';
    // Pairs are renamed inside the program folder in ShippedLibraries' order.
    for (const auto& [transport, working] : ShippedLibraries(run))
        RenameReplacing(folder + transport, folder + working);
}

void RunDbVault(UpgradeRun& run)
{
    StationState& s = run.station;
    ReadStationSettings(s);
    if (s.SetUp) {
        {
            // Scoped so the dialog is destroyed before WriteStationSettings saves what it edited.
            TForm1 Form1(s);
            plat::execModal(&Form1);
        }
        WriteStationSettings(s);
    }
    // The main data folder is cleaned here directly, apart from the two passes.
    CleanDataDirectory(run, s.DataFolder);
    UpgradeDataDirectories(run);
    AddMissingSystemTables(run);
    CopyNewVersion(run);
    ReportDictionaryCheck(s);
    EnsurePictureFolder(run);
    RenameShippedLibraries(run);
    plat::setWaitCursor(false);
}

} // namespace InitChk
