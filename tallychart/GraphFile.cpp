/*
 * Turns the lines of graph.txt into a GraphData: it checks the line count, cuts the second line
 * into seven header fields and each later line into a value and a label by the chart data rule.
 */
#include "GraphFile.h"

#include <plat/core/delphi.h>
#include <plat/core/errors.h>
#include <plat/core/wintext.h>
#include <suite/quotecomma.h>

#include <algorithm>

GraphData ParseGraphLines(const QStringList& lines, const QString& path)
{
    if (lines.size() < 2)
        throw plat::Error(QStringLiteral("List index out of bounds (1)"));
    // Example: 5 lines give 3 data lines, 58 give 56 (the most allowed), and 59 throw.
    const int rows = int(lines.size()) - 2;
    if (rows > MaxSlices)
        throw plat::Error(QStringLiteral("The chart data file %1 holds %2 data lines; a chart shows at most %3.")
                              .arg(path)
                              .arg(rows)
                              .arg(MaxSlices));
    GraphData d;
    d.LineCount = int(lines.size());
    // The reader returns exactly as many fields as asked, here seven, so the copy fills the whole
    // array.
    const QStringList header = suite::readQuoteComma(lines[1], int(d.HeaderFields.size()), suite::kChartData);
    std::copy(header.begin(), header.end(), d.HeaderFields.begin());
    // lines[0] is never read.
    for (int k = 2; k < lines.size(); ++k) {
        const QStringList point = suite::readQuoteComma(lines[k], 2, suite::kChartData);
        d.Values.append(plat::StrToInt(point[0]));
        d.Labels.append(point[1]);
    }
    return d;
}

GraphData ReadGraphFile(const QString& path)
{
    return ParseGraphLines(plat::loadLines(path), path);
}
