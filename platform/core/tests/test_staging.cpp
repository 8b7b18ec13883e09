// Staged files: written in the staging folder of their target's folder, put in place whole, never
// seen by the platform's listings; sweeps remove what dead runs left and nothing a live process is
// writing, also when two processes stage files in one folder at once.
#include <plat/core/staging.h>
#include <plat/core/winpath.h>
#include <plat/testkit/testenv.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Staging : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = env.drive('C') + "/Data";
        QDir().mkpath(folder);
    }
    // Everything in a folder, hidden entries and folders included.
    static QStringList everything(const QString& dir)
    {
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    QStringList staged() const { return everything(folder + "/.lumetra-staging"); }
    QByteArray read(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static mode_t modeOf(const QString& path)
    {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    }

    plat::test::TestEnv env;
    QString folder;
};

// While a file is staged it lies in the staging folder, which no listing of the platform returns;
// commit puts it in place with its mode, discard leaves the target as it was; either way the
// folder then holds exactly its files.
TEST_F(Staging, CommitAndDiscardLeaveOnlyTheTarget)
{
    env.writeFile(folder + "/Picture/h1.jpg", "picture");
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "commit" : "discard");
        env.writeFile(folder + "/fi0001.dat", "old");
        plat::StagedFile f;
        ASSERT_TRUE(f.open(folder + "/fi0001.dat", 0640));
        ASSERT_TRUE(f.write("new", 3));
        EXPECT_EQ(QFileInfo(f.path()).path(), folder + "/.lumetra-staging");
        EXPECT_EQ(staged().size(), 1);
        EXPECT_EQ(plat::listFiles("C:\\Data", "*.*"), QStringList{"fi0001.dat"});
        EXPECT_EQ(plat::listDirs("C:\\Data"), QStringList{"Picture"});
        if (keep)
            ASSERT_TRUE(f.commit());
        else
            f.discard();
        EXPECT_EQ(read(folder + "/fi0001.dat"), keep ? "new" : "old");
        EXPECT_EQ(everything(folder), (QStringList{"Picture", "fi0001.dat"}));
        if (keep) {
            EXPECT_EQ(modeOf(folder + "/fi0001.dat"), mode_t(0640));
        }
    }
    // A staged file that is dropped unfinished removes itself.
    {
        plat::StagedFile f;
        ASSERT_TRUE(f.open(folder + "/new.dat", plat::newFileMode()));
    }
    EXPECT_EQ(everything(folder), (QStringList{"Picture", "fi0001.dat"}));
    // No folder, no staged file.
    plat::StagedFile f;
    EXPECT_FALSE(f.open(folder + "/Missing/x.dat", 0644));
    EXPECT_FALSE(QFileInfo::exists(folder + "/Missing"));
}

// Two processes stage files in one folder at once: each one's first file sweeps the staging
// folder, and an explicit sweep follows, yet each finishes its own file. A process that dies with
// a file staged leaves it to the next sweep; files of other hosts and names that are not ours are
// kept, a file of this host from another boot goes.
TEST_F(Staging, SweepsRemoveOnlyWhatDeadRunsLeft)
{
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        plat::StagedFile f;
        const bool ok = f.open(folder + "/child.dat", 0644) && f.write("child", 5);
        char c = ok ? 'r' : 'x';
        (void)!::write(fromChild[1], &c, 1);
        (void)!::read(toChild[0], &c, 1);  // until the parent has staged and swept
        ::_exit(ok && f.commit() ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
    ASSERT_EQ(c, 'r');

    plat::StagedFile mine;
    ASSERT_TRUE(mine.open(folder + "/parent.dat", 0644));
    ASSERT_TRUE(mine.write("parent", 6));
    plat::sweepFolder(folder);
    EXPECT_EQ(staged().size(), 2);
    c = 'g';
    ASSERT_EQ(::write(toChild[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read(folder + "/child.dat"), "child");

    // A process killed with a file staged.
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        plat::StagedFile f;
        if (f.open(folder + "/killed.dat", 0644))
            ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(staged().size(), 2);
    const QString deadFile = staged().filter(QString("~%1~").arg(killed)).value(0);
    ASSERT_FALSE(deadFile.isEmpty());

    // Another host's, another boot's, and names that are not ours.
    const QString ours = QFileInfo(mine.path()).fileName();
    const QStringList parts = ours.split('~');
    ASSERT_EQ(parts.size(), 6);
    const QString otherHost = QStringList{parts[0], "otherhost", parts[2], "1", "1", parts[5]}.join('~');
    const QString otherBoot = QStringList{parts[0], parts[1], QString(32, '0'), parts[3], parts[4], parts[5]}.join('~');
    for (const QString& name : {otherHost, otherBoot, QString("notes.txt"), ours + "-journal"})
        env.writeFile(folder + "/.lumetra-staging/" + name, "x");

    plat::sweepFolder(folder);
    QStringList left = staged(), kept{ours, ours + "-journal", "notes.txt", otherHost};
    left.sort();
    kept.sort();
    EXPECT_EQ(left, kept);
    ASSERT_TRUE(mine.commit());
    EXPECT_EQ(read(folder + "/parent.dat"), "parent");
}

// Beside the targets, the temporary files of earlier releases go once they have not changed for
// an hour; near misses and fresh ones stay.
TEST_F(Staging, SweepRemovesEarlierReleasesLeftovers)
{
    const struct { const char* name; bool old; bool removed; } cases[] = {
        {"fi0001.dat.~YIsJK7", true, true},
        {"lumt.zip.~a1B2c3", true, true},
        {"wexo.exe.~luold", true, true},
        {"fi0002.dat.~YIsJK7", false, false},
        {"fi0003.dat.~YIsJK", true, false},
        {"fi0004.dat.~YIsJK78", true, false},
        {"fi0005.dat.~YI-JK7", true, false},
        {".~luold", true, false},
        {"fi0006.dat", true, false},
    };
    const time_t twoHoursAgo = ::time(nullptr) - 7200;
    for (const auto& c : cases) {
        const QString path = folder + '/' + c.name;
        env.writeFile(path, "x");
        if (c.old) {
            const struct timeval times[2] = {{twoHoursAgo, 0}, {twoHoursAgo, 0}};
            ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
        }
    }
    QDir().mkpath(folder + "/old.~abcdef");
    plat::sweepFolder(folder);
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder + '/' + c.name), !c.removed) << c.name;
    EXPECT_TRUE(QFileInfo(folder + "/old.~abcdef").isDir());
}

} // namespace
