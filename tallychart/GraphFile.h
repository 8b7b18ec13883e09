#pragma once
// The chart data file graph.txt that the host writes: line 1 is not read, line 2 is the header
// (seven quote-comma fields, the fourth is the chart title), each further line one chart point
// (a value field, one character skipped, a label field; the rest of the line is ignored).
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

// The most data lines a chart holds.
constexpr int MaxSlices = 56;

// Reads the field at `pos` (0-based) of `line` and moves `pos` past it:
//  - a character other than a double quote (or the end of the line) gives an empty field and
//    leaves `pos` where it is;
//  - otherwise the field runs to the next double quote that is not doubled, two double quotes
//    inside it standing for one, and `pos` moves past that closing quote;
//  - a field whose closing quote is missing is empty, and `pos` moves to the end of the line.
// Nothing past the end of the line is ever read.
QString ReadQuotedField(const QString& line, int& pos);

// One file read whole.
struct GraphData {
    int LineCount = 0;                      // lines of the file, the first two included
    std::array<QString, 7> HeaderFields;
    QList<int> Values;                      // one per data line, in file order
    QStringList Labels;
};

// Cuts the lines of a graph.txt file read from `path` (named in the messages). Throws:
//  - plat::Error "List index out of bounds (1)" for fewer than 2 lines;
//  - plat::Error for more than MaxSlices data lines, before any line is read;
//  - plat::ConvertError for a value field that is empty or not an integer.
GraphData ParseGraphLines(const QStringList& lines, const QString& path);

// Reads and cuts the file at `path` (a Windows path); a file that cannot be read throws
// plat::FileError naming it.
GraphData ReadGraphFile(const QString& path);
