#pragma once
// The engine's configuration, engine.ini in the platform configuration folder: one section per
// alias. Folder aliases: Driver=PARADOX, Path=<Windows path>. SQL aliases: Driver=MYSQL, Server,
// Port, Database, User, Password, Options.
#include <plat/db/dataset.h>

#include <QMap>
#include <QString>

namespace plat::db::engine {

bool aliasExists(const QString& alias);
QMap<QString, QString> aliasParams(const QString& alias); // keys as written; empty when missing
QString aliasPath(const QString& alias);                  // Path, Windows form
// Adds or replaces a folder alias in memory; saveConfig() writes engine.ini whole and atomically.
void addStandardAlias(const QString& alias, const QString& winPath, const QString& driver);
void setAliasParams(const QString& alias, const QMap<QString, QString>& params);
void saveConfig();  // throws plat::Error when it cannot be written
void reload();      // forget the in-memory copy (tests)

} // namespace plat::db::engine
