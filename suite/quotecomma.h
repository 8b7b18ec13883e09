#pragma once
// Quote-comma lines, the line format of the host's exchange files: every field in double quotes,
// fields joined by commas, no header, nothing escaped. Each file has always been read by its own
// rule; the rules agree on a well-formed line and differ only where a line is not, so each file
// keeps its rule (the presets below) and all of them are read here.
#include <QString>
#include <QStringList>

namespace suite {

// How a reader cuts a line into fields.
struct QuoteCommaRule {
    enum class FieldEnd {
        // Every field but the last ends at the next `","`, which is passed over together with
        // the next field's opening quote; the last field runs from just after its opening quote
        // to the next double quote. The character at a field's opening position is taken as its
        // quote whatever it is, and a quote inside a field stays part of it.
        Separator,
        // A field opens with a double quote and ends at the next double quote not doubled; two
        // double quotes inside stand for one. A field without a closing quote is empty and takes
        // the rest of the line, so every later field is empty too. A field whose first character
        // is not a double quote is empty and takes no character. Exactly one character (the
        // comma), whatever it is, lies between two fields.
        ClosingQuote,
    };
    FieldEnd end = FieldEnd::Separator;
    // Separator: the search for `","` starts at the field's opening quote (so a field whose text
    // begins with `,"` is empty), or just after it.
    bool searchFromOpeningQuote = false;
    // Separator: characters passed over when no `","` follows a field.
    int skipWithoutSeparator = 2;
};

// picdir.txt, the household export.
inline constexpr QuoteCommaRule kHouseholdExport{QuoteCommaRule::FieldEnd::Separator, true, 1};
// _assembly.txt and _churches.txt, the roster batch files.
inline constexpr QuoteCommaRule kRosterBatch{QuoteCommaRule::FieldEnd::Separator, false, 2};
// graph.txt, the chart data.
inline constexpr QuoteCommaRule kChartData{QuoteCommaRule::FieldEnd::ClosingQuote, false, 0};

// The first `count` fields of a line, cut by the rule; fields the line lacks come out empty (or,
// by the separator rules, cut short), and whatever follows the last is ignored.
QStringList readQuoteComma(const QString& line, int count, const QuoteCommaRule& rule);

// One line of values: each in double quotes, joined by commas, nothing escaped. A CR or LF inside
// a value becomes a blank, so that one record stays one line for the host.
QString writeQuoteComma(const QStringList& values);

} // namespace suite
