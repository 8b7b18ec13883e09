/*
 * A Windows program is started by looking up its file name in the configured launchers, splitting
 * that command into a host program and leading arguments, mapping the working folder to the host,
 * and starting the command detached with the split parameters appended. Every failure comes back
 * as a LaunchResult with a message instead of an exception. splitWindowsArguments stands alone and
 * is also used for the parameters.
 */
#include <plat/core/launch.h>

#include <plat/core/config.h>
#include <plat/core/errors.h>
#include <plat/core/winpath.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace plat {

QStringList splitWindowsArguments(const QString& parameters)
{
    QStringList out;
    QString arg;
    // inArg records that an argument has begun even when nothing has been added to it yet, so `a
    // ""` gives ["a", ""].
    bool inArg = false;
    bool quoted = false;
    const qsizetype n = parameters.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = parameters[i];
        if (!quoted && (c == u' ' || c == u'\t')) {
            if (inArg)
                out.append(std::exchange(arg, QString()));
            inArg = false;
            ++i;
            continue;
        }
        inArg = true;
        // A run of backslashes is counted as a whole: three before a quote give one backslash and
        // a literal quote, four give two backslashes and leave the quote, and "\\x" gives two
        // backslashes.
        if (c == u'\\') {
            qsizetype slashes = 0;
            while (i < n && parameters[i] == u'\\') {
                ++slashes;
                ++i;
            }
            if (i < n && parameters[i] == u'"') {
                arg += QString(slashes / 2, u'\\');
                if (slashes % 2) {
                    arg += u'"';
                    ++i;
                }
                // An even count leaves the quote to open or close a quoted part.
            } else {
                arg += QString(slashes, u'\\');
            }
            continue;
        }
        if (c == u'"') {
            // A doubled quote inside a quoted part adds a literal quote and leaves the part open.
            if (quoted && i + 1 < n && parameters[i + 1] == u'"') {
                arg += u'"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        arg += c;
        ++i;
    }
    if (inArg)
        out.append(arg);
    return out;
}

LaunchResult launchProgram(const QString& program, const QString& parameters, const QString& workingDir)
{
    LaunchResult r;
    const QString name = extractFileName(program);
    // The lookup key is the lowercased file name, so "C:\Lum\WEXO.EXE" finds the entry for
    // "wexo.exe".
    const QString command = config().launchers.value(name.toLower()).trimmed();
    if (command.isEmpty()) {
        r.status = LaunchResult::NoLauncher;
        r.message = QStringLiteral("No launcher is configured for %1 ([Launchers] in %2).")
                        .arg(name, platformIniPath());
        return r;
    }

    // A value made only of quotes and blanks splits into no words and is reported just like a
    // missing entry.
    QStringList words = QProcess::splitCommand(command);
    if (words.isEmpty()) {
        r.status = LaunchResult::NoLauncher;
        r.message = QStringLiteral("No launcher is configured for %1 ([Launchers] in %2).")
                        .arg(name, platformIniPath());
        return r;
    }
    QString launcher = words.takeFirst();
    // Only the launcher's own leading "~" is expanded; later words are passed as written.
    if (launcher == u"~" || launcher.startsWith(u"~/"))
        launcher = QDir::homePath() + launcher.mid(1);

    QString dir;
    try {
        dir = hostPath(workingDir.isEmpty() ? currentDir() : workingDir);
    } catch (const Error& e) {
        r.message = e.message();
        return r;
    }
    if (!QFileInfo(dir).isDir()) {
        r.message = QStringLiteral("The folder %1 does not exist.").arg(workingDir);
        return r;
    }

    QProcess p;
    p.setProgram(launcher);
    p.setArguments(words + splitWindowsArguments(parameters));
    p.setWorkingDirectory(dir);
    // The program outlives us and does not share our terminal input.
    p.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!p.startDetached(&pid)) {
        r.message = QStringLiteral("The launcher %1 for %2 could not be started: %3")
                        .arg(launcher, name, p.errorString());
        return r;
    }
    r.status = LaunchResult::Started;
    r.pid = pid;
    return r;
}

} // namespace plat
