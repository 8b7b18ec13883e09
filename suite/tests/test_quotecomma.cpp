// Quote-comma lines: each exchange file's reading rule, and the one writer.
#include <suite/quotecomma.h>

#include <plat/core/delphi.h>

#include <gtest/gtest.h>

#include <functional>

using namespace suite;

namespace {

struct Case {
    const char* line;
    int count;
    QStringList fields;
};

void expectCases(const QuoteCommaRule& rule, std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(readQuoteComma(QString::fromUtf8(c.line), c.count, rule), c.fields);
    }
}

TEST(QuoteCommaRead, HouseholdExport)
{
    expectCases(kHouseholdExport, {
        // well formed
        {R"("1","Smith","John","12 Main St","Springfield","555-0100","Jr")", 7,
         {"1", "Smith", "John", "12 Main St", "Springfield", "555-0100", "Jr"}},
        // the last field empty: the line ends with two double quotes
        {R"("2","Doe","Jane","a","b","c","")", 7, {"2", "Doe", "Jane", "a", "b", "c", ""}},
        // empty fields in the middle
        {R"("3","Lee","Al","x","","","")", 7, {"3", "Lee", "Al", "x", "", "", ""}},
        // blanks are kept as they are
        {R"(" 4"," Lee ","Al ","  x","y ","z","w ")", 7, {" 4", " Lee ", "Al ", "  x", "y ", "z", "w "}},
        // a comma inside a field
        {R"("5","Smith, Jr","Bo","a","b","c","d")", 7, {"5", "Smith, Jr", "Bo", "a", "b", "c", "d"}},
        // a double quote inside fields 1 to 6 stays part of the field
        {R"("6","O"Neil","Pat","a","b","c","d")", 7, {"6", "O\"Neil", "Pat", "a", "b", "c", "d"}},
        // field 7 ends at its first double quote; what follows is ignored
        {R"("7","A","B","c","d","e","f"g","h")", 7, {"7", "A", "B", "c", "d", "e", "f"}},
        {R"("8","A","B","c","d","e","f",trailing)", 7, {"8", "A", "B", "c", "d", "e", "f"}},
        // fewer than five fields: field 4 comes out empty
        {R"("9","Roe","Ann","x")", 7, {"9", "Roe", "Ann", "", "", "", ""}},
        // five fields
        {R"("10","Poe","Ed","x","y")", 7, {"10", "Poe", "Ed", "x", "", "", ""}},
        // no quotes at all, and an empty line
        {"just text", 7, {"", "", "", "", "", "", ""}},
        {"", 7, {"", "", "", "", "", "", ""}},
        // Windows-1252 letters are ordinary characters
        {"\"11\",\"M\xc3\xbcller\",\"Fran\xc3\xa7ois\",\"\xc3\xa9t\xc3\xa9\",\"b\",\"c\",\"d\"", 7,
         {"11", "M\xc3\xbcller", "Fran\xc3\xa7ois", "\xc3\xa9t\xc3\xa9", "b", "c", "d"}},
        // where the rule differs from the batch files': a field whose text begins with ," is
        // empty, and a missing separator passes over one character, not two
        {R"("1",",","x","y","z","u","v")", 7, {"1", "", "", "x", "y", "z", "u"}},
        {R"("1","2","3","abcdef")", 7, {"1", "2", "3", "", "", "", "def"}},
    });
}

TEST(QuoteCommaRead, RosterBatch)
{
    expectCases(kRosterBatch, {
        {"\"a\",\"b\",\"c\"", 3, {"a", "b", "c"}},
        {"\"a\",\"b\",\"c\",\"d\"", 3, {"a", "b", "c"}},               // extra fields ignored
        {"\"a,1\",\"b\"\"x\",\"c\"", 3, {"a,1", "b\"\"x", "c"}},       // commas and quotes inside
        {"\"a\",\"\",\"c\"", 3, {"a", "", "c"}},
        {"\"a\",\"b\",\"c d", 3, {"a", "b", ""}},                      // last field without its quote
        {"\"a\",\"b\",\"c\"\"x\"", 3, {"a", "b", "c"}},                 // last field ends at a quote
        {"", 3, {"", "", ""}},
        {"\"a\",\"b\"", 3, {"a", "", ""}},                             // short line: later values empty
        {"\"a\",\"bcdef\"", 3, {"a", "", "def"}},                      // ... or cut short
        // the household export's differences, read the batch files' way
        {R"("1",",","x","y")", 4, {"1", ",", "x", "y"}},
        {R"("1","2","3","abcdef")", 6, {"1", "2", "3", "", "", "ef"}},
    });
}

