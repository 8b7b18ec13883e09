#pragma once
// Windows-form paths on the host file system.
// The programs keep Windows path strings as given (drive letters, backslashes); only at the
// file-system boundary are they mapped to host paths through the drive map of platform.ini.
#include <QString>
#include <QStringList>

namespace plat {

// Host path for a Windows-form path. Drive letters map through [Drives], \\server\share through
// [Shares], relative paths resolve against the current folder, a path starting with "/" is a host
// path as it stands. Existing components are matched without regard to case (exact match wins);
// missing components keep the case given. Throws FileError for an unmapped drive or share
// ("network path not found").
QString hostPath(const QString& winPath);

// The absolute Windows form of a path (data\x.db -> C:\Work\data\x.db): separators made
// backslashes, doubled ones collapsed, "." and ".." resolved; no file system access.
QString expandFileName(const QString& winPath);

// OpenFile with OF_PARSE: the full Windows form of a path, worked out without touching the disk
// (drive-relative and relative paths from the current folders, "." and ".." resolved). False for a
// name Windows refuses (wildcards, < > | " or control characters, a network path without a share)
// and for a full path of 128 characters or more, which does not fit the call's buffer.
bool parsePath(const QString& path, QString& full);

// Windows form of a host path (for file dialogs): the longest drive-map prefix wins; a host path
// under no mapped folder is returned unchanged.
QString winPath(const QString& hostPath);

// The current folder, in Windows form ("C:\Data"); starts as the drive map's form of the
// process's working folder, or as its host path ("/home/u/work") when that lies under no mapped
// drive or share, so relative names still resolve inside it.
QString currentDir();
void setCurrentDir(const QString& winPath);

bool fileExists(const QString& winPath);      // a file, not a folder
bool directoryExists(const QString& winPath);
bool createDir(const QString& winPath);       // last level only; false when it fails
bool forceDirectories(const QString& winPath); // every missing level
// Read-only attribute: no write bit at all on the file (mode & 0222 == 0).
bool isReadOnly(const QString& winPath);
bool setReadOnly(const QString& winPath, bool readOnly);
// Windows-like file operations: each refuses a read-only target and returns false on failure.
bool deleteFile(const QString& winPath);
bool renameFile(const QString& fromWin, const QString& toWin);
bool copyFile(const QString& fromWin, const QString& toWin, bool failIfExists);
// Names (not paths) of the files in a folder that match a mask such as "*.db", without regard to
// case, sorted without regard to case.
QStringList listFiles(const QString& winDir, const QString& mask);
QStringList listDirs(const QString& winDir);

// Path-string helpers on Windows-form strings ("\" and "/" and ":" delimit).
QString extractFilePath(const QString& path); // with trailing separator
QString extractFileName(const QString& path);
QString extractFileExt(const QString& path);  // with its dot, or empty
QString extractFileDrive(const QString& path); // "C:" or "\\server\share"
QString changeFileExt(const QString& path, const QString& ext);
QString includeTrailingBackslash(const QString& path);
QString excludeTrailingBackslash(const QString& path);

// Folder of the running program in Windows form, with a trailing backslash (a host path with a
// trailing "/" when it lies under no mapped drive).
QString programDir();

} // namespace plat
