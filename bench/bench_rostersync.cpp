// rostersync batch import speed: a 5,000-line _assembly.txt run through the window's resize
// cycle ("assembly_multiple") against a throwaway MariaDB on loopback, compared with the mariadb
// command-line client running the same 5,000 rows as one upsert statement each in one session.
// Each repetition empties both tables and runs two rounds: every row new, then every row found
// and changed; client and program take turns at going first. The server's statement counters,
// read before and after each run, give what each side sent per row, and how often rostersync
// prepared, executed, reset and closed a statement on the server.
// Goals (median of the repetitions): new rows within 2.5x of the client, changed rows within 2x.
// Usage: bench_rostersync [--unsynced] [repetitions [lines]]   (default 3 repetitions of 5,000
// lines). The server syncs each commit to disk, as it does by default; --unsynced has it write
// commits without syncing them one by one: on a disk shared with other work, the sync time,
// common to both sides and varying with that work, is otherwise most of each figure. Without it,
// each side's own cost shows, and the two statements of a row (a lookup and a write) against
// the client's one weigh fully.
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/core/ini.h>
#include "synodpas.h"
#include <plat/db/table.h>
#include <plat/testkit/testenv.h>
#include <plat/core/winpath.h>
#include <plat/core/wintext.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "bench_util.h"

#include <cstdio>
#include <map>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Lines of the batch file (the second argument; 5,000 unless given).
int kRows = 5000;

struct Server {
    QString dir, host, user, password;
    int port = 0;
    qint64 pid = 0;
};

bool runScript(const QString& verb, const QString& dir)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("bash"), {bench::sourceDir() + QStringLiteral("/scripts/mariadb-test.sh"), verb, dir});
    p.waitForFinished(120000);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The line's fields in the batch file's order; `round` changes the values between rounds.
QStringList fields(int i, int round)
{
    const QString n = QString::number(i);
    return {QStringLiteral("C%1").arg(i % 50), QStringLiteral("Dear %1").arg(n), QStringLiteral("%1 Main Street").arg(n),
            round ? QStringLiteral("Bergen") : QStringLiteral("Oslo"), QStringLiteral("NO"), QStringLiteral("50%1").arg(i % 100),
            QStringLiteral("555-%1").arg(i), QStringLiteral("North"), QString::number(i % 4), QStringLiteral("%1.50").arg(i % 90),
            QStringLiteral("%1").arg(round * 10), QStringLiteral("m%1@example.org").arg(n), QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')),
            QStringLiteral("First%1").arg(n), QStringLiteral("Last%1").arg(n), QStringLiteral("M"), i % 2 ? QStringLiteral("F") : QStringLiteral("M"),
            QString(), QStringLiteral("Dr"), QStringLiteral("Apt %1").arg(round)};
}

QString voting(const QString& code)
{
    return code == QLatin1String("1") ? QStringLiteral("Active Clergy/AiM")
                                      : code == QLatin1String("3") ? QStringLiteral("Lay voting member") : QString();
}

QString sqlText(const QString& s)
{
    QString t = s;
    t.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString numberOrNull(const QString& s)
{
    return s.isEmpty() ? QStringLiteral("NULL") : s;
}

// One INSERT ... ON DUPLICATE KEY UPDATE per row, the client's upsert.
QByteArray clientScript(int round)
{
    QByteArray out;
    for (int i = 0; i < kRows; ++i) {
        const QStringList f = fields(i, round);
        const QString values = QStringList{sqlText(f[12]), sqlText(f[0]), sqlText(f[1]), sqlText(f[2]), sqlText(f[19]),
                                           sqlText(f[3]), sqlText(f[4]), sqlText(f[5]), sqlText(f[6]), sqlText(QString()),
                                           sqlText(QString()), sqlText(f[7]), sqlText(voting(f[8])), numberOrNull(f[9]),
                                           numberOrNull(f[10]), sqlText(f[11]), sqlText(f[13]), sqlText(f[14]),
                                           sqlText(f[15]), sqlText(f[18]), sqlText(f[16]), QStringLiteral("0")}
                                   .join(QLatin1Char(','));
        out += QStringLiteral(
                   "INSERT INTO assembly (id_people,id_church,envlpe_salutation,addr_ln1,addr_ln2,city,state,zip_code,"
                   "phone,affiliation,special_needs,conference,voting_member,amount_owed,amount_paid,email_addr,"
                   "first_name_member,last_name_member,middle_name,titled,gender,internet_modified) VALUES (%1) "
                   "ON DUPLICATE KEY UPDATE id_church=VALUES(id_church),envlpe_salutation=VALUES(envlpe_salutation),"
                   "addr_ln1=VALUES(addr_ln1),addr_ln2=VALUES(addr_ln2),city=VALUES(city),state=VALUES(state),"
                   "zip_code=VALUES(zip_code),phone=VALUES(phone),affiliation=VALUES(affiliation),"
                   "special_needs=VALUES(special_needs),conference=VALUES(conference),voting_member=VALUES(voting_member),"
                   "amount_owed=VALUES(amount_owed),amount_paid=VALUES(amount_paid),email_addr=VALUES(email_addr),"
                   "first_name_member=VALUES(first_name_member),last_name_member=VALUES(last_name_member),"
                   "middle_name=VALUES(middle_name),titled=VALUES(titled),gender=VALUES(gender),internet_modified=0;\n")
                   .arg(values)
                   .toUtf8();
    }
    return out;
}

QByteArray batchFile(int round)
{
    QByteArray out;
    for (int i = 0; i < kRows; ++i) {
        const QStringList f = fields(i, round);
        QString line;
        for (int k = 0; k < f.size(); ++k)
            line += (k ? QStringLiteral(",\"") : QStringLiteral("\"")) + f[k] + QLatin1Char('"');
        out += plat::toAnsi(line) + "\r\n";
    }
    return out;
}

QStringList clientArgs(const Server& s)
{
    return {QStringLiteral("--no-defaults"), QStringLiteral("-h") + s.host, QStringLiteral("-P") + QString::number(s.port),
            QStringLiteral("-u") + s.user, QStringLiteral("-p") + s.password};
}

bool mariadb(const Server& s, const QStringList& args, const QByteArray& input, double* seconds = nullptr,
             QByteArray* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("mariadb"), clientArgs(s) + args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(600000);
    if (seconds)
        *seconds = t.nsecsElapsed() / 1e9;
    if (output)
        *output = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The server's command counters (Com_*) and Questions.
using Counters = std::map<QString, qint64>;

Counters serverCounters(const Server& s)
{
    QByteArray out;
    mariadb(s, {QStringLiteral("-N")},
            "SHOW GLOBAL STATUS WHERE Variable_name LIKE 'Com\\_%' OR Variable_name = 'Questions';", nullptr, &out);
    Counters c;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() == 2)
            c[QString::fromLatin1(f[0])] = f[1].toLongLong();
    }
    return c;
}

