#pragma once
// Starting a Windows program (ShellExecute "open" of a program file). No Windows program runs
// here: platform.ini [Launchers] names, for the program's file name, the host command that stands
// in for it (e.g. "wexo.exe=/opt/lumetra/wexo --station 2"; double quotes group words, and since
// the ini reader takes one pair of quotes off a whole value, a command that begins and ends with
// a quote is written inside one more pair). The command runs detached, with the
// program's parameters appended as separate arguments (split as a Windows program splits its
// command line, Windows paths left as given) and the working folder mapped to the host.
#include <QString>
#include <QStringList>

namespace plat {

struct LaunchResult {
    enum Status { Started, NoLauncher, Failed };
    Status status = Failed;
    QString message;   // why it did not start; empty when started
    qint64 pid = 0;    // of the started command
    bool started() const { return status == Started; }
};

// `program`: the Windows path of the program file ("C:\Lum\wexo.exe"); only its file name picks
// the launcher, without regard to case. `parameters`: the command-line tail as one text.
// `workingDir`: a Windows path; empty means the current folder. Never throws.
LaunchResult launchProgram(const QString& program, const QString& parameters, const QString& workingDir);

// A command-line tail split into arguments by the rules of Windows programs: blanks and tabs
// separate outside double quotes; 2n backslashes before a quote give n backslashes and the quote
// opens or closes a quoted part, 2n+1 give n backslashes and a literal quote; "" inside a quoted
// part is a literal quote; other backslashes are literal.
QStringList splitWindowsArguments(const QString& parameters);

} // namespace plat
