/*
 * Checks folders and drives for the folder window and keeps the run state it shares.
 * CheckTargetPath refuses files and paths with no backslash from the third character on, and
 * resolves the rest through plat::parsePath. It then has WaitForDrive probe the drive or share
 * root in a Retry/Cancel loop. Questions and warnings go through AskUser, which shows the normal
 * cursor during the box and then restores the earlier state. SetBusyPointer keeps BusyCount so
 * that nested busy sections share one wait cursor. Message texts come from FormatResourceText,
 * which replaces the |1 and |2 markers in two fixed texts.
 */
#include "SharedRoutines.h"

#include <plat/core/errors.h>
#include <plat/core/ini.h>
#include <plat/core/winpath.h>
#include <plat/gui/app.h>

#include <QFile>

QString NewFolderPath;
int BusyCount = 0;
QString LastGoodDrive;

namespace {

// Caption of the drive boxes that CheckTargetPath opens; the tests expect it to equal the folder
// window's title.
const QString kTargetTitle = QStringLiteral("Select the Directory that Contains the Data Folder");

// The probe of a drive or share: a search of its root. Empty when it answers, else the
// system's description of why it does not.
QString probeRoot(const QString& root)
{
    // An empty root reaches here when WaitForDrive finds no share root, as for \\srv, and it is
    // reported without touching the file system.
    if (root.isEmpty())
        return QStringLiteral("The network path was not found.");
    // The backslash makes a drive text such as q: name the drive's root, q:\, rather than that
    // drive's current folder.
    const QString top = plat::includeTrailingBackslash(root);
    try {
        plat::hostPath(top);   // an unmapped drive or share says so here
    } catch (const plat::FileError& e) {
        // The thrown message becomes the reason shown under the drive prompt, for example one
        // naming a drive that does not exist.
        return e.message();
    }
    // A mapped drive whose root is no folder, such as a diskette drive with no disk, passes
    // hostPath but fails here.
    return plat::directoryExists(top) ? QString() : QStringLiteral("The device is not ready.");
}

// The path warning of CheckTargetPath: the path and what is wrong with it.
QString failTarget(const QString& path, const QString& reason)
{
    // The box's caption is the application title, not the probe caption, and the empty return lets
    // a caller hand its result straight back.
    ShowNotice(FormatResourceText(IDS_BAD_TARGET_PATH, {QStringLiteral("|1"), path, QStringLiteral("|2"), reason}),
               plat::OKBtn, plat::Icon::Warning, plat::App::title());
    return QString();
}

// Turns the platform's exception into a result, so that CheckTargetPath can try two spellings of
// one path.
bool changeDir(const QString& path)
{
    try {
        plat::setCurrentDir(path);
        return true;
    } catch (const plat::Error&) {
        return false;
    }
}

} // namespace

// Unknown ids give empty text. Pairs are applied in order, so a replacement that holds a later
// marker is replaced again, and the i + 1 bound skips an odd last item.
QString FormatResourceText(int id, const QStringList& pairs)
{
    QString text;
    switch (id) {
    case IDS_DRIVE_NOT_READY:
        text = QStringLiteral("The drive |1 does not answer. If it is a diskette or another removable "
                              "drive, put the disk in; if it is a network drive, check the connection. "
                              "Then press Retry, or press Cancel to stay with the drive you had.");
        break;
    case IDS_BAD_TARGET_PATH:
        text = QStringLiteral("A new folder cannot be made in |1: |2");
        break;
    default:
        break;
    }
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        text.replace(pairs[i], pairs[i + 1]);
    return text;
}

void SetBusyPointer(int code)
{
    // Any code other than 11 or 0 turns the cursor off and returns before the count is touched, so
    // a later 0 still unwinds the older requests.
    if (code == 11) {
        ++BusyCount;
    } else if (code == 0) {
        if (BusyCount > 0)
            --BusyCount;
    } else {
        plat::setWaitCursor(false);
        return;
    }
    // The cursor follows the count: two 11s and then one 0 leave 1 and a waiting cursor.
    plat::setWaitCursor(BusyCount > 0);
}

plat::Answer AskUser(const QString& prompt, plat::Buttons buttons, plat::Icon icon, const QString& title)
{
    // The earlier cursor state is read, not worked out from BusyCount, so a box shown after
    // SetBusyPointer with another code leaves the normal cursor.
    const bool wasWaiting = plat::waitCursor();
    plat::setWaitCursor(false);
    const plat::Answer answer = plat::messageBox(prompt, title, buttons, icon);
    plat::setWaitCursor(wasWaiting);
    return answer;
}

