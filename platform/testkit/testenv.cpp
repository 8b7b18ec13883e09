/*
 * Builds each test's scratch platform: a temporary folder with drive C: and a configuration
 * folder, with LUMETRA_CONFIG_DIR pointed at it and the configuration reloaded. The destructor
 * restores the variable and reloads before deleting the folder. Drives and settings are added
 * later through platform.ini, and each change is followed by a reload. The file helpers throw
 * std::runtime_error instead of returning an error.
 */
#include <plat/testkit/testenv.h>

#include <plat/core/config.h>
#include <plat/core/errors.h>
#include <plat/core/ini.h>
#include <plat/core/wintext.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstdlib>
#include <stdexcept>

namespace plat::test {

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is tested before the deadline, so a condition that already holds returns true
    // even with a timeout of 0; between tests the thread sleeps 2 ms.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
}

TestEnv::TestEnv()
{
    if (!dir_.isValid())
        throw std::runtime_error("TestEnv: cannot create a temporary folder");
    // Whether the variable was set is kept apart from its value, so the destructor can restore a
    // variable that was set but empty, or unset one that was absent.
    const char* old = std::getenv("LUMETRA_CONFIG_DIR");
    hadConfigDir_ = old != nullptr;
    oldConfigDir_ = old ? QByteArray(old) : QByteArray();

    QDir().mkpath(configDir());
    QDir().mkpath(root() + QStringLiteral("/drive_c/Windows"));
    // Maps C: to <root>/drive_c and the Windows folder to C:\Windows, with CRLF line ends;
    // engine.ini starts empty.
    const QByteArray ini = "[Drives]\r\nC=" + QFile::encodeName(root()) + "/drive_c\r\n"
                           "[Folders]\r\nWindows=C:\\Windows\r\n";
    writeFile(configDir() + QStringLiteral("/platform.ini"), ini);
    writeFile(configDir() + QStringLiteral("/engine.ini"), QByteArray());
    // The variable must point at the new folder before reloadConfig, or the reload would read the
    // old configuration.
    qputenv("LUMETRA_CONFIG_DIR", QFile::encodeName(configDir()));
    plat::reloadConfig();
}

TestEnv::~TestEnv()
{
    if (hadConfigDir_)
        qputenv("LUMETRA_CONFIG_DIR", oldConfigDir_);
    else
        qunsetenv("LUMETRA_CONFIG_DIR");
    // The reload after restoring the variable lets code that runs after the test see the earlier
    // configuration again.
    plat::reloadConfig();
    // Read-only files inside read-only folders would survive the removal.
    QDir(root()).removeRecursively();
}

QString TestEnv::root() const
{
    return dir_.path();
}

QString TestEnv::drive(QChar letter) const
{
    // The letter is upper-cased, so 'd' and 'D' give the same drive; a configured drive only has
    // its folder created.
    const QChar d = letter.toUpper();
    const auto& drives = plat::config().drives;
    if (drives.contains(d)) {
        QDir().mkpath(drives.value(d));
        return drives.value(d);
    }
    // An unknown drive gets <root>/drive_<lower letter> and a Drives entry under the upper letter;
    // drive('d') creates <root>/drive_d under key D. The const_cast lets this const method record
    // the new drive.
    const QString folder = root() + QStringLiteral("/drive_") + d.toLower();
    QDir().mkpath(folder);
    const_cast<TestEnv*>(this)->setConfig(QStringLiteral("Drives"), QString(d), folder);
    return folder;
}

QString TestEnv::configDir() const
{
    return root() + QStringLiteral("/config");
}

void TestEnv::setConfig(const QString& section, const QString& key, const QString& value)
{
    plat::IniFile(configDir() + QStringLiteral("/platform.ini")).writeString(section, key, value);
    plat::reloadConfig();
}

void TestEnv::writeFile(const QString& hostPath, const QByteArray& bytes) const
{
    QDir().mkpath(QFileInfo(hostPath).path());
    QFile f(hostPath);
    // A short write counts as a failure, just like a failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error(("TestEnv: cannot write " + hostPath).toStdString());
}

QByteArray TestEnv::readFile(const QString& hostPath) const
{
    QFile f(hostPath);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("TestEnv: cannot read " + hostPath).toStdString());
    return f.readAll();
}

} // namespace plat::test
