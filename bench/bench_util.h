#pragma once
// Shared pieces of the benchmarks: process timing (wall time and peak memory), medians, the source
// folder; for the photoroster benchmarks also a generated household export, a scratch platform
// (drive C: and configuration folder) and the sqlite3 shell baseline.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

// One household of the export, in the export's field order.
struct Household {
    QString houseid, last, first, line1, line2, line3, line4;
};

// `count` made-up households with unique house ids; a few names carry Windows-1252 letters.
inline std::vector<Household> makeHouseholds(int count)
{
    static const char* const lasts[] = {
        "Anderson", "Bauer", "Castillo", "Dubois", "Ellison", "Fischer", "Garc\xc3\xad" "a",
        "G\xc3\xb3mez", "Hansen", "Jackson", "Kowalski", "L\xc3\xb3pez", "MacLeod", "Miller",
        "M\xc3\xbcller", "Nguyen", "O'Brien", "Pe\xc3\xb1" "a", "Richter", "Sch\xc3\xa4" "fer",
        "Smith", "Svensson", "Thompson", "Van der Berg", "Weber", "Young"};
    static const char* const firsts[] = {
        "Robert & Linda", "Klaus", "Luis & Carmen", "Fran\xc3\xa7ois", "Mark & Rachel",
        "J\xc3\xbcrgen", "Jos\xc3\xa9 & Mar\xc3\xad" "a", "Andr\xc3\xa9s", "S\xc3\xb8ren & Birgit",
        "Earl & Dorothy", "Adam & Ewa", "Javier", "Duncan & Fiona", "James", "G\xc3\xbcnter",
        "Minh & Lan", "Kevin & Mary", "Ram\xc3\xb3n", "Wolfgang", "Dieter & Gisela", "John",
        "Bj\xc3\xb6rn", "Richard & Helen", "Pieter", "Matthias", "Christopher & Amanda"};
    static const char* const streets[] = {"Maple Street", "Oak Avenue", "Church Road", "Elm Court",
                                          "Hillcrest Drive", "Linden Lane", "Meadow Way"};
    static const char* const towns[] = {"Fairhaven, OH 44", "Millbrook, PA 17", "Greenfield, IN 46",
                                        "Brookside, MI 49"};
    const int nl = int(std::size(lasts)), nf = int(std::size(firsts));
    std::vector<Household> out;
    out.reserve(count);
    std::mt19937 gen(12345);
    auto rnd = [&gen](int n) { return int(gen() % unsigned(n)); };
    for (int i = 0; i < count; ++i) {
        Household h;
        h.houseid = QString::number(100000 + i * 3 + rnd(3));
        h.last = QString::fromUtf8(lasts[rnd(nl)]);
        h.first = QString::fromUtf8(firsts[rnd(nf)]);
        h.line1 = QStringLiteral("%1 %2").arg(10 + rnd(2990)).arg(QString::fromUtf8(streets[rnd(7)]));
        h.line2 = QStringLiteral("%1%2").arg(QString::fromUtf8(towns[rnd(4)])).arg(100 + rnd(900));
        h.line3 = QStringLiteral("(555) 01%1-%2").arg(rnd(10)).arg(rnd(10000), 4, 10, QChar('0'));
        h.line4 = QStringLiteral("Members: %1").arg(h.first);
        out.push_back(h);
    }
    return out;
}

