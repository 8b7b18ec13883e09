/*
 * Runs a program under test with a script and collects its transcript. startProgram writes the
 * script to the test root, deletes any earlier transcript, and starts the program with its config
 * folder, script and transcript paths in the environment. finishProgram waits for the program and
 * reads the transcript back from the same fixed path, so the two calls must share one TestEnv.
 * runProgram does both in a single call.
 */
#include <plat/testkit/programrun.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace plat::test {

std::unique_ptr<QProcess> startProgram(const TestEnv& env, const QString& exe, const QStringList& script,
                                       const QStringList& args, const QString& workingDir, const RunOptions& options)
{
    const QString scriptPath = env.root() + QStringLiteral("/script.txt");
    const QString transcriptPath = env.root() + QStringLiteral("/transcript.txt");
    env.writeFile(scriptPath, script.join('\n').toUtf8() + '\n');
    // Removed so that a transcript left by an earlier run in the same root is never read back.
    QFile::remove(transcriptPath);

    auto p = std::make_unique<QProcess>();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("LUMETRA_CONFIG_DIR"), env.configDir());
    e.insert(QStringLiteral("LUMETRA_SCRIPT"), scriptPath);
    e.insert(QStringLiteral("LUMETRA_TRANSCRIPT"), transcriptPath);
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Inserted after the defaults, so the caller's variables override them.
    for (const auto& [name, value] : options.environment)
        e.insert(name, value);
    p->setProcessEnvironment(e);
    if (!workingDir.isEmpty())
        p->setWorkingDirectory(workingDir);
    if (options.childSetup)
        p->setChildProcessModifier(options.childSetup);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(exe, args);
    return p;
}

ProgramRun finishProgram(const TestEnv& env, QProcess& p, int timeoutMs)
{
    EXPECT_TRUE(p.waitForFinished(timeoutMs)) << QFileInfo(p.program()).fileName().toStdString() << " did not end";
    ProgramRun r;
    // A crash or kill is reported as exit code -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    QFile t(env.root() + QStringLiteral("/transcript.txt"));
    if (t.open(QIODevice::ReadOnly))
        r.transcript = QString::fromUtf8(t.readAll()).split('\n', Qt::SkipEmptyParts);
    return r;
}

ProgramRun runProgram(const TestEnv& env, const QString& exe, const QStringList& script,
                      const QStringList& args, const QString& workingDir, const RunOptions& options)
{
    const std::unique_ptr<QProcess> p = startProgram(env, exe, script, args, workingDir, options);
    return finishProgram(env, *p, options.timeoutMs);
}

void ensureCoreApp(const char* name)
{
    if (QCoreApplication::instance())
        return;
    // Static storage keeps argc and argv alive, since QCoreApplication refers to them for its
    // whole life; the instance itself is never deleted.
    static QByteArray arg0;
    static char* argv[] = {nullptr, nullptr};
    static int argc = 1;
    arg0 = name;
    argv[0] = arg0.data();
    new QCoreApplication(argc, argv);
}

} // namespace plat::test
