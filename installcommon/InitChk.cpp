/*
 * Implements the station settings routines: conversion between Windows paths and the slash
 * notation, reading the run state from lum.ini and Qel.ini, rewriting Qel.ini and lumt_sy.set, and
 * the report dictionary rename. ReadStationSettings fills the three folders from lum.ini first.
 * When Qel.ini names a data folder, that folder replaces the data and base folders.
 * WriteStationSettings turns the state's folders into slash notation and writes them back through
 * StationKeyValue and StationFileLines. The profile inside StationState chooses the keys, messages
 * and names, so the same code serves both programs.
 */
#include <installcommon/InitChk.h>

#include <plat/core/errors.h>
#include <plat/core/ini.h>
#include <plat/core/winpath.h>
#include <plat/core/wintext.h>
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>

namespace InitChk {

namespace {

const QString kLumetra = QStringLiteral("Lumetra");
const QString kGeneral = QStringLiteral("General");
// These defaults are used only when lum.ini lacks the matching key.
const QString kDefaultProgramFolder = QStringLiteral("C:\\Vavid");
const QString kDefaultDataFolder = QStringLiteral("C:\\Vavid\\Data");
const QString kDefaultBaseFolder = QStringLiteral("C:\\Vavid");

// Writes a whole settings file through a temporary file and a rename, with the ini layer's
// failure text, so a failure leaves the old file (or none) and never half a file.
void writeWholeIni(const QString& winPath, const QString& text)
{
    try {
        // The text is converted to ANSI bytes before saving. Any FileError from the save is
        // replaced by one that names the Windows path rather than the host path.
        plat::saveFileAtomic(plat::hostPath(winPath), plat::toAnsi(text));
    } catch (const plat::FileError&) {
        throw plat::FileError(QStringLiteral("Unable to write to ") + winPath);
    }
}

} // namespace

// The three converters show the wait cursor while they run, as the settings routines do.
QString ToSlashPath(const QString& path)
{
    plat::WaitCursor busy;
    QString p = path;
    // An empty text gets a null character here, so the tests below treat it like a drive path.
    const QChar first = p.isEmpty() ? QChar() : p[0];
    if (first == u'\\' || first == u'/') {
        p.replace(u'\\', u'/');
    } else if (first != u':') {
        // A drive letter, or the empty text: the third character goes whatever it is.
        p = u':' + p.left(1) + u':' + p.mid(3);
        p.replace(u'\\', u'/');
    }
    if (!p.endsWith(u'/'))
        p += u'/';
    return p;
}

QString ToWindowsPath(const QString& path)
{
    plat::WaitCursor busy;
    const QChar first = path.isEmpty() ? QChar() : path[0];
    if (first == u'\\' || first == u'/') {
        QString p = path;
        p.replace(u'/', u'\\');
        return p;
    }
    if (first != u':')
        return path;
    // Example: ":C:Vavid/Data/" gives "C" + ":\" + "Vavid/Data/". The loop then turns the inner
    // slashes into backslashes and drops the final one, giving "C:\Vavid\Data".
    const QString joined = path.mid(1, 1) + QStringLiteral(":\\") + path.mid(3);
    QString out;
    out.reserve(joined.size());
    for (qsizetype i = 0; i < joined.size(); ++i) {
        if (joined[i] != u'/')
            out += joined[i];
        else if (i != joined.size() - 1)
            out += u'\\';
    }
    return out;
}

QString ParentDirectory(const QString& path)
{
    plat::WaitCursor busy;
    QString p = path;
    // A text without any backslash keeps everything but its last character: "Data" gives "Dat".
    p.chop(1);
    const qsizetype cut = p.lastIndexOf(u'\\');
    p.replace(u'/', u'\\');
    if (cut >= 0)
        p.truncate(cut);
    return p;
}

const QStringList& StationKeys()
{
    // The list is static, so it is built once and the returned reference stays valid for the whole
    // run.
    static const QStringList keys{
        QStringLiteral("DatabaseType"),      QStringLiteral("Workstation"),
        QStringLiteral("Workstation2"),      QStringLiteral("DemoPathname"),
        QStringLiteral("DataPathname"),      QStringLiteral("WexoPathname"),
        QStringLiteral("WexoBase"),          QStringLiteral("ExportOneLineBody"),
        QStringLiteral("MagnifyScreenOutput"), QStringLiteral("ReportViewMode"),
        QStringLiteral("NoPathnames"),       QStringLiteral("WindowMax"),
        QStringLiteral("Version")};
    return keys;
}

QString StationKeyValue(const QString& key, const QString& dataSlash, const QString& programSlash)
{
    struct Fixed { const char* key; const char* value; };
    static const Fixed fixed[] = {
        {"DatabaseType", "Ctree"},       {"Workstation", "WINDOWS"},
        {"Workstation2", "WINDOWS"},     {"ExportOneLineBody", "True"},
        {"MagnifyScreenOutput", "75"},   {"ReportViewMode", "2"},
        {"NoPathnames", "False"},        {"WindowMax", "True"},
        {"Version", "801"},
    };
    // The fixed values are checked first. The folder-dependent keys follow.
    for (const Fixed& f : fixed)
        if (key == QLatin1String(f.key))
            return QLatin1String(f.value);
    if (key == QLatin1String("DemoPathname") || key == QLatin1String("WexoPathname"))
        return programSlash + QStringLiteral("DEMO/");
    if (key == QLatin1String("DataPathname"))
        return dataSlash;
    if (key == QLatin1String("WexoBase"))
        return programSlash;
    // WriteStationSettings writes "key=" with nothing after it for a name that reaches here.
    return QString();
}

void ReadStationSettings(StationState& s)
{
    plat::WaitCursor busy;
    const plat::IniFile lum(QStringLiteral("lum.ini"));
    s.ProgramFolder = lum.readString(kLumetra, s.profile.installKey, kDefaultProgramFolder);
    s.DataFolder = lum.readString(kLumetra, s.profile.serverKey, kDefaultDataFolder);
    s.BaseFolder = lum.readString(kLumetra, s.profile.baseKey, kDefaultBaseFolder);

    // The settings path is taken from the lum.ini program folder before Qel.ini is opened.
    s.SettingsPath = s.ProgramFolder + QStringLiteral("\\Qel.ini");
    plat::IniFile qel(s.SettingsPath);
    const QString data = qel.readString(kGeneral, QStringLiteral("DataPathname"), QString());
    // With no DataPathname, the lum.ini folders stay, the view keys are not written and the
    // station is marked for set-up.
    if (data.isEmpty()) {
        s.SetUp = true;
        return;
    }
    if (s.profile.writeViewKeysWhenSetUp) {
        qel.writeString(kGeneral, QStringLiteral("MagnifyScreenOutput"), QStringLiteral("75"));
        qel.writeString(kGeneral, QStringLiteral("ReportViewMode"), QStringLiteral("2"));
    }
    s.SetUp = false;
    // Example: ":C:Vavid/Data/" becomes "C:\Vavid\Data", and its parent "C:\Vavid" becomes the
    // base folder.
    s.DataFolder = ToWindowsPath(data);
    s.BaseFolder = ParentDirectory(s.DataFolder);
}

QStringList StationFileLines(const QString& programFolder)
{
    const QString p = ToSlashPath(programFolder);
    return {QStringLiteral("1"), QStringLiteral("223"), QStringLiteral("Lumetra"),
            QStringLiteral("WINDOWS"), p + QStringLiteral("RTSYNOD.DIC"),
            p + QStringLiteral("LUMT_FRM.DIC"), p + QStringLiteral("LUMT_RPT.DIC")};
}

void WriteStationSettings(StationState& s)
{
    plat::WaitCursor busy;
    // The file is replaced whole: every key the host kept in it is lost, as on a fresh station.
    const QString d = ToSlashPath(s.DataFolder);
    const QString p = ToSlashPath(s.ProgramFolder);
    // A path found by ReadStationSettings is kept. Only an empty one is rebuilt from
    // ProgramFolder.
    if (s.SettingsPath.isEmpty())
        s.SettingsPath = s.ProgramFolder + QStringLiteral("\\Qel.ini");
    // The section header comes first, and every line ends in CR LF. Keys are written in the
    // profile's order.
    QString text = u'[' + kGeneral + QStringLiteral("]\r\n");
    for (const QString& key : s.profile.stationKeys)
        text += key + u'=' + StationKeyValue(key, d, p) + QStringLiteral("\r\n");
    writeWholeIni(s.SettingsPath, text);

    // A program folder already in Windows form comes back unchanged. A slash-form one is converted
    // before it names lumt_sy.set.
    s.ProgramFolder = ToWindowsPath(s.ProgramFolder);
    // saveLines writes through a temporary file too and names the file when it fails.
    plat::saveLines(s.ProgramFolder + QStringLiteral("\\lumt_sy.set"), StationFileLines(s.ProgramFolder));
}

void RenameReplacing(const QString& source, const QString& target)
{
    if (!plat::fileExists(source))
        return;
    // The target is deleted first, so the rename meets no existing file. The delete's result is
    // not checked.
    plat::deleteFile(target);
    if (!plat::renameFile(source, target))
        plat::showMessage(QStringLiteral("Could not rename the file ") + source +
                          QStringLiteral(" to ") + target);
}

void ReportDictionaryCheck(const StationState& s)
{
    // The wait cursor is turned off so the messages below show with the normal cursor.
    plat::setWaitCursor(false);
    const QString source = s.ProgramFolder + QStringLiteral("\\Lumt_rpt.dic");
    const QString target = s.ProgramFolder + u'\\' + s.profile.dictionaryTarget;
    if (!plat::fileExists(source))
        return;
    // The messages are shown even when the target already exists and no rename follows.
    for (const QString& message : s.profile.dictionaryMessages)
        plat::showMessage(message);
    // An existing target is left in place, and so is the source.
    if (!plat::fileExists(target))
        RenameReplacing(source, target);
}

} // namespace InitChk