// The export as the host writes it: Windows-1252, one quote-comma line per household, CR LF.
// (Every character used lies in Latin-1, where Windows-1252 agrees with it.)
inline QByteArray exportBytes(const std::vector<Household>& rows)
{
    QByteArray out;
    out.reserve(int(rows.size()) * 120);
    for (const Household& h : rows) {
        const QString line = QStringLiteral("\"%1\",\"%2\",\"%3\",\"%4\",\"%5\",\"%6\",\"%7\"\r\n")
                                 .arg(h.houseid, h.last, h.first, h.line1, h.line2, h.line3, h.line4);
        out += line.toLatin1();
    }
    return out;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A scratch platform: <root>/drive_c is drive C:, <root>/config the configuration folder with
// platform.ini and an empty engine.ini; LUMETRA_CONFIG_DIR points at it (inherited by children).
class Scratch {
public:
    Scratch()
    {
        QDir(dir_.path()).mkpath("drive_c");
        QDir(dir_.path()).mkpath("config");
        writeFile(configDir() + "/platform.ini",
                  QStringLiteral("[Drives]\r\nC=%1\r\n").arg(driveC()).toUtf8());
        writeFile(configDir() + "/engine.ini", QByteArray());
        ::setenv("LUMETRA_CONFIG_DIR", configDir().toLocal8Bit().constData(), 1);
    }
    QString root() const { return dir_.path(); }
    QString driveC() const { return dir_.path() + "/drive_c"; }
    QString configDir() const { return dir_.path() + "/config"; }

private:
    QTemporaryDir dir_;
};

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A program run to its end by spawnProcess.
struct Spawned {
    bool started = false;
    int status = 0;       // the wait status
    double seconds = 0;   // wall time
    double cpuSeconds = 0; // the child's user plus system time
    long peakKb = 0;      // the child's peak resident memory
    int exitCode() const { return started && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    bool ok() const { return exitCode() == 0; }
};

struct SpawnOptions {
    std::string cwd;                    // the benchmark's own current folder when empty
    std::vector<std::string> extraEnv;  // "NAME=value", added to this process's environment
    std::string stdinFile;              // this process's standard input when empty
    bool keepErrors = false;            // standard error stays this process's (else discarded)
};

// Runs a program (looked up on PATH) to its end with its output discarded.
inline Spawned spawnProcess(const std::vector<std::string>& argv, const SpawnOptions& o = {})
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), o.extraEnv.begin(), o.extraEnv.end());
    std::vector<char*> a, envp;
    for (const auto& s : argv)
        a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : env)
        envp.push_back(const_cast<char*>(s.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!o.stdinFile.empty())
        posix_spawn_file_actions_addopen(&fa, 0, o.stdinFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (!o.keepErrors)
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const std::string oldCwd = QDir::currentPath().toStdString();
    Spawned r;
    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return r;
    }
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if ((!o.cwd.empty() && chdir(oldCwd.c_str()) != 0) || rc != 0)
        return r;
    struct rusage ru {};
    wait4(pid, &r.status, 0, &ru);
    r.started = true;
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.peakKb = ru.ru_maxrss;
    r.cpuSeconds = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    return r;
}

// Runs a program to its end (stdin from `stdinFile` when given, output discarded, in `cwd` when
// given) and returns its wall time in milliseconds (its CPU time in `cpuMs` when given); exits the
// benchmark when it cannot run or fails.
inline double timeProcess(const QStringList& argv, const QString& stdinFile = {}, const QString& cwd = {},
                          double* cpuMs = nullptr)
{
    std::vector<std::string> args;
    for (const QString& a : argv)
        args.push_back(a.toStdString());
    SpawnOptions o;
    o.stdinFile = stdinFile.isEmpty() ? std::string("/dev/null") : stdinFile.toStdString();
    o.cwd = cwd.toStdString();
    const Spawned s = spawnProcess(args, o);
    if (!s.started) {
        std::fprintf(stderr, "cannot start %s\n", args[0].c_str());
        std::exit(2);
    }
    if (!s.ok()) {
        std::fprintf(stderr, "%s failed (status %d)\n", args[0].c_str(), s.status);
        std::exit(2);
    }
    if (cpuMs)
        *cpuMs = s.cpuSeconds * 1000;
    return s.seconds * 1000;
}

// Runs ours and the yardstick of one round, each going first in turn (odd rounds ours first),
// so that neither always meets the machine as the other left it.
template <class Ours, class Theirs>
void inTurns(int round, Ours ours, Theirs theirs)
{
    if (round % 2) {
        ours();
        theirs();
    } else {
        theirs();
        ours();
    }
}

// True when each named file under folder `a` holds the same bytes as its namesake under `b`.
inline bool sameFiles(const QString& a, const QString& b, const QStringList& names)
{
    for (const QString& name : names) {
        QFile fa(a + '/' + name), fb(b + '/' + name);
        if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.readAll() != fb.readAll())
            return false;
    }
    return true;
}

// The folder of the sources (the parent of bench/).
inline QString sourceDir()
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral(".."));
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline QString sqlQuote(const QString& s)
{
    return s.isEmpty() ? QStringLiteral("NULL") : "'" + QString(s).replace("'", "''") + "'";
}

