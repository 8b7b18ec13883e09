/*
 * Keeps one process-wide copy of the engine configuration in memory, loaded on the first alias
 * call and loaded again whenever engineIniPath() names another file. Lookups match alias and key
 * names without regard to case. setAliasParams changes only the memory copy and records the alias
 * as changed. saveConfig re-reads the file, lays just those changed aliases over it and writes the
 * result through a staged file. reload() drops the copy, so the next call reads the file again.
 */
#include <plat/db/engine.h>

#include <plat/core/config.h>
#include <plat/core/ini.h>
#include <plat/core/staging.h>

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSet>


namespace plat::db {

namespace {

struct Alias {
    QString name;
    QList<QPair<QString, QString>> params; // in file order, keys as written
};

struct EngineConfig {
    bool loaded = false;
    QString path;                // host path it was loaded from
    QList<Alias> aliases;
    // Only aliases named here replace their counterparts when saveConfig merges with the file;
    // upper case makes two spellings of one alias count once.
    QSet<QString> changed;       // upper-case names changed in this process, not yet saved
};

EngineConfig& engineConfig()
{
    static EngineConfig cfg;
    return cfg;
}

// A missing file, or a folder by that name, yields no aliases rather than an error.
QList<Alias> readEngineFile(const QString& hostFile)
{
    QList<Alias> result;
    if (!QFileInfo(hostFile).isFile())
        return result;
    IniFile ini(hostFile);
    QSet<QString> seen;
    for (const QString& section : ini.readSections()) {
        // A section repeated under another case keeps only its first occurrence: with [Data] and
        // then [DATA], only [Data] and its keys are read.
        if (seen.contains(section.toUpper()))
            continue;
        seen.insert(section.toUpper());
        Alias a;
        a.name = section;
        QSet<QString> keys;
        for (const QString& key : ini.readSection(section)) {
            // Keys repeated within a section follow the same rule: the first spelling and its
            // value win.
            if (keys.contains(key.toUpper()))
                continue;
            keys.insert(key.toUpper());
            a.params.append({key, ini.readString(section, key, QString())});
        }
        result.append(a);
    }
    return result;
}

EngineConfig& loadedEngine()
{
    EngineConfig& cfg = engineConfig();
    const QString path = engineIniPath();
    // A test that points the platform at another configuration folder gets that folder's file.
    if (!cfg.loaded || cfg.path != path) {
        cfg.aliases = readEngineFile(path);
        cfg.path = path;
        // Unsaved changes belonged to the previous file's aliases, so they are dropped with them.
        cfg.changed.clear();
        cfg.loaded = true;
    }
    return cfg;
}

// The pointer is into `list` and stays valid only until that list is changed.
Alias* findAlias(QList<Alias>& list, const QString& name)
{
    for (Alias& a : list)
        if (a.name.compare(name, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

QString paramValue(const Alias& a, const QString& key)
{
    for (const auto& p : a.params)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            return p.second;
    // A missing key gives a null string, as does a missing alias in aliasPath.
    return QString();
}

} // namespace

namespace engine {

bool aliasExists(const QString& alias)
{
    return findAlias(loadedEngine().aliases, alias) != nullptr;
}

QMap<QString, QString> aliasParams(const QString& alias)
{
    QMap<QString, QString> result;
    if (Alias* a = findAlias(loadedEngine().aliases, alias))
        for (const auto& p : a->params)
            result.insert(p.first, p.second);
    return result;
}

QString aliasPath(const QString& alias)
{
    Alias* a = findAlias(loadedEngine().aliases, alias);
    return a ? paramValue(*a, QStringLiteral("Path")) : QString();
}

void addStandardAlias(const QString& alias, const QString& winPath, const QString& driver)
{
    // The alias's whole parameter set is replaced, and the driver is upper-cased: "paradox" is
    // stored as "PARADOX".
    setAliasParams(alias, {{QStringLiteral("Driver"), driver.toUpper()},
                           {QStringLiteral("Path"), winPath}});
}

void setAliasParams(const QString& alias, const QMap<QString, QString>& params)
{
    // The name is checked before anything changes, so a refused name leaves the configuration as
    // it was.
    if (alias.trimmed().isEmpty() || alias.contains(QLatin1Char('[')) || alias.contains(QLatin1Char(']')))
        throw DbError(DbError::General, QStringLiteral("Invalid alias name '%1'.").arg(alias));
    EngineConfig& cfg = loadedEngine();
    Alias a;
    a.name = alias;
    // Driver and Path first, as the engine writes them; the rest in key order.
    for (const QString& first : {QStringLiteral("Driver"), QStringLiteral("Path")})
        for (auto it = params.begin(); it != params.end(); ++it)
            if (it.key().compare(first, Qt::CaseInsensitive) == 0)
                a.params.append({it.key(), it.value()});
    // The remaining keys follow QMap order, e.g. Server, Port, Database come out as Database,
    // Port, Server.
    for (auto it = params.begin(); it != params.end(); ++it)
        if (it.key().compare(QLatin1String("Driver"), Qt::CaseInsensitive) != 0
            && it.key().compare(QLatin1String("Path"), Qt::CaseInsensitive) != 0)
            a.params.append({it.key(), it.value()});
    if (Alias* old = findAlias(cfg.aliases, alias)) {
        // The existing spelling of the name is kept. Keys not given in `params` are dropped, not
        // merged.
        a.name = old->name;
        *old = a;
    } else {
        cfg.aliases.append(a);
    }
    // Upper case matches the test saveConfig makes with a.name.toUpper(), whatever spelling the
    // caller used.
    cfg.changed.insert(alias.toUpper());
}

// The file is shared by every program: re-read it, lay this process's changes over it and
// replace it in one rename, so that aliases other programs saved meanwhile survive.
void saveConfig()
{
    EngineConfig& cfg = loadedEngine();
    const QString path = cfg.path;
    const QFileInfo info(path);
    // The configuration folder may not exist yet; it is created before anything is written.
    if (!QDir().mkpath(info.absolutePath()))
        throw Error(QStringLiteral("Cannot create the folder %1.").arg(info.absolutePath()));

    // Aliases this process did not change take the file's current version, even where memory holds
    // an older one.
    QList<Alias> merged = readEngineFile(path);
    for (const Alias& a : cfg.aliases) {
        if (!cfg.changed.contains(a.name.toUpper()))
            continue;
        if (Alias* old = findAlias(merged, a.name))
            *old = a;
        else
            merged.append(a);
    }

    QList<IniFile::Entry> entries;
    for (const Alias& a : merged)
        for (const auto& p : a.params)
            entries.append({a.name, p.first, p.second});
    const QByteArray text = IniFile::newFileText(entries);
    StagedFile out;
    // A failure in any of open, write or commit throws, and the memory copy is left unmerged with
    // its changes still pending.
    if (!out.open(path, newFileMode()) || !out.write(text.constData(), size_t(text.size())) || !out.commit())
        throw Error(QStringLiteral("Cannot write the engine configuration %1.").arg(path));
    // Memory now mirrors what was written, including aliases other programs added.
    cfg.aliases = merged;
    cfg.changed.clear();
}

void reload()
{
    // A default-constructed config has loaded false, so unsaved changes are lost and the next call
    // re-reads the file.
    engineConfig() = EngineConfig();
}

} // namespace engine

} // namespace plat::db