// What one run sent, per row: every counter that moved by at least one in a hundred rows (the
// counter reads themselves stay below that); then the prepared-statement counters in all, moved
// or not (a statement prepared once per connection moves its counter once, not once a row).
QString perRow(const Counters& before, const Counters& after)
{
    auto moved = [&](const QString& name) {
        const auto was = before.find(name), is = after.find(name);
        return (is == after.end() ? 0 : is->second) - (was == before.end() ? 0 : was->second);
    };
    QStringList parts;
    for (const auto& [name, value] : after) {
        const double n = double(moved(name)) / kRows;
        if (n >= 0.01)
            parts << QStringLiteral("%1 %2").arg(name).arg(n, 0, 'f', 2);
    }
    QStringList all;
    for (const char* name : {"Com_stmt_prepare", "Com_stmt_execute", "Com_stmt_reset", "Com_stmt_close"})
        all << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(moved(QLatin1String(name)));
    return parts.join(QStringLiteral(", ")) + QStringLiteral("; in all: ") + all.join(QStringLiteral(", "));
}

// CPU seconds this process has used.
double ownCpu()
{
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// CPU seconds the server process has used (user and system time from /proc).
double serverCpu(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> after = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (after.size() < 13)
        return 0;
    return (after[11].toLongLong() + after[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

struct Run {
    double seconds = 0, cpu = 0, server = 0;
    QString statements;
};

struct Round {
    const char* name;
    double goal;
    std::vector<double> client, program, ratio;
    Run lastClient, lastProgram;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const bool unsynced = args.removeAll(QStringLiteral("--unsynced")) > 0;
    const int repetitions = args.size() > 0 ? std::max(1, args[0].toInt()) : 3;
    if (args.size() > 1)
        kRows = std::max(1, args[1].toInt());
    plat::App app(argc, argv, QStringLiteral("rostersync"));
    QTemporaryDir serverDir;
    Server s;
    s.dir = serverDir.path();
    if (!runScript(QStringLiteral("start"), s.dir)) {
        fprintf(stderr, "cannot start the MariaDB server\n");
        return 1;
    }
    {
        const plat::IniFile conn(s.dir + QStringLiteral("/conn.ini"));
        s.host = conn.readString("Server", "Host", "127.0.0.1");
        s.port = conn.readInteger("Server", "Port", 0);
        s.user = conn.readString("Server", "User", "");
        s.password = conn.readString("Server", "Password", "");
        s.pid = conn.readString("Server", "Pid", "0").toLongLong();
    }
    // The client's upsert needs id_people to be a unique key; otherwise the same tables.
    QFile schema(bench::sourceDir() + QStringLiteral("/tests/peers/roster_schema.sql"));
    schema.open(QIODevice::ReadOnly);
    const QByteArray schemaSql = schema.readAll();
    mariadb(s, {}, "CREATE DATABASE bench_client; CREATE DATABASE bench_program;");
    mariadb(s, {QStringLiteral("bench_client")}, schemaSql + "\nALTER TABLE assembly ADD UNIQUE KEY people_unique (id_people);");
    mariadb(s, {QStringLiteral("bench_program")}, schemaSql);
    if (unsynced)
        mariadb(s, {}, "SET GLOBAL innodb_flush_log_at_trx_commit = 2;");

    int rc = 0;
    {
        plat::test::TestEnv env;
        env.setConfig(QStringLiteral("Drives"), QStringLiteral("C"), env.drive(QLatin1Char('C')));
        const QString host = env.drive(QLatin1Char('C')) + QStringLiteral("/Wexo");
        QDir().mkpath(host);
        plat::setCurrentDir(QStringLiteral("C:\\Wexo"));
        plat::db::engine::reload();
        plat::db::engine::setAliasParams(QStringLiteral("WexoSql"),
                                         {{"Driver", "MYSQL"}, {"Server", s.host}, {"Port", QString::number(s.port)},
                                          {"Database", "bench_program"}, {"User", s.user}, {"Password", s.password}});
        plat::ScriptedDialogs dialogs;
        plat::IniFile ini(QStringLiteral("C:\\Wexo\\Qel.ini"));
        ini.writeString("General", "Sql_Action", "none");
        TWexoWeb form;
        form.show();

        const QByteArray scripts[] = {clientScript(0), clientScript(1)};
        const QByteArray batches[] = {batchFile(0), batchFile(1)};
        Round rounds[] = {{"new rows", 2.5, {}, {}, {}, {}, {}}, {"rows found and changed", 2.0, {}, {}, {}, {}, {}}};

        printf("rostersync batch import, %d lines of _assembly.txt, MariaDB on loopback (%s), %d repetitions\n", kRows,
               unsynced ? "commits not synced one by one" : "each commit synced", repetitions);
        for (int rep = 0; rep < repetitions; ++rep) {
            mariadb(s, {}, "TRUNCATE TABLE bench_client.assembly; TRUNCATE TABLE bench_program.assembly;");
            for (int r = 0; r < 2; ++r) {
                Round& round = rounds[r];
                Run client, program;
                auto theirs = [&] {
                    const Counters before = serverCounters(s);
                    const double server = serverCpu(s.pid);
                    if (!mariadb(s, {QStringLiteral("bench_client")}, scripts[r], &client.seconds)) {
                        fprintf(stderr, "the client run failed\n");
                        rc = 1;
                    }
                    client.server = serverCpu(s.pid) - server;
                    client.statements = perRow(before, serverCounters(s));
                };
                auto ours = [&] {
                    env.writeFile(host + QStringLiteral("/_assembly.txt"), batches[r]);
                    dialogs.clear();
                    ini.writeString("General", "Sql_Action", "assembly_multiple");
                    const Counters before = serverCounters(s);
                    const double server = serverCpu(s.pid), cpu = ownCpu();
                    QElapsedTimer t;
                    t.start();
                    form.resize(600, 200);
                    program.seconds = t.nsecsElapsed() / 1e9;
                    program.cpu = ownCpu() - cpu;
                    program.server = serverCpu(s.pid) - server;
                    program.statements = perRow(before, serverCounters(s));
                    if (!dialogs.texts().isEmpty()) {
                        fprintf(stderr, "unexpected messages: %s\n", qPrintable(dialogs.texts().join(" | ")));
                        rc = 1;
                    }
                };
                // Client first in even repetitions, the program first in odd ones.
                bench::inTurns(rep + r, ours, theirs);
                round.client.push_back(client.seconds);
                round.program.push_back(program.seconds);
                round.ratio.push_back(program.seconds / client.seconds);
                round.lastClient = client;
                round.lastProgram = program;
                printf("  %d %-24s client %.3f s (server cpu %.2f)   rostersync %.3f s (own cpu %.2f, server cpu %.2f)   "
                       "ratio %.2fx\n",
                       rep + 1, round.name, client.seconds, client.server, program.seconds, program.cpu, program.server,
                       program.seconds / client.seconds);
                fflush(stdout);
            }
        }
        printf("statements per row (server counters):\n");
        for (const Round& round : rounds) {
            printf("  %-24s client:     %s\n", round.name, qPrintable(round.lastClient.statements));
            printf("  %-24s rostersync: %s\n", "", qPrintable(round.lastProgram.statements));
        }
        printf("medians:\n");
        for (const Round& round : rounds) {
            const double ratio = bench::median(round.ratio);
            printf("  %-24s client %.3f s   rostersync %.3f s   ratio %.2fx (goal <= %.1fx)%s\n", round.name,
                   bench::median(round.client), bench::median(round.program), ratio, round.goal,
                   ratio <= round.goal ? "" : "  ** over goal **");
            if (ratio > round.goal)
                rc = 1;
        }
        QByteArray counts;
        mariadb(s, {QStringLiteral("-N")},
                "SELECT (SELECT COUNT(*) FROM bench_program.assembly), (SELECT COUNT(*) FROM bench_client.assembly), "
                "(SELECT COUNT(*) FROM bench_program.assembly WHERE city = 'Bergen');",
                nullptr, &counts);
        printf("  rows: program, client, program rows changed in the last round: %s\n",
               counts.trimmed().replace('\t', ", ").constData());
    }
    runScript(QStringLiteral("stop"), s.dir);
    return rc;
}
