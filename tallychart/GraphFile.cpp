#include "GraphFile.h"

#include <plat/core/delphi.h>
#include <plat/core/errors.h>
#include <plat/core/wintext.h>

QString ReadQuotedField(const QString& line, int& pos)
{
    const int n = int(line.size());
    if (pos < 0 || pos >= n || line[pos] != QLatin1Char('"'))
        return QString();
    QString field;
    for (int i = pos + 1; i < n; ++i) {
        if (line[i] != QLatin1Char('"')) {
            field += line[i];
            continue;
        }
        if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
            field += QLatin1Char('"');
            ++i;
            continue;
        }
        pos = i + 1;
        return field;
    }
    pos = n;
    return QString();
}

GraphData ParseGraphLines(const QStringList& lines, const QString& path)
{
    if (lines.size() < 2)
        throw plat::Error(QStringLiteral("List index out of bounds (1)"));
    const int rows = int(lines.size()) - 2;
    if (rows > MaxSlices)
        throw plat::Error(QStringLiteral("The chart data file %1 holds %2 data lines; a chart shows at most %3.")
                              .arg(path)
                              .arg(rows)
                              .arg(MaxSlices));
    GraphData d;
    d.LineCount = int(lines.size());
    int pos = 0;
    for (QString& field : d.HeaderFields) {
        field = ReadQuotedField(lines[1], pos);
        ++pos;
    }
    for (int k = 2; k < lines.size(); ++k) {
        pos = 0;
        d.Values.append(plat::StrToInt(ReadQuotedField(lines[k], pos)));
        ++pos;
        d.Labels.append(ReadQuotedField(lines[k], pos));
    }
    return d;
}

GraphData ReadGraphFile(const QString& path)
{
    return ParseGraphLines(plat::loadLines(path), path);
}
