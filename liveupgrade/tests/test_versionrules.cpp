// The texts of the version file: version compare, generation and file lists.
#include "versionrules.h"

#include <plat/testkit/testenv.h>

#include <gtest/gtest.h>

namespace {

TEST(VersionRules, CompareAsText)
{
    const struct { const char* a; const char* b; bool greater; } cases[] = {
        {"902", "900", true},
        {"900", "902", false},
        {"801", "801", false},      // equal is not greater
        {"1000", "999", false},     // "1" precedes "9"
        {"8010", "801", true},      // the longer of two with one start is greater
        {"801", "8010", false},
        {"801", "", true},
        {"", "", false},
        {"801a", "801B", true},     // character codes: lower case after upper case
        {"90\xe9", "90z", true},    // Windows-1252 codes, not Unicode order of a wider set
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " > " + c.b);
        EXPECT_EQ(VersionGreater(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.greater);
    }
    // U+20AC is 0x80 in Windows-1252, which sorts before 0xE9, though the code point is larger.
    EXPECT_FALSE(VersionGreater(QString::fromUtf8("90\u20ac"), QString::fromLatin1("90\xe9")));
}

TEST(VersionRules, GenerationDropsCharactersTwoToEleven)
{
    const struct { const char* version; const char* generation; } cases[] = {
        {"805", "8"}, {"1000", "1"}, {"", ""}, {"9", "9"},
        {"12345678901", "1"}, {"123456789012", "12"}, {"12345678901234", "1234"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionGeneration(c.version), QString(c.generation)) << c.version;
}

TEST(VersionRules, FileLists)
{
    const struct { const char* list; QStringList pieces; } cases[] = {
        {"", {}},
        {"wexo.exe", {"wexo.exe"}},
        {"wexo.exe,lumt_frm.dic,", {"wexo.exe", "lumt_frm.dic"}},
        {" wexo.exe,WEXO.EXE", {" wexo.exe", "WEXO.EXE"}},
        {",a.dll,,b.dll", {"", "a.dll", "", "b.dll"}},
        {"a.dll,,", {"a.dll", ""}},
        {",", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitFileList(c.list), c.pieces) << c.list;
}

} // namespace