plat::Answer ShowNotice(const QString& prompt, plat::Buttons buttons, plat::Icon icon, const QString& title)
{
    return AskUser(prompt, buttons, icon, title);
}

bool HasUncPrefix(const QString& text)
{
    auto sep = [](QChar c) { return c == u'\\' || c == u'/'; };
    // Two characters are required, so a single slash or an empty text has no network prefix.
    return text.size() >= 2 && sep(text[0]) && sep(text[1]);
}

std::optional<QString> ShareRootOf(const QString& text)
{
    if (!HasUncPrefix(text))
        return std::nullopt;
    // The backslash after the server name, then the one that ends the share name.
    const qsizetype afterServer = text.indexOf(u'\\', 2);
    // Only backslashes are searched, so //srv/pub has no share root even though HasUncPrefix
    // accepts it.
    if (afterServer < 0)
        return std::nullopt;
    const qsizetype afterShare = text.indexOf(u'\\', afterServer + 1);
    // With no backslash after the share name the whole text is the root; \\srv\pub\x\y is cut to
    // \\srv\pub.
    return afterShare < 0 ? text : text.left(afterShare);
}

void EnsureTrailingBackslash(QString& path)
{
    qsizetype n = path.size();
    while (n > 0 && path[n - 1] == u' ')
        --n;
    if (n == 0 || path[n - 1] != u'\\')
        path += u'\\';
}

bool FileIsPresent(const QString& path)
{
    QString p = path;
    if (p.endsWith(u'\\'))
        p.chop(1);
    if (p.isEmpty() || !plat::fileExists(p))
        return false;
    try {
        // An existing file that will not open for reading counts as absent, and so does one whose
        // host path cannot be found.
        return QFile(plat::hostPath(p)).open(QIODevice::ReadOnly);
    } catch (const plat::FileError&) {
        return false;
    }
}

bool FolderIsPresent(QString path)
{
    EnsureTrailingBackslash(path);
    return plat::directoryExists(path);
}

bool WaitForDrive(const QString& path, const QString& title)
{
    // Busy for the whole wait; the 0 after the loop balances it on every way out.
    SetBusyPointer(11);
    // A network path probes its share root, and any other path probes its first two characters, so
    // f: [Server] and F:\CHURCH\DATA both probe f:.
    const QString root = HasUncPrefix(path) ? ShareRootOf(path).value_or(QString()) : path.left(2);
    bool answer = false;
    for (;;) {
        const QString failure = probeRoot(root);
        if (failure.isEmpty()) {
            answer = true;
            break;
        }
        const QString message =
            FormatResourceText(IDS_DRIVE_NOT_READY, {QStringLiteral("|1"), root.isEmpty() ? path : root}) +
            QStringLiteral("\n\n") + failure;
        // Any answer other than Retry ends the loop with false.
        if (AskUser(message, plat::RetryBtn | plat::CancelBtn, plat::Icon::Warning, title) != plat::Answer::Retry)
            break;
    }
    SetBusyPointer(0);
    return answer;
}

QString CheckTargetPath(const QString& text)
{
    QString path = text;
    // The file test comes first, so a path naming an existing file is refused whatever its form.
    if (FileIsPresent(path))
        return failTarget(text, QStringLiteral("it is a file, not a folder."));
    if (path.indexOf(u'\\', 2) < 0)
        return failTarget(text, QStringLiteral("it is not a full path such as C:\\CHURCH or \\\\server\\share."));
    if (path.endsWith(u'\\'))
        path.chop(1);
    QString full;
    // parsePath resolves . and .. and drive-relative forms into full; F:\CHURCH\..\Other gives
    // F:\Other. Only a parsed path has its drive probed.
    if (plat::parsePath(path, full)) {
        if (!WaitForDrive(full, kTargetTitle))
            return failTarget(text, QStringLiteral("its drive does not answer."));
        EnsureTrailingBackslash(full);
        return full;
    }
    // Too long or unusual for the parse: the folder must at least be one we can change to.
    const bool changed = changeDir(path);
    EnsureTrailingBackslash(path);
    if (!changed && !changeDir(path))
        return failTarget(text, QStringLiteral("the folder cannot be opened."));
    return path;
}

bool WriteSetting(const QString& file, const QString& section, const QString& key, const QString& value)
{
    try {
        // Any platform error becomes false, and the caller decides what to tell the user.
        plat::IniFile(file).writeString(section, key, value);
        return true;
    } catch (const plat::Error&) {
        return false;
    }
}
