#include <plat/testkit/programrun.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace plat::test {

ProgramRun runProgram(const TestEnv& env, const QString& exe, const QStringList& script,
                      const QStringList& args, const QString& workingDir, const RunOptions& options)
{
    const QString scriptPath = env.root() + QStringLiteral("/script.txt");
    const QString transcriptPath = env.root() + QStringLiteral("/transcript.txt");
    env.writeFile(scriptPath, script.join('\n').toUtf8() + '\n');
    QFile::remove(transcriptPath);

    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("LUMETRA_CONFIG_DIR"), env.configDir());
    e.insert(QStringLiteral("LUMETRA_SCRIPT"), scriptPath);
    e.insert(QStringLiteral("LUMETRA_TRANSCRIPT"), transcriptPath);
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto& [name, value] : options.environment)
        e.insert(name, value);
    p.setProcessEnvironment(e);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    if (options.childSetup)
        p.setChildProcessModifier(options.childSetup);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(exe, args);
    EXPECT_TRUE(p.waitForFinished(options.timeoutMs)) << QFileInfo(exe).fileName().toStdString() << " did not end";

    ProgramRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    QFile t(transcriptPath);
    if (t.open(QIODevice::ReadOnly))
        r.transcript = QString::fromUtf8(t.readAll()).split('\n', Qt::SkipEmptyParts);
    return r;
}

void ensureCoreApp(const char* name)
{
    if (QCoreApplication::instance())
        return;
    static QByteArray arg0;
    static char* argv[] = {nullptr, nullptr};
    static int argc = 1;
    arg0 = name;
    argv[0] = arg0.data();
    new QCoreApplication(argc, argv);
}

} // namespace plat::test
