#pragma once
// seatprep's shared routines and run state: the path and drive checks behind its folder window,
// the busy pointer, the message boxes, the text resources and the one settings write.
#include <plat/gui/dialogs.h>

#include <QString>
#include <QStringList>
#include <optional>

// Set by Create Directory to the checked parent folder (ending with a backslash), or to empty
// text when the check failed; each edit of the new folder's name makes it that parent followed
// by the name.
extern QString NewFolderPath;
// Outstanding wait-cursor requests, never below 0.
extern int BusyCount;
// The drive-list text of the last drive that answered.
extern QString LastGoodDrive;

// Text resources.
enum ResourceText {
    IDS_DRIVE_NOT_READY = 101, // |1: the drive or share probed
    IDS_BAD_TARGET_PATH = 102, // |1: the path, |2: what is wrong with it
};

// Checks the folder in which a new folder is to be made; returns it with a trailing backslash,
// or warns and returns empty text.
QString CheckTargetPath(const QString& path);
// Probes the drive (or network share) of a path until it answers (true) or the user cancels the
// Retry/Cancel box (false).
bool WaitForDrive(const QString& path, const QString& title);
// The path, less one trailing backslash, is a regular file that opens for reading.
bool FileIsPresent(const QString& path);
// The path (with a trailing backslash added) is a folder.
bool FolderIsPresent(QString path);
// Appends "\" unless the path, right-trimmed, ends with one.
void EnsureTrailingBackslash(QString& path);
// The first two characters are slashes or backslashes, in any mix.
bool HasUncPrefix(const QString& text);
// \\server\share\x -> \\server\share; \\server\share -> itself; nothing for a text without a
// network prefix or without a backslash after the server name.
std::optional<QString> ShareRootOf(const QString& text);
// 11 adds a wait-cursor request and 0 removes one; the cursor waits while any is outstanding.
// Any other code sets the normal cursor directly and leaves the count alone.
void SetBusyPointer(int code);
// A message box shown with the normal cursor; the cursor shown before comes back afterwards.
plat::Answer AskUser(const QString& prompt, plat::Buttons buttons, plat::Icon icon, const QString& title);
plat::Answer ShowNotice(const QString& prompt, plat::Buttons buttons, plat::Icon icon, const QString& title);
// A text resource with each find text (even items of pairs) replaced by the text after it.
QString FormatResourceText(int id, const QStringList& pairs);
// One value into an ini file; a file without a folder lies in the Windows folder. False when it
// could not be written.
bool WriteSetting(const QString& file, const QString& section, const QString& key, const QString& value);
