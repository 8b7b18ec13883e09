// Masks of the list entries and the names that extraction must refuse.
#include <plat/zip/mask.h>

#include <gtest/gtest.h>

using plat::zip::maskMatches;
using plat::zip::unsafeEntryName;

TEST(Mask, WindowsWildcards)
{
    struct Case { const char* mask; const char* name; bool match; };
    const Case cases[] = {
        {"*.*", "fi0001.dat", true},
        {"*.*", "NODOT", true},          // "*.*" also takes a name without a dot
        {"fi*.*", "FI0001.DAT", true},   // without regard to case
        {"fi*.*", "fi0001", true},       // a final ".*" takes a name without a dot
        {"fi*.*", "xfi0001.dat", false},
        {"sy*.*", "sytemp.zip", true},   // the data set takes other sy files
        {"sy0125.*", "SY0125.IDX", true},
        {"sy0125.*", "sy01250.dat", false},
        {"fi0*.*", "fi1001.dat", false},
        {"h*.*", "NoPict.jpg", false},
        {"*.dbf", "list.DBF", true},
        {"*.dbf", "list.dbfx", false},
        {"fi00?0.*", "fi0020.dat", true},
        {"fi00?0.*", "fi0021.dat", false},
        {"LUMT_RPT.DIC", "lumt_rpt.dic", true},
        {"vi*.*", "", false},
        {"*b", "*xb", true},             // a "*" in the mask is always the wildcard
    };
    for (const Case& c : cases)
        EXPECT_EQ(maskMatches(QString::fromLatin1(c.mask), QString::fromLatin1(c.name)), c.match)
            << c.mask << " " << c.name;
}

TEST(Mask, UnsafeEntryNames)
{
    for (const char* name : {"../fi0001.dat", "a/../../fi0001.dat", "..\\fi0001.dat", "/etc/fi0001.dat",
                             "\\fi0001.dat", "C:fi0001.dat", "C:\\x\\fi0001.dat", "Picture/", "", ".", "a/.."})
        EXPECT_TRUE(unsafeEntryName(QString::fromLatin1(name))) << name;
    for (const char* name : {"fi0001.dat", "Picture/h1002.jpg", "a\\b\\c.dat", "..fi0001.dat", "fi..dat"})
        EXPECT_FALSE(unsafeEntryName(QString::fromLatin1(name))) << name;
}
