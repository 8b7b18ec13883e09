#include <suite/quotecomma.h>

namespace suite {

namespace {

// One field by the closing-quote rule, from `pos`; moves `pos` past the closing quote, or to the
// end of the line when there is none (the field is then empty).
QString readQuoted(const QString& line, qsizetype& pos)
{
    const qsizetype len = line.size();
    if (pos >= len || line[pos] != u'"')
        return QString();
    QString field;
    for (qsizetype i = pos + 1; i < len; ++i) {
        if (line[i] != u'"') {
            field += line[i];
        } else if (i + 1 < len && line[i + 1] == u'"') {
            field += u'"';
            ++i;
        } else {
            pos = i + 1;
            return field;
        }
    }
    pos = len;
    return QString();
}

// Position of the first `","` at or after `from`, or -1: each comma found is looked at with its
// two neighbours.
qsizetype findSeparator(QStringView line, qsizetype from)
{
    const qsizetype len = line.size();
    qsizetype c = from + 1;
    while (c + 1 < len) {
        c = line.indexOf(QChar(u','), c);
        if (c < 0 || c + 1 >= len)
            return -1;
        if (line[c - 1] == u'"' && line[c + 1] == u'"')
            return c - 1;
        ++c;
    }
    return -1;
}

} // namespace

QStringList readQuoteComma(const QString& line, int count, const QuoteCommaRule& rule)
{
    QStringList fields;
    if (count <= 0)
        return fields;
    fields.reserve(count);

    if (rule.end == QuoteCommaRule::FieldEnd::ClosingQuote) {
        qsizetype pos = 0;
        for (int k = 0; k < count; ++k) {
            if (k > 0)
                ++pos;
            fields.append(readQuoted(line, pos));
        }
        return fields;
    }

    const qsizetype len = line.size();
    qsizetype pos = 0;  // the field's opening quote
    for (int k = 0; k < count - 1; ++k) {
        const qsizetype from = pos + (rule.searchFromOpeningQuote ? 0 : 1);
        const qsizetype t = from < len ? findSeparator(line, from) : -1;
        if (t < 0) {
            fields.append(QString());
            pos += rule.skipWithoutSeparator;
        } else {
            fields.append(t - pos - 1 > 0 ? line.mid(pos + 1, t - pos - 1) : QString());
            pos = t + 2;
        }
    }
    const qsizetype start = pos + 1;
    const qsizetype q = start < len ? line.indexOf(u'"', start) : -1;
    fields.append(q < 0 ? QString() : line.mid(start, q - start));
    return fields;
}

QString writeQuoteComma(const QStringList& values)
{
    QString line;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += u',';
        QString v = values[i];
        v.replace(u'\r', u' ').replace(u'\n', u' ');
        line += u'"' + v + u'"';
    }
    return line;
}

} // namespace suite
