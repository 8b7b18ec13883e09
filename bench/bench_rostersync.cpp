// rostersync batch import speed: a 5,000-line _assembly.txt run through the window's resize
// cycle ("assembly_multiple") against a throwaway MariaDB on loopback, compared with the mariadb
// command-line client running the same 5,000 rows as one upsert statement each in one session.
// Two rounds: into empty tables (every row new) and again (every row found and changed).
// Target: the program within 3x of the client.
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

#include <cstdio>

namespace {

const int kRows = 5000;

QString sourceDir()
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral(".."));
}

struct Server {
    QString dir, host, user, password;
    int port = 0;
};

bool runScript(const QString& verb, const QString& dir)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("bash"), {sourceDir() + QStringLiteral("/scripts/mariadb-test.sh"), verb, dir});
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

bool mariadb(const Server& s, const QStringList& args, const QByteArray& input, double* seconds = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList all{QStringLiteral("--no-defaults"), QStringLiteral("-h") + s.host, QStringLiteral("-P") + QString::number(s.port),
                    QStringLiteral("-u") + s.user, QStringLiteral("-p") + s.password};
    all += args;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("mariadb"), all);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(600000);
    if (seconds)
        *seconds = t.nsecsElapsed() / 1e9;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
    }
    // The client's upsert needs id_people to be a unique key; otherwise the same tables.
    QFile schema(sourceDir() + QStringLiteral("/tests/peers/roster_schema.sql"));
    schema.open(QIODevice::ReadOnly);
    const QByteArray schemaSql = schema.readAll();
    mariadb(s, {}, "CREATE DATABASE bench_client; CREATE DATABASE bench_program;");
    mariadb(s, {QStringLiteral("bench_client")}, schemaSql + "\nALTER TABLE assembly ADD UNIQUE KEY people_unique (id_people);");
    mariadb(s, {QStringLiteral("bench_program")}, schemaSql);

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

        printf("rostersync batch import, %d lines of _assembly.txt, MariaDB on loopback\n", kRows);
        const char* names[] = {"new rows", "rows found and changed"};
        for (int round = 0; round < 2; ++round) {
            double client = 0;
            if (!mariadb(s, {QStringLiteral("bench_client")}, clientScript(round), &client)) {
                fprintf(stderr, "the client run failed\n");
                rc = 1;
            }
            env.writeFile(host + QStringLiteral("/_assembly.txt"), batchFile(round));
            dialogs.clear();
            ini.writeString("General", "Sql_Action", "assembly_multiple");
            QElapsedTimer t;
            t.start();
            form.resize(600, 200);
            const double program = t.nsecsElapsed() / 1e9;
            if (!dialogs.texts().isEmpty()) {
                fprintf(stderr, "unexpected messages: %s\n", qPrintable(dialogs.texts().join(" | ")));
                rc = 1;
            }
            const double ratio = program / client;
            printf("  %-24s client %.3f s   rostersync %.3f s   ratio %.2fx (target <= 3x)%s\n", names[round], client, program,
                   ratio, ratio <= 3.0 ? "" : "  ** over target **");
            if (ratio > 3.0)
                rc = 1;
        }
        QProcess count;
        QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("-h") + s.host, QStringLiteral("-P") + QString::number(s.port),
                         QStringLiteral("-u") + s.user, QStringLiteral("-p") + s.password, QStringLiteral("-N"), QStringLiteral("-e"),
                         QStringLiteral("SELECT (SELECT COUNT(*) FROM bench_program.assembly), (SELECT COUNT(*) FROM bench_client.assembly), "
                                        "(SELECT COUNT(*) FROM bench_program.assembly WHERE city = 'Bergen')")};
        count.start(QStringLiteral("mariadb"), args);
        count.waitForFinished(30000);
        printf("  rows: program, client, program rows changed in round 2: %s\n", count.readAllStandardOutput().trimmed().replace('\t', ", ").constData());
    }
    runScript(QStringLiteral("stop"), s.dir);
    return rc;
}
