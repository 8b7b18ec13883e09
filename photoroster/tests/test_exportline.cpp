// The reading rule of the household export: how one line is cut into its seven fields.
#include "WorkForm.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* line;
    std::array<const char*, 7> fields;
};

const Case kCases[] = {
    // well formed
    {R"("1","Smith","John","12 Main St","Springfield","555-0100","Jr")",
     {"1", "Smith", "John", "12 Main St", "Springfield", "555-0100", "Jr"}},
    // the last field empty: the line ends with two double quotes
    {R"("2","Doe","Jane","a","b","c","")", {"2", "Doe", "Jane", "a", "b", "c", ""}},
    // empty fields in the middle
    {R"("3","Lee","Al","x","","","")", {"3", "Lee", "Al", "x", "", "", ""}},
    // blanks are kept as they are
    {R"(" 4"," Lee ","Al ","  x","y ","z","w ")", {" 4", " Lee ", "Al ", "  x", "y ", "z", "w "}},
    // a comma inside a field
    {R"("5","Smith, Jr","Bo","a","b","c","d")", {"5", "Smith, Jr", "Bo", "a", "b", "c", "d"}},
    // a double quote inside fields 1 to 6 stays part of the field
    {R"("6","O"Neil","Pat","a","b","c","d")", {"6", "O\"Neil", "Pat", "a", "b", "c", "d"}},
    // field 7 ends at its first double quote; what follows is ignored
    {R"("7","A","B","c","d","e","f"g","h")", {"7", "A", "B", "c", "d", "e", "f"}},
    {R"("8","A","B","c","d","e","f",trailing)", {"8", "A", "B", "c", "d", "e", "f"}},
    // fewer than five fields: field 4 comes out empty
    {R"("9","Roe","Ann","x")", {"9", "Roe", "Ann", "", "", "", ""}},
    // five fields
    {R"("10","Poe","Ed","x","y")", {"10", "Poe", "Ed", "x", "", "", ""}},
    // no quotes at all, and an empty line
    {"just text", {"", "", "", "", "", "", ""}},
    {"", {"", "", "", "", "", "", ""}},
    // Windows-1252 letters are ordinary characters
    {"\"11\",\"M\xc3\xbcller\",\"Fran\xc3\xa7ois\",\"\xc3\xa9t\xc3\xa9\",\"b\",\"c\",\"d\"",
     {"11", "M\xc3\xbcller", "Fran\xc3\xa7ois", "\xc3\xa9t\xc3\xa9", "b", "c", "d"}},
};

TEST(ExportLine, CutsSevenFieldsByTheReadingRule)
{
    for (const Case& c : kCases) {
        const auto got = CutExportLine(QString::fromUtf8(c.line));
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(got[i].toStdString(), std::string(c.fields[i]))
                << "line " << c.line << " field " << i + 1;
    }
}

} // namespace
