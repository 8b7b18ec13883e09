#pragma once
// Printing prepared pages: to a printer, or to a PDF file.
#include <plat/gui/dialogs.h>
#include <plat/paint/report.h>

#include <QList>
#include <QString>

namespace plat::report {

// The 0-based page indexes a print run sends, in order: the page range of `settings` (first and
// last page 1-based and cut to the report; 0 and 0 for all pages, a last page of 0 for "to the
// end"), repeated `copies` times, each copy whole before the next. An empty list when the range
// holds no page.
QList<int> printSequence(int pageCount, const PrintSettings& settings);

// Prints the report on Letter paper in the report's own orientation (the pages were laid out for
// it; `settings.landscape` is for whoever prepares them). Goes to `settings.pdfPath` as a PDF file
// when that is set, else to the named printer (empty: the default printer). Returns the number
// of pages sent. Throws plat::Error when there is no such printer or the output cannot be
// written; nothing is written when the range holds no page.
int printReport(const PreparedReport& report, const PrintSettings& settings,
                const QString& documentName = QString());

// Writes every page once to a PDF file (the preview's "save and close").
void writePdf(const PreparedReport& report, const QString& pdfPath,
              const QString& documentName = QString());

} // namespace plat::report
