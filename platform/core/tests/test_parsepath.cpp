// The OF_PARSE stand-in: full paths worked out on the text alone, and the names it refuses.
#include <plat/core/winpath.h>
#include <plat/testkit/testenv.h>

#include <QDir>
#include <gtest/gtest.h>

using namespace plat;

namespace {

TEST(ParsePath, FullPathsAndRefusals)
{
    test::TestEnv env;
    QDir().mkpath(env.drive('C') + "/Work");
    env.drive('D');
    setCurrentDir("D:\\");
    setCurrentDir("C:\\Work");
    const QString long127 = "C:\\" + QString(124, u'a');   // 127 characters: the most that fits
    const QString long128 = long127 + u'a';
    const struct { QString in; const char* out; } cases[] = {
        {"C:\\CHURCH", "C:\\CHURCH"},
        {"C:\\CHURCH\\..\\DATA", "C:\\DATA"},
        {"C:\\CHURCH\\.\\DATA", "C:\\CHURCH\\DATA"},
        {"C:\\..\\..", "C:\\"},
        {"C:CHURCH\\DATA", "C:\\Work\\CHURCH\\DATA"},   // drive-relative: C:'s current folder
        {"D:x", "D:\\x"},
        {"CHURCH", "C:\\Work\\CHURCH"},
        {"\\CHURCH", "C:\\CHURCH"},
        {"Q:\\not\\mapped", "Q:\\not\\mapped"},           // nothing on disk is asked
        {"\\\\srv\\pub\\x", "\\\\srv\\pub\\x"},
        {long128, nullptr},
        {long127, "<same>"},
        {"C:\\Work\\..\\" + QString(122, u'b'), "<short>"},   // long as given, short when full
        {"C:\\a*b", nullptr},
        {"C:\\a?b", nullptr},
        {"C:\\a|b", nullptr},
        {"C:\\a\"b", nullptr},
        {"C:\\a:b", nullptr},
        {"\\\\srv", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        QString full = "<unset>";
        const bool ok = parsePath(c.in, full);
        if (!c.out) {
            EXPECT_FALSE(ok) << full.toStdString();
            continue;
        }
        EXPECT_TRUE(ok);
        if (QString(c.out) == "<short>")
            EXPECT_EQ(full, "C:\\" + QString(122, u'b'));
        else
            EXPECT_EQ(full, QString(c.out) == "<same>" ? c.in : QString(c.out));
    }
}

} // namespace
