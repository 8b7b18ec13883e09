// The slash notation of Qel.ini and lumt_sy.set: both converters, ParentDirectory, round trips.
#include <installcommon/InitChk.h>

#include <plat/testkit/testenv.h>

#include <gtest/gtest.h>

using namespace InitChk;

namespace {

// Each case pairs an input with the exact string expected back; the input is also streamed into
// the failure message, so a failing case names itself.
struct Case { const char* in; const char* out; };

TEST(SlashPath, ToSlashPath)
{
    // These cases pin the slash form: a drive path becomes colon, letter, colon, then the rest
    // with forward slashes and exactly one trailing slash, and a network path keeps its leading
    // two slashes. Input already in slash form only has its trailing slash settled.
    const Case cases[] = {
        {"C:\\Vavid\\Data", ":C:Vavid/Data/"},
        {"C:\\Vavid\\Data\\", ":C:Vavid/Data/"},
        {"C:\\Vavid", ":C:Vavid/"},
        {"C:\\", ":C:/"},
        {"D:\\Church Data\\Main", ":D:Church Data/Main/"},
        {"\\\\server\\share\\Data", "//server/share/Data/"},
        {"\\\\server\\share\\Data\\", "//server/share/Data/"},
        {"//server/share", "//server/share/"},
        {":C:Vavid/Data", ":C:Vavid/Data/"},
        {":C:Vavid/Data/", ":C:Vavid/Data/"},
        // The third character goes whatever it is: a drive-relative path loses its first letter.
        {"C:Vavid", ":C:avid/"},
        {"C:", ":C:/"},
        {"", "::/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToSlashPath(c.in), QString(c.out)) << c.in;
}

TEST(SlashPath, ToWindowsPath)
{
    // One trailing slash is dropped for the drive form, so ":C:Vavid/Data//" keeps one backslash.
    // A network path keeps its trailing backslash. A path without the leading colon comes back
    // unchanged, forward slashes included.
    const Case cases[] = {
        {":C:Vavid/Data/", "C:\\Vavid\\Data"},
        {":C:Vavid/Data", "C:\\Vavid\\Data"},
        {":C:Vavid/Data//", "C:\\Vavid\\Data\\"},
        {":C:/", "C:\\"},
        {":C:", "C:\\"},
        {":F:Church Data/", "F:\\Church Data"},
        {"//server/share/Data/", "\\\\server\\share\\Data\\"},
        {"\\\\server/share", "\\\\server\\share"},
        {"C:\\Vavid\\Data", "C:\\Vavid\\Data"},
        {"C:/Vavid/Data/", "C:/Vavid/Data/"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToWindowsPath(c.in), QString(c.out)) << c.in;
}

TEST(SlashPath, ParentDirectory)
{
    // Only backslashes separate here: a trailing backslash goes first, then everything from the
    // last backslash on. A path with none loses just its last character ("Data" gives "Dat"), and
    // its forward slashes come back as backslashes.
    const Case cases[] = {
        {"C:\\Vavid\\Data", "C:\\Vavid"},
        {"C:\\Vavid\\Data\\", "C:\\Vavid"},
        {"\\\\server\\share\\Data", "\\\\server\\share"},
        {"C:\\Data", "C:"},
        {"C:\\", "C:"},
        {"Data", "Dat"},
        {"C:/Vavid/Data", "C:\\Vavid\\Dat"},
        {"F:\\Vavid\\Data\\", "F:\\Vavid"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParentDirectory(c.in), QString(c.out)) << c.in;
}

// Drive paths come back as they were (a trailing backslash is dropped); a network path comes
// back with one.
TEST(SlashPath, RoundTrips)
{
    // "C:\" survives because ":C:/" converts back with its root backslash restored.
    const Case cases[] = {
        {"C:\\Vavid\\Data", "C:\\Vavid\\Data"},
        {"C:\\Vavid\\Data\\", "C:\\Vavid\\Data"},
        {"C:\\", "C:\\"},
        {"D:\\Church Data\\Main", "D:\\Church Data\\Main"},
        {"\\\\server\\share\\Data", "\\\\server\\share\\Data\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToWindowsPath(ToSlashPath(c.in)), QString(c.out)) << c.in;
}

} // namespace
