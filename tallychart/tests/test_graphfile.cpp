// graph.txt as the host writes it, read through the platform's file and line reading: the
// header's title, the points in file order, the field rules as they cut real files, and the
// files that are refused.
#include "GraphFile.h"

#include <plat/core/errors.h>
#include <plat/testkit/testenv.h>

#include <gtest/gtest.h>

namespace {

// ReadGraphFile is given this Windows-style path, while read() writes the bytes under
// env.drive('C') + "/Stats/graph.txt"; the cases expect the two to name the same file.
const QString kPath = QStringLiteral("C:\\Stats\\graph.txt");
// The title is the fourth of the seven quoted fields, which is why every case checks
// HeaderFields[3].
const QByteArray kHeader = "\"1\",\"2\",\"3\",\"Church Statistics\",\"5\",\"6\",\"7\"";

// Ends every line with eol, the last one too. "\r\n" is the default and the LF-only case passes
// "\n"; an empty list gives an empty array.
QByteArray lines(const QList<QByteArray>& ls, const QByteArray& eol = "\r\n")
{
    QByteArray out;
    for (const QByteArray& l : ls)
        out += l + eol;
    return out;
}

// The file holds count + 2 lines: a first line that is not read for data, the header, then rows
// whose value is i and label "Row i". dataLines(56) gives 58 lines, the longest file accepted;
// dataLines(57) is refused.
QByteArray dataLines(int count)
{
    QList<QByteArray> ls{"first line", kHeader};
    for (int i = 0; i < count; ++i)
        ls << "\"" + QByteArray::number(i) + "\",\"Row " + QByteArray::number(i) + "\"";
    return lines(ls);
}

class GraphFileTest : public ::testing::Test {
protected:
    // Overwrites the same file on each call, so every case reads only its own bytes.
    GraphData read(const QByteArray& bytes)
    {
        env.writeFile(env.drive('C') + "/Stats/graph.txt", bytes);
        return ReadGraphFile(kPath);
    }
    plat::test::TestEnv env;
};

} // namespace

