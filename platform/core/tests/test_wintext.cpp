// Windows-1252 text and line reading like the original string list.
#include <plat/core/errors.h>
#include <plat/testkit/testenv.h>
#include <plat/core/winpath.h>
#include <plat/core/wintext.h>

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace plat;

namespace {

TEST(WinText, CodePageRoundTrip)
{
    // Every byte survives, the five undefined ones as the C1 controls of the same number.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = fromAnsi(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toAnsi(text), all);
    struct Case { unsigned char byte; char16_t ch; };
    const Case cases[] = {{0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8F, 0x008F},
                          {0x90, 0x0090}, {0x93, 0x201C}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0},
                          {0xE9, 0x00E9}, {0xFF, 0x00FF}};
    for (const Case& k : cases)
        EXPECT_EQ(text[k.byte].unicode(), k.ch) << int(k.byte);
    // The same bytes at every offset from the start (the decoder looks at eight at a time).
    for (int shift = 1; shift < 8; ++shift)
        EXPECT_EQ(fromAnsi(QByteArray(shift, 'x') + all + QByteArray(shift, 'y')),
                  QString(shift, u'x') + text + QString(shift, u'y')) << shift;
    // Outside the code page: "?", one per character (also for a surrogate pair).
    EXPECT_EQ(toAnsi(QString::fromUtf8("a\xe4\xb8\xad" "b\xf0\x9f\x98\x80" "c\xc4\x80")), "a?b?c?");
}

TEST(WinText, LineSplitting)
{
    struct Case { const char* in; QStringList lines; };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},                    // a final break adds no line
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},        // lone CR, then CR LF
        {"a\n\rb", {"a", "", "b"}},          // LF CR is two breaks
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\r\n\r\n", {"a", ""}},
        {" x \t\r\n", {" x \t"}},            // no trimming
    };
    for (const Case& k : cases)
        EXPECT_EQ(splitLines(QString::fromUtf8(k.in)), k.lines) << testing::PrintToString(QString(k.in));
}

TEST(WinText, LoadAndSaveFiles)
{
    test::TestEnv env;
    const QString c = env.drive(u'C');
    env.writeFile(c + "/Data/Graph.txt", "1\r\nCaf\xe9\r\n\x80 x\nlast");
    EXPECT_EQ(loadLines("c:\\data\\GRAPH.TXT"), QStringList({"1", QString::fromUtf8("Caf\xc3\xa9"), QString::fromUtf8("\xe2\x82\xac x"), "last"}));

    try {
        loadLines("C:\\Data\\missing.txt");
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.message(), "Cannot open file C:\\Data\\missing.txt");
    }
    EXPECT_THROW(loadLines("C:\\Data"), FileError);   // a folder
    EXPECT_THROW(loadLines("Q:\\x.txt"), FileError);  // an unmapped drive

    saveLines("C:\\Data\\Out.txt", {"a", QString::fromUtf8("\xc3\xa9\xe2\x82\xac"), ""});
    EXPECT_EQ(env.readFile(c + "/Data/Out.txt"), "a\r\n\xe9\x80\r\n\r\n");
    saveLines("C:\\Data\\out.TXT", {});  // the existing file, emptied
    EXPECT_EQ(env.readFile(c + "/Data/Out.txt"), "");
    try {
        saveLines("C:\\NoFolder\\x.txt", {"a"});
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.message(), "Cannot create file C:\\NoFolder\\x.txt");
    }
}

TEST(WinText, AtomicSaveKeepsModeAndLeavesNoTemporary)
{
    test::TestEnv env;
    const QString f = env.root() + "/a.bin";
    saveFileAtomic(f, "one");
    EXPECT_EQ(env.readFile(f), "one");
    QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    saveFileAtomic(f, QByteArray("two\0three", 9));
    EXPECT_EQ(env.readFile(f), QByteArray("two\0three", 9));
    EXPECT_TRUE(QFileInfo(f).permissions() & QFileDevice::ExeOwner);
    EXPECT_THROW(saveFileAtomic(env.root() + "/none/a.bin", "x"), FileError);
    QFile::setPermissions(f, QFileDevice::ReadOwner);
    EXPECT_THROW(saveFileAtomic(f, "three"), FileError);
    EXPECT_EQ(env.readFile(f), QByteArray("two\0three", 9));
    EXPECT_EQ(QDir(env.root()).entryList(QDir::Files), QStringList({"a.bin"}));
}

} // namespace