// The baseline: the sqlite3 shell creating a table like the directory table (same fields, widths
// as declared types, primary key, case-insensitive name index) in a fresh file and inserting the
// rows in one transaction, with the shell's default (rollback journal, full sync) settings.
// Returns the shell's wall time in milliseconds.
inline double sqliteShellImport(const std::vector<Household>& rows, const QString& workDir)
{
    QByteArray sql =
        "CREATE TABLE \"data\" (\"houseid\" VARCHAR(10) NOT NULL PRIMARY KEY, \"line1\" VARCHAR(40), "
        "\"line2\" VARCHAR(40), \"line3\" VARCHAR(40), \"line4\" VARCHAR(40), "
        "\"Last\" VARCHAR(22) NOT NULL, \"First\" VARCHAR(22) NOT NULL, \"picid\" VARCHAR(22));\n"
        "CREATE INDEX \"byName\" ON \"data\" (\"Last\" COLLATE NOCASE, \"First\" COLLATE NOCASE);\n"
        "BEGIN;\n";
    for (const Household& h : rows) {
        sql += QStringLiteral("INSERT INTO \"data\" VALUES (%1,%2,%3,%4,%5,%6,%7,%8);\n")
                   .arg(sqlQuote(h.houseid), sqlQuote(h.line1), sqlQuote(h.line2), sqlQuote(h.line3),
                        sqlQuote(h.line4), sqlQuote(h.last), sqlQuote(h.first),
                        sqlQuote("h" + h.houseid + ".jpg"))
                   .toUtf8();
    }
    sql += "COMMIT;\n";
    const QString script = workDir + "/import.sql";
    const QString db = workDir + "/baseline.db";
    writeFile(script, sql);
    QFile::remove(db);
    return timeProcess({"sqlite3", db}, script);
}

// The table of the baseline in a CSV file for the shell's import: one line per household in the
// table's field order, every field quoted (quotes doubled), UTF-8, the picture name included.
inline QByteArray householdsCsv(const std::vector<Household>& rows)
{
    auto field = [](const QString& s) { return '"' + QString(s).replace("\"", "\"\"").toUtf8() + '"'; };
    QByteArray out;
    out.reserve(int(rows.size()) * 140);
    for (const Household& h : rows) {
        out += field(h.houseid) + ',' + field(h.line1) + ',' + field(h.line2) + ',' + field(h.line3) + ',' +
               field(h.line4) + ',' + field(h.last) + ',' + field(h.first) + ',' +
               field("h" + h.houseid + ".jpg") + '\n';
    }
    return out;
}

// The faster baseline: the same table as sqliteShellImport's, filled by the shell's own CSV
// import (`.mode csv`, `.import`) in one transaction, with the same default settings. The CSV file
// `csvName` must lie in `workDir` (see householdsCsv). Returns the shell's wall time in ms (its CPU
// time in `cpuMs` when given).
inline double sqliteShellCsvImport(const QString& workDir, const QString& csvName, double* cpuMs = nullptr)
{
    const QByteArray sql =
        "CREATE TABLE \"data\" (\"houseid\" VARCHAR(10) NOT NULL PRIMARY KEY, \"line1\" VARCHAR(40), "
        "\"line2\" VARCHAR(40), \"line3\" VARCHAR(40), \"line4\" VARCHAR(40), "
        "\"Last\" VARCHAR(22) NOT NULL, \"First\" VARCHAR(22) NOT NULL, \"picid\" VARCHAR(22));\n"
        "CREATE INDEX \"byName\" ON \"data\" (\"Last\" COLLATE NOCASE, \"First\" COLLATE NOCASE);\n"
        ".mode csv\n"
        "BEGIN;\n"
        ".import " + csvName.toUtf8() + " data\n"
        "COMMIT;\n";
    const QString script = workDir + "/import-csv.sql";
    const QString db = workDir + "/baseline-csv.db";
    writeFile(script, sql);
    QFile::remove(db);
    return timeProcess({"sqlite3", db}, script, workDir, cpuMs);
}

// Rows in the baseline's table after an import; -1 when the shell cannot tell.
inline int sqliteShellRowCount(const QString& workDir)
{
    QTemporaryDir out;
    const QString result = out.path() + "/count.txt";
    std::vector<std::string> argv{"sh", "-c", "sqlite3 baseline-csv.db 'SELECT count(*) FROM data' > " +
                                                  result.toStdString()};
    SpawnOptions o;
    o.cwd = workDir.toStdString();
    if (!spawnProcess(argv, o).ok())
        return -1;
    QFile f(result);
    bool ok = false;
    const int n = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt(&ok) : -1;
    return ok ? n : -1;
}

} // namespace bench
