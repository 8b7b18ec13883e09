// The string helpers the programs' algorithms were written against.
#include <plat/core/delphi.h>
#include <plat/core/errors.h>
#include <plat/testkit/testenv.h>

#include <climits>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// Leading spaces and one sign are accepted, and "$" or "0x" marks hex. Hex keeps the low 32 bits
// as a signed value, so $FFFFFFFF gives -1 and $80000000 gives INT_MIN. Decimal beyond the int
// range is rejected, and so is hex wider than 32 bits.
TEST(Delphi, StrToInt)
{
    struct Ok { const char* in; int v; };
    const Ok good[] = {
        {"0", 0}, {"42", 42}, {"   42", 42}, {"-7", -7}, {"+7", 7}, {"007", 7},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"$1F", 31}, {"$ff", 255}, {"0x10", 16}, {"0X10", 16}, {"-$10", -16},
        {"$FFFFFFFF", -1}, {"$80000000", INT_MIN},
    };
    for (const Ok& k : good)
        EXPECT_EQ(StrToInt(k.in), k.v) << k.in;

    // Trailing spaces, a tab in front, a bare sign or prefix, fractions, exponents and non-ASCII
    // digits are all rejected.
    const char* bad[] = {"", " ", "12a", "12 ", "1 2", "- 1", "+", "-", "$", "0x", "$G",
                         "2147483648", "-2147483649", "$100000000", "1.5", "1e3", "\t1", "١٢"};
    for (const char* in : bad) {
        try {
            StrToInt(QString::fromUtf8(in));
            ADD_FAILURE() << "accepted " << in;
        } catch (const ConvertError& e) {
            // Each rejection throws ConvertError, and its message quotes the input exactly.
            EXPECT_EQ(e.message(), "'" + QString::fromUtf8(in) + "' is not a valid integer value");
        }
    }
    // StrToIntDef returns the default where StrToInt would throw.
    EXPECT_EQ(StrToIntDef("12a", -1), -1);
    EXPECT_EQ(StrToIntDef(" 12", -1), 12);
    EXPECT_EQ(IntToStr(-12), "-12");
}

TEST(Delphi, PosCopyDelete)
{
    // Positions count from 1, and 0 means not found; an empty needle also gives 0.
    EXPECT_EQ(Pos("b", "abcb"), 2);
    EXPECT_EQ(Pos("x", "abc"), 0);
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(Pos("abc", "ab"), 0);

    struct C { int index, count; const char* out; };
    // An index below 1 counts from 1, and a count of 0 or less gives "". INT_MAX as an index or
    // count neither overflows nor throws.
    const C copies[] = {{1, 2, "ab"}, {2, 100, "bcde"}, {5, 1, "e"}, {6, 1, ""}, {0, 2, "ab"},
                        {-5, 2, "ab"}, {2, 0, ""}, {2, -1, ""}, {1, INT_MAX, "abcde"}, {INT_MAX, 1, ""}};
    for (const C& k : copies)
        EXPECT_EQ(Copy("abcde", k.index, k.count), k.out) << k.index << "," << k.count;

    // An index of 0 or past the end, or a count of 0 or less, leaves the string as it was. A huge
    // count removes to the end.
    const C deletes[] = {{1, 2, "cde"}, {4, 100, "abc"}, {5, 1, "abcd"}, {6, 1, "abcde"},
                         {0, 2, "abcde"}, {2, 0, "abcde"}, {2, -3, "abcde"}, {2, INT_MAX, "a"}};
    for (const C& k : deletes) {
        QString s = "abcde";
        Delete(s, k.index, k.count);
        EXPECT_EQ(s, k.out) << k.index << "," << k.count;
    }
}

TEST(Delphi, TrimAndCase)
{
    // Trim removes spaces and control characters such as \x01, but keeps a no-break space.
    EXPECT_EQ(Trim(QString::fromUtf8(" \t\r\n x y \x01")), "x y");
    EXPECT_EQ(Trim(QString::fromUtf8("\xc2\xa0x\xc2\xa0")), QString::fromUtf8("\xc2\xa0x\xc2\xa0")); // NBSP is text
    EXPECT_EQ(UpperCase(QString::fromUtf8("abz\xc3\xa9")), QString::fromUtf8("ABZ\xc3\xa9"));
    EXPECT_EQ(LowerCase(QString::fromUtf8("ABZ\xc3\x89")), QString::fromUtf8("abz\xc3\x89"));
    EXPECT_TRUE(SameText("Picture.DB", "picture.db"));
    // Case folding covers ASCII letters only, so é and É differ.
    EXPECT_FALSE(SameText(QString::fromUtf8("\xc3\xa9"), QString::fromUtf8("\xc3\x89")));
    EXPECT_FALSE(SameText("ab", "abc"));
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_GT(CompareText("b", "A"), 0);
    EXPECT_LT(CompareText("ab", "abc"), 0);
    EXPECT_GT(CompareText("a_", "AB"), 0); // compared in upper case: '_' sorts after 'B'
}

} // namespace
