#pragma once
// Station settings shared by the set-up and upgrade programs: the slash notation in which
// Qel.ini and lumt_sy.set hold folders, the run state read from lum.ini and Qel.ini, and the
// routines that read and rewrite it. The programs differ in a few points only (which lum.ini keys
// they read, which station keys they write, where the network-installation dialog stands, what
// the report dictionary is renamed to); a StationProfile names those points, and each program
// hands its own profile to the routines here.
#include <QPoint>
#include <QString>
#include <QStringList>

namespace InitChk {

// C:\Vavid\Data -> :C:Vavid/Data/, \\server\share -> //server/share/. A text that begins with ":"
// is taken to be in slash notation already; otherwise the first three characters (drive letter,
// colon, backslash) become ":", the letter and ":", whatever the third one is.
QString ToSlashPath(const QString& path);
// :C:Vavid/Data/ -> C:\Vavid\Data (one final "/" dropped), //server/share/ -> \\server\share\ (kept).
// Any other text is returned unchanged.
QString ToWindowsPath(const QString& path);
// The folder that contains a path: the last character is dropped first, so a trailing backslash
// does not count; "/" becomes "\" but does not delimit (C:/Vavid/Data -> C:\Vavid\Dat).
QString ParentDirectory(const QString& path);

// The thirteen station keys of Qel.ini [General], in the order a set-up writes them.
const QStringList& StationKeys();
// The value a set-up writes for a station key, given the data and program folders in slash
// notation; empty for a name that is not a station key.
QString StationKeyValue(const QString& key, const QString& dataSlash, const QString& programSlash);

// Where the programs' station settings differ.
struct StationProfile {
    // lum.ini [Lumetra] keys of the program, data and base folders.
    QString installKey, serverKey, baseKey;
    // On a station that is set up, ReadStationSettings writes MagnifyScreenOutput and
    // ReportViewMode.
    bool writeViewKeysWhenSetUp = false;
    // The keys WriteStationSettings writes, in order (a subset of StationKeys()).
    QStringList stationKeys;
    // Where the network-installation dialog stands on the screen.
    QPoint dialogPos;
    // ReportDictionaryCheck: the messages shown when the dictionary exists, and the name in the
    // program folder that it is set aside as.
    QStringList dictionaryMessages;
    QString dictionaryTarget;
};

// The run state: the folders of the run and the set-up flag. Folders are in Windows form.
struct StationState {
    explicit StationState(StationProfile p) : profile(std::move(p)) {}
    StationProfile profile;
    QString ProgramFolder;
    QString DataFolder;
    QString BaseFolder;
    QString SettingsPath;   // ProgramFolder + "\Qel.ini"
    bool SetUp = false;     // Qel.ini names no data folder: the station is to be set up
};

// lum.ini gives the three folders (with their defaults); a Qel.ini DataPathname that is set
// replaces the data and base folders, otherwise the set-up flag is raised.
void ReadStationSettings(StationState& s);
// Replaces Qel.ini by the profile's station keys and lumt_sy.set by its seven lines. Each file is
// written whole through a temporary file and a rename; a failure throws plat::FileError naming the
// file and leaves that file as it was.
void WriteStationSettings(StationState& s);
// The seven lines of lumt_sy.set for a program folder.
QStringList StationFileLines(const QString& programFolder);

// Renames source to target, replacing a target that exists; nothing when the source is missing.
// A failed rename is shown ("Could not rename the file ...") and the caller goes on.
void RenameReplacing(const QString& source, const QString& target);
// When the report dictionary Lumt_rpt.dic lies in the program folder: the profile's messages,
// then, unless the target exists already, the rename to the profile's target.
void ReportDictionaryCheck(const StationState& s);

} // namespace InitChk
