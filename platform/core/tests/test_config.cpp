// The platform configuration: where it lies, what platform.ini holds, the default without one.
#include <plat/core/config.h>
#include <plat/core/ini.h>
#include <plat/testkit/testenv.h>
#include <plat/core/winpath.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// Sets or clears environment variables for one test and puts them back afterwards.
class EnvGuard {
public:
    // remember() runs on every call, even for a name already saved. The destructor walks the list
    // backwards, so the first record, the value from before the test, is applied last. Example:
    // set("X","a") then set("X","b") saves the original and then "a"; the restore sets "a" and
    // then the original.
    void set(const char* name, const QByteArray& value) { remember(name); qputenv(name, value); }
    void unset(const char* name) { remember(name); qunsetenv(name); }
    ~EnvGuard()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
        // The environment is put back first and the configuration reloaded after it, so later
        // tests see the configuration of the restored variables and not the values set here.
        reloadConfig();
    }

private:
    // `had` tells an unset variable from one set to an empty value, since qgetenv returns an empty
    // array for both. Without it, a variable that was unset would come back set to "".
    struct Saved { const char* name; bool had; QByteArray value; };
    void remember(const char* name) { saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)}); }
    std::vector<Saved> saved_;
};

// LUMETRA_CONFIG_DIR wins over XDG_CONFIG_HOME and loses its trailing slash. Set to "", it counts
// as absent and XDG_CONFIG_HOME is used. Without that too, the folder is HOME/.config/lumetra.
TEST(Config, WhereTheConfigurationLies)
{
    EnvGuard g;
    g.set("HOME", "/home/someone");
    g.set("LUMETRA_CONFIG_DIR", "/etc/lum/");
    g.set("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(configDir(), "/etc/lum");
    EXPECT_EQ(platformIniPath(), "/etc/lum/platform.ini");
    EXPECT_EQ(engineIniPath(), "/etc/lum/engine.ini");
    g.set("LUMETRA_CONFIG_DIR", "");
    EXPECT_EQ(configDir(), "/xdg/lumetra");
    g.unset("XDG_CONFIG_HOME");
    EXPECT_EQ(configDir(), "/home/someone/.config/lumetra");
}

TEST(Config, PlatformIniSections)
{
    test::TestEnv env;
    EnvGuard g;
    g.set("HOME", QFile::encodeName(env.root()));
    // The drive entries test several rules. Letters match in either case and "F:" is taken as F. A
    // trailing slash is dropped. "~/d" is taken under HOME and "rel" under the config folder. The
    // second C is ignored, and "Long" is no drive letter. "B=lots" is no number, so B is absent.
    env.writeFile(env.configDir() + "/platform.ini",
                  "[Drives]\r\n"
                  "c=/srv/c/\r\n"
                  "D=~/d\r\n"
                  "E=rel\r\n"
                  "F:=/srv/f\r\n"
                  "C=/second/ignored\r\n"
                  "Long=/ignored\r\n"
                  "[Removable]\r\nA=1457664\r\nB=lots\r\n"
                  "[Shares]\r\n\\\\Srv\\Pub\\=/srv/pub\r\n//other/Data=/srv/data\r\n"
                  "[Folders]\r\nWindows=D:\\WinNT\r\n"
                  "[Launchers]\r\nWexo.EXE=/opt/wexo/run\r\n"
                  "[Help]\r\nViewer=xdg-open\r\n"
                  "[Servers]\r\nSynod=127.0.0.1:8080\r\nWebFtpPort=2121\r\n");
    // The file was just written, so the configuration is reloaded before config() is read.
    reloadConfig();
    const PlatformConfig& c = config();
    EXPECT_EQ(c.drives.value(u'C'), "/srv/c");
    EXPECT_EQ(c.drives.value(u'D'), env.root() + "/d");
    EXPECT_EQ(c.drives.value(u'E'), env.configDir() + "/rel");
    EXPECT_EQ(c.drives.value(u'F'), "/srv/f");
    // Four drives: C, D, E and F. The second C and "Long" add nothing.
    EXPECT_EQ(c.drives.size(), 4);
    EXPECT_EQ(c.removable.value(u'A'), 1457664);
    EXPECT_FALSE(c.removable.contains(u'B'));
    // Share names are stored upper case with backslashes and no trailing separator, whichever
    // slashes the file used.
    EXPECT_EQ(c.shares.value("\\\\SRV\\PUB"), "/srv/pub");
    EXPECT_EQ(c.shares.value("\\\\OTHER\\DATA"), "/srv/data");
    EXPECT_EQ(c.windowsDir, "D:\\WinNT");
    EXPECT_EQ(c.launchers.value("wexo.exe"), "/opt/wexo/run");
    EXPECT_EQ(c.helpViewer, "xdg-open");
    // Server keys match without regard to case, and the second argument is returned when the key
    // is absent.
    EXPECT_EQ(c.server("SYNOD", "synod.example"), "127.0.0.1:8080");
    EXPECT_EQ(c.server("webftpport", "21"), "2121");
    EXPECT_EQ(c.server("Update", "update.example"), "update.example");
    EXPECT_EQ(hostPath("\\\\srv\\pub\\x"), "/srv/pub/x");
    EXPECT_EQ(hostPath("c:\\x"), "/srv/c/x");
}

TEST(Config, TestEnvDefaults)
{
    test::TestEnv env;
    EXPECT_EQ(configDir(), env.configDir());
    EXPECT_EQ(config().drives.value(u'C'), env.drive(u'C'));
    EXPECT_EQ(config().windowsDir, "C:\\Windows");
    EXPECT_TRUE(directoryExists("C:\\Windows"));
    EXPECT_TRUE(QFileInfo(engineIniPath()).isFile());
    const QString d = env.drive(u'd');
    EXPECT_EQ(hostPath("D:\\x"), d + "/x");
    EXPECT_TRUE(QFileInfo(d).isDir());
}

// Without platform.ini, drive C lies under HOME/.local/share/lumetra once XDG_DATA_HOME is
// cleared. A bare settings name such as "lum.ini" then lands in its Windows folder.
TEST(Config, DefaultWithoutPlatformIni)
{
    QTemporaryDir home;
    EnvGuard g;
    g.set("HOME", QFile::encodeName(home.path()));
    g.unset("XDG_DATA_HOME");
    g.set("LUMETRA_CONFIG_DIR", QFile::encodeName(home.path() + "/noconfig"));
    reloadConfig();
    const QString driveC = home.path() + "/.local/share/lumetra/drive_c";
    EXPECT_EQ(config().drives.value(u'C'), driveC);
    EXPECT_EQ(config().drives.size(), 1);
    EXPECT_TRUE(QFileInfo(driveC).isDir()); // made on first use
    EXPECT_EQ(config().windowsDir, "C:\\Windows");
    EXPECT_TRUE(config().shares.isEmpty());
    IniFile("lum.ini").writeString("General", "k", "v");
    EXPECT_TRUE(QFileInfo(driveC + "/Windows/lum.ini").isFile());
}

} // namespace
