/*
 * Builds the platform configuration from platform.ini and the environment and keeps it in one
 * lazily created PlatformConfig. config() loads it on first use, and reloadConfig() drops it so
 * the next use rereads the files. load() fills drive, removable, share, launcher and server maps
 * from their ini sections, with folder values made absolute by hostFolder. When platform.ini is
 * missing, it instead makes a default drive C folder under the user's data folder. The path
 * helpers recompute the config folder from the environment on every call.
 */
#include <plat/core/config.h>

#include <plat/core/ini.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdlib>
#include <memory>

namespace plat {

namespace detail {
void resetCurrentDir(); // winpath.cpp
}

namespace {

// An unset variable and an empty one both give an empty string, so callers treat them alike.
QString envPath(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v ? QFile::decodeName(v) : QString();
}

QString homeDir()
{
    // HOME wins over Qt's own lookup, so a test can move the home folder by setting it.
    const QString home = envPath("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

// "~/x" is under the home folder; a relative host folder lies beside platform.ini.
QString hostFolder(const QString& value)
{
    QString v = value;
    // Only "~" alone or "~/..." is expanded; "~x" stays relative and lands under the config folder
    // as "~x".
    if (v == u"~" || v.startsWith(u"~/"))
        v = homeDir() + v.mid(1);
    if (!QDir::isAbsolutePath(v))
        v = configDir() + u'/' + v;
    return QDir::cleanPath(v);
}

PlatformConfig load()
{
    PlatformConfig c;
    // Set before the file check, so the default configuration also has this Windows folder.
    c.windowsDir = QStringLiteral("C:\\Windows");
    const QString path = platformIniPath();
    if (!QFileInfo(path).isFile()) {
        // No configuration yet: drive C: is a folder of our own, made on first use like a prefix.
        QString data = envPath("XDG_DATA_HOME");
        if (data.isEmpty())
            data = homeDir() + QStringLiteral("/.local/share");
        // With XDG_DATA_HOME unset and HOME=/home/u this gives
        // /home/u/.local/share/lumetra/drive_c.
        const QString driveC = QDir::cleanPath(data + QStringLiteral("/lumetra/drive_c"));
        QDir().mkpath(driveC + QStringLiteral("/Windows"));
        c.drives.insert(u'C', driveC);
        return c;
    }
    const IniFile ini(path);
    // Drive keys are a letter, "C" or "C:".
    auto driveLetter = [](const QString& key) -> QChar {
        // "d" gives 'D' and "C:" gives 'C'; "CD", "1" and "C/" give a null QChar, and the caller
        // skips that key.
        const bool ok = (key.size() == 1 || (key.size() == 2 && key[1] == u':'))
                        && ((key[0] >= u'A' && key[0] <= u'Z') || (key[0] >= u'a' && key[0] <= u'z'));
        return ok ? key[0].toUpper() : QChar();
    };
    for (const QString& key : ini.readSection(QStringLiteral("Drives"))) {
        const QString v = ini.readString(QStringLiteral("Drives"), key, QString());
        const QChar d = driveLetter(key);
        // Both "c" and "C:" name drive C; the first key read for a letter wins and later ones are
        // ignored.
        if (!d.isNull() && !v.isEmpty() && !c.drives.contains(d))
            c.drives.insert(d, hostFolder(v));
    }
    for (const QString& key : ini.readSection(QStringLiteral("Removable"))) {
        bool ok = false;
        // A value that does not parse as a whole number drops the entry.
        const qint64 cap = ini.readString(QStringLiteral("Removable"), key, QString()).toLongLong(&ok);
        const QChar d = driveLetter(key);
        if (!d.isNull() && ok && !c.removable.contains(d))
            c.removable.insert(d, cap);
    }
    for (const QString& key : ini.readSection(QStringLiteral("Shares"))) {
        const QString v = ini.readString(QStringLiteral("Shares"), key, QString());
        QString k = key;
        // Key "//srv/share/" becomes "\\srv\share" and is stored as "\\SRV\SHARE", matching the
        // upper-case form the struct documents.
        k.replace(u'/', u'\\');
        while (k.endsWith(u'\\'))
            k.chop(1);
        if (!v.isEmpty() && !c.shares.contains(k.toUpper()))
            c.shares.insert(k.toUpper(), hostFolder(v));
    }
    // Taken as written, not through hostFolder, since this is a Windows-form path.
    const QString win = ini.readString(QStringLiteral("Folders"), QStringLiteral("Windows"), QString());
    if (!win.isEmpty())
        c.windowsDir = win;
    for (const QString& key : ini.readSection(QStringLiteral("Launchers")))
        if (!c.launchers.contains(key.toLower()))
            c.launchers.insert(key.toLower(), ini.readString(QStringLiteral("Launchers"), key, QString()));
    // Empty when the key is absent.
    c.helpViewer = ini.readString(QStringLiteral("Help"), QStringLiteral("Viewer"), QString());
    for (const QString& key : ini.readSection(QStringLiteral("Servers"))) {
        const QString k = key.toLower();
        if (!c.servers.contains(k))
            c.servers.insert(k, ini.readString(QStringLiteral("Servers"), key, QString()));
    }
    return c;
}

std::unique_ptr<PlatformConfig>& holder()
{
    static std::unique_ptr<PlatformConfig> cfg;
    return cfg;
}

} // namespace

QString PlatformConfig::server(const QString& key, const QString& def) const
{
    // Keys were lower-cased at load, so "Synod" and "synod" find the same entry; a stored empty
    // value also falls back to def.
    const QString v = servers.value(key.toLower());
    return v.isEmpty() ? def : v;
}

QString configDir()
{
    QString dir = envPath("LUMETRA_CONFIG_DIR");
    if (dir.isEmpty()) {
        const QString xdg = envPath("XDG_CONFIG_HOME");
        dir = (xdg.isEmpty() ? homeDir() + QStringLiteral("/.config") : xdg) + QStringLiteral("/lumetra");
    }
    // absolutePath resolves a relative LUMETRA_CONFIG_DIR against the process's current folder.
    return QDir::cleanPath(QDir(dir).absolutePath());
}

QString platformIniPath()
{
    return configDir() + QStringLiteral("/platform.ini");
}

QString engineIniPath()
{
    return configDir() + QStringLiteral("/engine.ini");
}

const PlatformConfig& config()
{
    auto& cfg = holder();
    if (!cfg) {
        // Set before loading: loading reads platform.ini through the ini class, which may ask.
        cfg = std::make_unique<PlatformConfig>();
        *cfg = load();
    }
    return *cfg;
}

// Lazy: the next call to config() reads the files, so restoring the environment at the end of
// a test does not create the default drive in the user's home.
void reloadConfig()
{
    holder().reset();
    // Dropping the configuration also resets the current folder, so the next config() call starts
    // from the reread drive map.
    detail::resetCurrentDir();
}

std::optional<QList<int>> limitsFromEnvironment(const char* name, int required, int optional)
{
    // Unset gives one empty part, which fails toInt, so the result is nullopt; "10, 20,30" with
    // required 3 gives [10,20,30].
    const QList<QByteArray> parts = qgetenv(name).split(',');
    // The count is checked before any part is parsed: with required 3 and optional 1, "1,2" and
    // "1,2,3,4,5" both fail at once.
    if (parts.size() < required || parts.size() > required + optional)
        return std::nullopt;
    QList<int> v;
    for (const QByteArray& part : parts) {
        bool ok = false;
        v.append(part.trimmed().toInt(&ok));
        // Zero and negative values are rejected, so "5,0,3" gives nullopt.
        if (!ok || v.last() <= 0)
            return std::nullopt;
    }
    return v;
}

} // namespace plat
