#pragma once
// The chart data file graph.txt that the host writes: line 1 is not read, line 2 is the header
// (seven quote-comma fields, the fourth is the chart title), each further line one chart point
// (a value field, one character skipped, a label field; the rest of the line is ignored). Fields
// are cut by the chart data's rule of the suite's quote-comma reader: a field that does not open
// with a double quote, or has no closing one, is empty.
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

// The most data lines a chart holds.
constexpr int MaxSlices = 56;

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