TEST(QuoteCommaRead, ChartData)
{
    expectCases(kChartData, {
        {R"("12","Members")", 2, {"12", "Members"}},
        {R"("-3","Left")", 2, {"-3", "Left"}},
        // one character is passed over between fields, whatever it is
        {R"("12", "Members")", 2, {"12", ""}},
        {R"("12";"Members")", 2, {"12", "Members"}},
        // a doubled quote stands for one
        {R"("5","Say ""hi""")", 2, {"5", "Say \"hi\""}},
        {R"("","")", 2, {"", ""}},
        // a field that does not open with a quote is empty and takes no character
        {R"(12,"Members")", 2, {"", ""}},
        {R"(,"Members")", 2, {"", "Members"}},
        {R"( "a","b")", 2, {"", "a"}},
        {R"("","x")", 2, {"", "x"}},
        // no closing quote: the field is empty, and so is every field after it
        {R"("7","open)", 2, {"7", ""}},
        {R"("open)", 2, {"", ""}},
        {R"("x"")", 1, {""}},                   // the last quote is a doubled one
        {R"("x""","y")", 2, {"x\"", "y"}},
        // the rest of the line after the last field is ignored
        {R"("1","x",junk)", 2, {"1", "x"}},
        {R"("a""b""",x)", 2, {"a\"b\"", ""}},
        {R"("a")", 3, {"a", "", ""}},
        {"", 2, {"", ""}},
        // the header line: seven fields, the fourth the title
        {R"("a","b","c","Members by age","e","f","g")", 7, {"a", "b", "c", "Members by age", "e", "f", "g"}},
        {R"("a","b")", 7, {"a", "b", "", "", "", "", ""}},
        {R"("a","b","c","Title)", 7, {"a", "b", "c", "", "", "", ""}},
    });
}

// The two separator rules as they have always been stated, step by step on the shrinking line.
QStringList householdReference(QString s)
{
    const QString triple = QStringLiteral("\",\"");
    QStringList f;
    for (int i = 0; i < 6; ++i) {
        const int p = plat::Pos(triple, s);
        f.append(p == 0 ? QString() : plat::Copy(s, 2, p - 2));
        plat::Delete(s, 1, i < 5 ? p + 1 : p + 2);
    }
    const int q = plat::Pos(QStringLiteral("\""), s);
    f.append(q == 0 ? QString() : plat::Copy(s, 1, q - 1));
    return f;
}

QStringList batchReference(QString s, int count)
{
    const QString triple = QStringLiteral("\",\"");
    QStringList f;
    plat::Delete(s, 1, 1);
    for (int i = 0; i < count - 1; ++i) {
        const int p = plat::Pos(triple, s);
        f.append(plat::Copy(s, 1, p - 1));
        plat::Delete(s, 1, p + 2);
    }
    f.append(plat::Copy(s, 1, plat::Pos(QStringLiteral("\""), s) - 1));
    return f;
}

// Every line of up to nine characters over quote, comma and two letters, malformed ones above all.
TEST(QuoteCommaRead, SeparatorRulesMatchTheirStepByStepStatement)
{
    const QString alphabet = QStringLiteral("\",ab");
    int checked = 0;
    QString line;
    std::function<void()> walk = [&] {
        if (::testing::Test::HasFatalFailure())
            return;
        ++checked;
        ASSERT_EQ(readQuoteComma(line, 7, kHouseholdExport), householdReference(line)) << qPrintable(line);
        for (int count : {1, 3, 7})
            ASSERT_EQ(readQuoteComma(line, count, kRosterBatch), batchReference(line, count))
                << qPrintable(line) << " count " << count;
        if (line.size() == 9)
            return;
        for (QChar c : alphabet) {
            line.append(c);
            walk();
            line.chop(1);
        }
    };
    walk();
    EXPECT_GT(checked, 300000);
}

TEST(QuoteCommaWrite, ValuesInQuotesJoinedByCommas)
{
    const struct {
        QStringList values;
        const char* line;
    } cases[] = {
        {{}, ""},
        {{"a"}, R"("a")"},
        {{"a", "", "b"}, R"("a","","b")"},
        // nothing is escaped: quotes and commas are written unchanged
        {{"Road \"1\"", "Grace, Lutheran"}, R"("Road "1"","Grace, Lutheran")"},
        // a line break inside a value would split the record: each CR or LF becomes a blank
        {{"Box 2\r\nRear", "a\nb", "c\r", "\n"}, R"("Box 2  Rear","a b","c "," ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(writeQuoteComma(c.values), QString::fromUtf8(c.line));
    }
}

TEST(QuoteCommaWrite, ReadsBackByEveryRule)
{
    const QStringList values{"C1", "Grace, Lutheran", " Road 1 ", "", QString::fromUtf8("Troms\xc3\xb8"), "Dr"};
    const QString line = writeQuoteComma(values);
    EXPECT_EQ(readQuoteComma(line, 6, kRosterBatch), values);
    EXPECT_EQ(readQuoteComma(line, 6, kChartData), values);
    EXPECT_EQ(readQuoteComma(line + QStringLiteral(",\"x\""), 7, kHouseholdExport), values + QStringList{"x"});
}

} // namespace
