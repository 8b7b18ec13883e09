// The modes of extracted files: whatever Unix mode an entry carries, a restored file is an
// ordinary file, read and write for the owner and read for the others, with execute bits only
// where stored, less the umask; never writable by group or others, never set-id or sticky; a file
// stored read-only stays read-only, and a link entry becomes a file holding the link's text.
#include "ziptest.h"

#include <plat/zip/reader.h>

#include <sys/stat.h>

using namespace ziptest;

namespace {

struct StoredMode {
    const char* name;
    int system;        // made by: 0 DOS, 3 Unix
    quint32 attr;      // external attributes as stored
    mode_t under022, under027;
};

const StoredMode kModes[] = {
    {"rwx_all.exe", 3, 0100777u << 16, 0755, 0750},
    {"setuid.exe", 3, 0104777u << 16, 0755, 0750},
    {"setgid.exe", 3, 0102755u << 16, 0755, 0750},
    {"sticky.dat", 3, 0101666u << 16, 0644, 0640},
    {"plain.exe", 3, 0100755u << 16, 0755, 0750},
    {"private.dat", 3, 0100600u << 16, 0644, 0640},
    {"unixro.dat", 3, 0100444u << 16, 0444, 0440},
    {"dosro.dat", 0, 0x21, 0444, 0440},
    {"dos.dat", 0, 0x20, 0644, 0640},
    {"rwx_ro.exe", 3, (0100777u << 16) | 0x01, 0555, 0550},
    {"link.dat", 3, 0120777u << 16, 0644, 0640},
};

// An archive of the entries above, each holding its own name (the link entry: a link's text).
void writeArchive(const QString& path)
{
    QString script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n";
    for (const StoredMode& m : kModes) {
        const QString text = QString(m.name) == "link.dat" ? "../../etc/passwd" : m.name;
        script += QString("i = zipfile.ZipInfo('%1', (2020, 1, 2, 3, 4, 6))\n"
                          "i.create_system = %2\ni.external_attr = %3\nz.writestr(i, b'%4')\n")
                      .arg(m.name).arg(m.system).arg(m.attr).arg(text);
    }
    script += "z.close()\n";
    const Outcome made = run("/usr/bin/python3", {"-c", script, path});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
}

class Modes : public ::testing::TestWithParam<mode_t> {
protected:
    void SetUp() override
    {
        QDir().mkpath(env.drive('C') + "/Back");
        writeArchive(env.drive('C') + "/modes.zip");
        old = ::umask(GetParam());
    }
    void TearDown() override { ::umask(old); }

    void expectModes(const QString& folder) const
    {
        for (const StoredMode& m : kModes) {
            SCOPED_TRACE(m.name);
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(folder + '/' + m.name).constData(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, GetParam() == 022 ? m.under022 : m.under027)
                << std::oct << (st.st_mode & 07777);
        }
        EXPECT_EQ(readAll(folder + "/link.dat"), "../../etc/passwd");
    }

    plat::test::TestEnv env;
    mode_t old = 0;
};

// The extract call of a restore, into a folder where the files exist already and where they do not.
TEST_P(Modes, Restore)
{
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over existing files" : "new files");
        plat::zip::ZipComponent zip;
        zip.zipFileName = "C:\\modes.zip";
        zip.extractDirectory = "C:\\Back";
        zip.filesToProcess = {"*.*"};
        ASSERT_EQ(zip.extract(), 0);
        expectModes(env.drive('C') + "/Back");
        // The next round replaces them; the read-only ones may be replaced only once writable.
        for (const StoredMode& m : kModes)
            QFile::setPermissions(env.drive('C') + "/Back/" + m.name, QFile::ReadOwner | QFile::WriteOwner);
    }
}

// The reader's one-entry extraction (the updater's way in).
TEST_P(Modes, OneEntry)
{
    plat::zip::ZipArchive a;
    ASSERT_EQ(a.open("C:\\modes.zip"), 0);
    for (const StoredMode& m : kModes)
        ASSERT_EQ(a.extract(a.find(m.name), QString("C:\\Back\\") + m.name), 0) << m.name;
    expectModes(env.drive('C') + "/Back");
}

INSTANTIATE_TEST_SUITE_P(Umask, Modes, ::testing::Values(mode_t(022), mode_t(027)));

} // namespace
