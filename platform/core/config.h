#pragma once
// The platform configuration: LUMETRA_CONFIG_DIR, else $XDG_CONFIG_HOME/lumetra, else
// ~/.config/lumetra. It holds platform.ini (drive map, shares, folders, launchers, help viewer,
// servers) and engine.ini (the database aliases). Only the platform layer reads the environment.
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace plat {

struct PlatformConfig {
    QMap<QChar, QString> drives;      // upper-case letter -> host folder
    QMap<QChar, qint64> removable;    // letter -> capacity in bytes
    QMap<QString, QString> shares;    // "\\SERVER\SHARE" (upper case) -> host folder
    QString windowsDir;               // Windows form, default "C:\Windows"
    QMap<QString, QString> launchers; // lower-case program name -> host command
    QString helpViewer;               // host command or empty
    QMap<QString, QString> servers;   // lower-case key ("synod", "update", "webftpport", ...) -> value
    QString server(const QString& key, const QString& def) const;
};

QString configDir();
QString platformIniPath(); // host path
QString engineIniPath();   // host path

// Loaded once on first use; after reloadConfig() the next use rereads it (tests that change
// platform.ini or the environment call it). A reload also resets the current folder.
const PlatformConfig& config();
void reloadConfig();

// Whole numbers above zero, "a,b,c", from an environment variable that overrides a program's
// limits (tests shorten time-outs this way): `required` of them, then up to `optional` more;
// none when it is unset or malformed.
std::optional<QList<int>> limitsFromEnvironment(const char* name, int required = 3, int optional = 0);

} // namespace plat
