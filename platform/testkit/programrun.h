#pragma once
// A built program run as a separate process, as the host starts it, on a test's platform: the
// TestEnv's configuration folder, the dialogs answered from a script (LUMETRA_SCRIPT) and
// recorded in a transcript (LUMETRA_TRANSCRIPT), the offscreen platform, its output forwarded.
#include <plat/testkit/testenv.h>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QProcess;

namespace plat::test {

// What few runs need.
struct RunOptions {
    QList<QPair<QString, QString>> environment;  // set on top of the inherited environment
    int timeoutMs = 60000;
    std::function<void()> childSetup;            // runs in the child just before the program
};

struct ProgramRun {
    int exitCode = -1;         // -1: it crashed or did not end in time
    QStringList transcript;    // the transcript's lines, empty ones left out
};

// Writes the script lines to <root>/script.txt, removes an old <root>/transcript.txt, runs `exe`
// with `args` in `workingDir` (the test's own current folder when empty) to its end and reads the
// transcript. A program that does not end in time fails the test.
ProgramRun runProgram(const TestEnv& env, const QString& exe, const QStringList& script,
                      const QStringList& args = {}, const QString& workingDir = {},
                      const RunOptions& options = {});

// The same program started and left running, for a test that stops it from outside (a signal at
// a moment it waits for); finishProgram waits for its end and reads the transcript.
std::unique_ptr<QProcess> startProgram(const TestEnv& env, const QString& exe, const QStringList& script,
                                       const QStringList& args = {}, const QString& workingDir = {},
                                       const RunOptions& options = {});
ProgramRun finishProgram(const TestEnv& env, QProcess& process, int timeoutMs = 60000);

// The one QCoreApplication of a test program that needs one but no widgets (created on first use).
void ensureCoreApp(const char* name);

} // namespace plat::test
