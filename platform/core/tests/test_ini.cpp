// Settings files with the Windows profile semantics: reads, byte-preserving writes, code page.
#include <plat/core/errors.h>
#include <plat/core/ini.h>
#include <plat/testkit/testenv.h>
#include <plat/core/winpath.h>

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace plat;

namespace {

class IniTest : public ::testing::Test {
protected:
    void SetUp() override { c = env.drive(u'C'); }
    QByteArray bytes(const char* name) const { return env.readFile(c + "/" + name); }

    test::TestEnv env;
    QString c;
};

const QByteArray kSample =
    "; settings\r\n"
    "[General]\r\n"
    "Name = \"Vavid Church\" \r\n"
    "Path=C:\\Data\\\r\n"
    "\r\n"
    "; about the next one\r\n"
    "[Other]\r\n"
    "x=1\r\n";

TEST_F(IniTest, ReadRules)
{
    env.writeFile(c + "/r.ini",
                  "top=before any section\r\n"
                  "[General]\r\n"
                  "  Name =  \"Vavid\"  \r\n"
                  "Single='one'\r\n"
                  "Half=\"open\r\n"
                  "Inner=a \"b\" c\r\n"
                  "Semi=a;b\r\n"
                  "; Hidden=1\r\n"
                  "  ;Hidden2=1\r\n"
                  "Dup=first\r\n"
                  "DUP=second\r\n"
                  "Empty=\r\n"
                  "Eq=a=b\r\n"
                  "Slash=C:\\Data\\,x\r\n"
                  "[ Spaced ]\r\n"
                  "k=v\r\n"
                  "[general]\r\n"
                  "Later=not seen\r\n"
                  "Name=not seen\r\n");
    IniFile ini("C:\\r.ini");
    struct Case { const char* section; const char* key; const char* expected; };
    const Case cases[] = {
        {"General", "Name", "Vavid"},            // trimmed, quotes stripped
        {"GENERAL", "name", "Vavid"},            // without regard to case
        {"General", "Single", "one"},
        {"General", "Half", "\"open"},           // only a pair is stripped
        {"General", "Inner", "a \"b\" c"},
        {"General", "Semi", "a;b"},              // ";" inside a value is text
        {"General", "Hidden", "<def>"},          // comment lines
        {"General", "Hidden2", "<def>"},
        {"General", "Dup", "first"},             // first occurrence wins
        {"General", "Empty", ""},
        {"General", "Eq", "a=b"},
        {"General", "Slash", "C:\\Data\\,x"},    // no escapes
        {"General", "Later", "<def>"},           // only the first [General] counts
        {"Spaced", "K", "v"},
        {"General", "top", "<def>"},
        {"Missing", "Name", "<def>"},
        {"General", "Missing", "<def>"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ini.readString(k.section, k.key, "<def>"), QString::fromUtf8(k.expected))
            << k.section << "/" << k.key;
    EXPECT_EQ(IniFile("C:\\missing.ini").readString("General", "Name", "d"), "d");
    EXPECT_EQ(IniFile("Q:\\unmapped.ini").readString("General", "Name", "d"), "d");
}

TEST_F(IniTest, NumbersAndBooleans)
{
    env.writeFile(c + "/n.ini", "[S]\r\na=12\r\nb= -7 \r\nh=0x1F\r\nd=$10\r\nbad=12a\r\nblank=\r\n"
                                "big=99999999999\r\nt=2\r\nf=0\r\nyes=true\r\n");
    IniFile ini("C:\\n.ini");
    EXPECT_EQ(ini.readInteger("S", "a", 5), 12);
    EXPECT_EQ(ini.readInteger("S", "b", 5), -7);
    EXPECT_EQ(ini.readInteger("S", "h", 5), 31);
    EXPECT_EQ(ini.readInteger("S", "d", 5), 16);
    EXPECT_EQ(ini.readInteger("S", "bad", 5), 5);
    EXPECT_EQ(ini.readInteger("S", "blank", 5), 5);
    EXPECT_EQ(ini.readInteger("S", "big", 5), 5);
    EXPECT_EQ(ini.readInteger("S", "none", 5), 5);
    EXPECT_TRUE(ini.readBool("S", "t", false));
    EXPECT_FALSE(ini.readBool("S", "f", true));
    EXPECT_TRUE(ini.readBool("S", "yes", true)); // not a number: the default
    EXPECT_FALSE(ini.readBool("S", "yes", false));
    ini.writeBool("S", "wb", true);
    ini.writeInteger("S", "wi", -3);
    EXPECT_EQ(ini.readString("S", "wb", ""), "1");
    EXPECT_EQ(ini.readInteger("S", "wi", 0), -3);
}

TEST_F(IniTest, WritesKeepEveryOtherByte)
{
    struct Case { const char* section; const char* key; const char* value; QByteArray expected; };
    const Case cases[] = {
        // A key in place: only its line changes, the key keeps its spelling.
        {"general", "NAME", "New", QByteArray(kSample).replace("Name = \"Vavid Church\" \r\n", "Name=New\r\n")},
        // A new key after the last entry of its section, before the blank line and comment.
        {"General", "Added", "v", QByteArray(kSample).replace("Path=C:\\Data\\\r\n", "Path=C:\\Data\\\r\nAdded=v\r\n")},
        {"Other", "y", "2", kSample + "y=2\r\n"},
        // A new section at the end.
        {"Third", "k", "v", kSample + "[Third]\r\nk=v\r\n"},
        // A line break in a value cannot start a line of its own.
        {"Other", "x", "a\r\n[Evil]\nk=1", QByteArray(kSample).replace("x=1\r\n", "x=a  [Evil] k=1\r\n")},
    };
    for (const Case& k : cases) {
        env.writeFile(c + "/w.ini", kSample);
        IniFile("C:\\W.INI").writeString(k.section, k.key, k.value);
        EXPECT_EQ(bytes("w.ini"), k.expected) << k.section << "/" << k.key;
    }
}

TEST_F(IniTest, WritesFollowTheFilesLineEnds)
{
    struct Case { QByteArray before; QByteArray after; };
    const Case cases[] = {
        {"[A]\r\nk=1", "[A]\r\nk=1\r\nj=2\r\n"},                  // no final line break
        {"[A]\nk=1\n", "[A]\nk=1\nj=2\n"},                        // LF file stays LF
        {"[B]\nk=1", "[B]\nk=1\n[A]\nj=2\n"},
        {"", "[A]\r\nj=2\r\n"},
        {"[A]", "[A]\r\nj=2\r\n"},
        {"[A]\r\n\r\n[B]\r\n", "[A]\r\nj=2\r\n\r\n[B]\r\n"},
    };
    for (const Case& k : cases) {
        env.writeFile(c + "/e.ini", k.before);
        IniFile("C:\\e.ini").writeString("A", "j", "2");
        EXPECT_EQ(bytes("e.ini"), k.after) << k.before.toStdString();
    }
}

TEST_F(IniTest, MissingFileIsCreatedMissingFolderFails)
{
    IniFile("C:\\New.ini").writeString("S", "k", "v");
    EXPECT_EQ(bytes("New.ini"), "[S]\r\nk=v\r\n");

    IniFile missing("C:\\NoFolder\\x.ini");
    try {
        missing.writeString("S", "k", "v");
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.message(), "Unable to write to C:\\NoFolder\\x.ini");
    }
    EXPECT_FALSE(QFileInfo::exists(c + "/NoFolder"));
    EXPECT_THROW(IniFile("Q:\\x.ini").writeString("S", "k", "v"), FileError);

    // A read-only file is not written either, and stays as it was.
    env.writeFile(c + "/ro.ini", kSample);
    setReadOnly("C:\\ro.ini", true);
    EXPECT_THROW(IniFile("C:\\ro.ini").writeString("General", "Name", "x"), FileError);
    EXPECT_EQ(bytes("ro.ini"), kSample);
    EXPECT_TRUE(isReadOnly("C:\\ro.ini"));
}

TEST_F(IniTest, BareNameLiesInTheWindowsFolder)
{
    IniFile("Lum.ini").writeString("S", "k", "v");
    EXPECT_EQ(bytes("Windows/Lum.ini"), "[S]\r\nk=v\r\n");
    EXPECT_EQ(IniFile("LUM.INI").readString("s", "K", ""), "v");
    EXPECT_EQ(IniFile("LUM.INI").fileName(), "LUM.INI");
    // A relative path with a folder is relative to the current folder instead.
    setCurrentDir("C:\\");
    IniFile(".\\qel.ini").writeString("General", "a", "1");
    EXPECT_EQ(bytes("qel.ini"), "[General]\r\na=1\r\n");
}

TEST_F(IniTest, Windows1252OnDisk)
{
    // Bytes of other keys (including undefined code points) survive a write untouched.
    const QByteArray before = "[S]\r\nold=caf\xe9 \x81\x8d\x9d\r\n";
    env.writeFile(c + "/cp.ini", before);
    IniFile ini("C:\\cp.ini");
    EXPECT_EQ(ini.readString("S", "old", ""), QString::fromUtf8("caf\xc3\xa9 ") + QChar(0x81) + QChar(0x8d) + QChar(0x9d));
    ini.writeString("S", "new", QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d \xe4\xb8\xad"));
    EXPECT_EQ(bytes("cp.ini"), before + "new=Gr\xf6\xdf" "e \x80 \x93q\x94 ?\r\n");
    EXPECT_EQ(ini.readString("S", "new", ""), QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d ?"));
}

TEST_F(IniTest, SectionsKeysAndErasing)
{
    env.writeFile(c + "/s.ini", "[A]\r\nk1=1\r\nK2=2\r\n[Empty]\r\n; note\r\n[b]\r\nx=1\r\n[a]\r\nk3=3\r\n");
    IniFile ini("C:\\s.ini");
    EXPECT_EQ(ini.readSections(), QStringList({"A", "Empty", "b"}));
    EXPECT_EQ(ini.readSection("a"), QStringList({"k1", "K2"}));
    EXPECT_TRUE(ini.sectionExists("B"));
    EXPECT_FALSE(ini.sectionExists("Empty")); // a section without keys counts as absent
    EXPECT_FALSE(ini.sectionExists("None"));
    EXPECT_TRUE(ini.valueExists("A", "k2"));
    EXPECT_FALSE(ini.valueExists("A", "k3"));

    ini.deleteKey("a", "K1");
    EXPECT_EQ(bytes("s.ini"), "[A]\r\nK2=2\r\n[Empty]\r\n; note\r\n[b]\r\nx=1\r\n[a]\r\nk3=3\r\n");
    ini.eraseSection("EMPTY");
    EXPECT_EQ(bytes("s.ini"), "[A]\r\nK2=2\r\n[b]\r\nx=1\r\n[a]\r\nk3=3\r\n");
    ini.eraseSection("A"); // the first one only
    EXPECT_EQ(bytes("s.ini"), "[b]\r\nx=1\r\n[a]\r\nk3=3\r\n");
    ini.deleteKey("b", "none");
    ini.eraseSection("none");
    EXPECT_EQ(bytes("s.ini"), "[b]\r\nx=1\r\n[a]\r\nk3=3\r\n");
    IniFile("C:\\never.ini").eraseSection("x");
    EXPECT_FALSE(fileExists("C:\\never.ini"));
}

} // namespace

// Several keys in one write give the same bytes as one write each, whatever the file held:
// keys found under another case, new keys and sections, line breaks in values, a character the
// code page lacks in a section name, LF line ends.
TEST_F(IniTest, SeveralKeysInOneWriteMatchOneWriteEach)
{
    const QList<IniFile::Entry> entries = {
        {"General", "path", "D:\\Other\\"},
        {"General", "New", "value"},
        {"Fresh", "a", "1"},
        {"FRESH", "A", "2"},
        {"Fresh", "b", "two\r\nlines"},
        {QString::fromUtf8("Ω"), "k", "first"},
        {QString::fromUtf8("Ω"), "k", "second"},
    };
    for (const QByteArray& start : {kSample, QByteArray(), QByteArray("[General]\nName=x")}) {
        SCOPED_TRACE(start.toStdString());
        env.writeFile(c + "/each.ini", start);
        env.writeFile(c + "/once.ini", start);
        IniFile each("C:\\each.ini");
        for (const IniFile::Entry& e : entries)
            each.writeString(e.section, e.key, e.value);
        IniFile("C:\\once.ini").writeStrings(entries);
        EXPECT_EQ(bytes("once.ini"), bytes("each.ini"));
    }
}