TEST_F(GraphFileTest, FilesThatRead)
{
    // lineCount counts the two header lines, so a case's data rows number lineCount - 2. Cases
    // with an empty values list check only the counts.
    struct Case {
        const char* name;
        QByteArray bytes;
        int lineCount;
        QString title;
        QList<int> values;
        QStringList labels;
    };
    // In the rules case a label is taken only when a quoted field starts on the single character
    // after the closed value and is closed itself. A blank there, no quote, no second field or an
    // unclosed quote each give an empty label. A ';' works as well as ','. A blank inside the
    // quoted value (" 6") still reads as 6, so 8 lines give 6 values.
    const Case cases[] = {
        {"the host's file", lines({"x", kHeader, "\"12\",\"Members\"", "\"-5\",\"Loss\"", "\"0\",\"None\""}),
         5, "Church Statistics", {12, -5, 0}, {"Members", "Loss", "None"}},
        {"LF only", lines({"x", kHeader, "\"12\",\"Members\"", "\"7\",\"B\""}, "\n"),
         4, "Church Statistics", {12, 7}, {"Members", "B"}},
        {"lone CR, no final break", "x\r" + kHeader + "\r\"12\",\"Members\"\r\"7\",\"B\"",
         4, "Church Statistics", {12, 7}, {"Members", "B"}},
        {"exactly two lines", lines({"x", kHeader}), 2, "Church Statistics", {}, {}},
        {"doubled quotes", lines({"x", "\"\",\"\",\"\",\"The \"\"Big\"\" Year\",\"\",\"\",\"\"",
                                  "\"3\",\"Say \"\"hi\"\"\""}),
         3, "The \"Big\" Year", {3}, {"Say \"hi\""}},
        {"Windows-1252 labels", lines({"x", "\"\",\"\",\"\",\"Gem\xe9inde \x80\",\"\",\"\",\"\"",
                                       "\"4\",\"M\xfcller\x96Kinder\""}),
         3, QString::fromUtf8("Gem\u00e9inde \u20ac"), {4}, {QString::fromUtf8("M\u00fcller\u2013Kinder")}},
        {"label cut by the rules", lines({"x", kHeader,
                                          "\"1\", \"blank before\"",  // blank after the comma
                                          "\"2\",unquoted",
                                          "\"3\"",                    // a value only
                                          "\"4\",\"unclosed",
                                          "\"5\";\"any separator\",\"rest ignored\"",
                                          "\" 6\",\"leading blank\""}),
         8, "Church Statistics", {1, 2, 3, 4, 5, 6},
         {"", "", "", "", "any separator", "leading blank"}},
        {"short header", lines({"x", "\"a\",\"b\"", "\"1\",\"A\""}), 3, "", {1}, {"A"}},
        {"unclosed title", lines({"x", "\"a\",\"b\",\"c\",\"Title", "\"1\",\"A\""}), 3, "", {1}, {"A"}},
        {"56 data lines", dataLines(56), 58, "Church Statistics", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GraphData d = read(c.bytes);
        EXPECT_EQ(d.LineCount, c.lineCount);
        EXPECT_EQ(d.HeaderFields[3], c.title);
        // Values and Labels stay the same length, one entry per data line, even when the label is
        // empty.
        EXPECT_EQ(d.Values.size(), c.lineCount - 2);
        EXPECT_EQ(d.Labels.size(), c.lineCount - 2);
        if (!c.values.isEmpty()) {
            EXPECT_EQ(d.Values, c.values);
            EXPECT_EQ(d.Labels, c.labels);
        }
    }
    // The 56-row file keeps its last row (value 55), so nothing is dropped at the limit.
    const GraphData full = read(dataLines(56));
    EXPECT_EQ(full.Values.last(), 55);
    EXPECT_EQ(full.Labels.last(), "Row 55");
    // With a full header all seven fields come back in order, with their quotes stripped.
    const GraphData header = read(lines({"x", kHeader}));
    EXPECT_EQ(header.HeaderFields,
              (std::array<QString, 7>{"1", "2", "3", "Church Statistics", "5", "6", "7"}));
}

TEST_F(GraphFileTest, FilesThatAreRefused)
{
    struct Case { const char* name; QByteArray bytes; QString message; };
    // A file of fewer than two lines fails on index 1, the header. A value must be a quoted
    // integer that fits in 32 bits: 2147483648 is one past the largest. An unquoted value and a
    // trailing empty line both report an empty value.
    const Case cases[] = {
        {"57 data lines", dataLines(57),
         "The chart data file C:\\Stats\\graph.txt holds 57 data lines; a chart shows at most 56."},
        {"one line", "only one\r\n", "List index out of bounds (1)"},
        {"empty file", "", "List index out of bounds (1)"},
        {"unquoted value", lines({"x", kHeader, "\"1\",\"A\"", "12,\"B\""}),
         "'' is not a valid integer value"},
        {"empty value", lines({"x", kHeader, "\"\",\"B\""}), "'' is not a valid integer value"},
        {"text value", lines({"x", kHeader, "\"twelve\",\"B\""}), "'twelve' is not a valid integer value"},
        {"value beyond 32 bits", lines({"x", kHeader, "\"2147483648\",\"B\""}),
         "'2147483648' is not a valid integer value"},
        {"empty data line", lines({"x", kHeader, "\"1\",\"A\"", ""}), "'' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            read(c.bytes);
            // Reached only when a read that should throw returns instead.
            ADD_FAILURE() << "read";
        } catch (const plat::Error& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // A missing folder is refused when the file is opened and is caught as plat::FileError, with
    // the full path in the message.
    try {
        ReadGraphFile(QStringLiteral("C:\\Nowhere\\graph.txt"));
        ADD_FAILURE() << "read a missing file";
    } catch (const plat::FileError& e) {
        EXPECT_EQ(e.message(), "Cannot open file C:\\Nowhere\\graph.txt");
    }
}
