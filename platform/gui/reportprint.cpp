/*
 * Prints a prepared report or writes it to a PDF file. printSequence turns the page range and
 * copies into a list of 0-based page indexes, and layoutOf gives the device the report's paper
 * size and orientation with no margins. emitPages paints each listed page at the device's
 * resolution. printReport uses PDF when a path is set, otherwise a printer, and returns the number
 * of pages sent.
 */
#include <plat/gui/reportprint.h>

#include <plat/core/errors.h>
#include <plat/paint/reportpaint.h>

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

namespace plat::report {

namespace {

// Paper size of the report (portrait); Letter matches its own size id, so Debian's A4 default
// never slips in.
QPageLayout layoutOf(const PreparedReport& report)
{
    const QSize page = report.pageSize;
    // The shorter side is taken as the width so the size is portrait; orientation is applied
    // separately below.
    const QSizeF portraitInches(std::min(page.width(), page.height()) / kUnitsPerInch,
                                std::max(page.width(), page.height()) / kUnitsPerInch);
    const QPageSize size(portraitInches, QPageSize::Inch, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, report.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

// Sends the pages to a device that has begun a painter; `newPage` starts each page after the first.
template <class Device>
void emitPages(Device& device, QPainter& painter, const PreparedReport& report,
               const QList<int>& sequence)
{
    // Scale from report pixels to device pixels, based on the device's logical dpi; the PDF writer
    // is set to 1200 dpi below.
    const double scale = device.logicalDpiX() / kUnitsPerInch;
    bool first = true;
    for (int index : sequence) {
        if (!first)
            device.newPage();
        first = false;
        paintPage(painter, report.pages[index], scale);
    }
}

} // namespace

QList<int> printSequence(int pageCount, const PrintSettings& settings)
{
    QList<int> out;
    int from = settings.fromPage;
    int to = settings.toPage;
    // Both bounds at 0 or below mean all pages. Otherwise a missing start becomes 1 and a missing
    // or too large end becomes the last page: from 2, to 0 with 5 pages gives indexes 1..4.
    if (from <= 0 && to <= 0) {
        from = 1;
        to = pageCount;
    } else {
        from = std::max(1, from);
        to = to <= 0 ? pageCount : std::min(to, pageCount);
    }
    // A start past the end, such as 7 in a 5-page report, gives an empty list.
    if (from > to)
        return out;
    // Copies repeat the whole range, collated: 2 copies of pages 1..3 give 0,1,2,0,1,2.
    for (int copy = 0; copy < std::max(1, settings.copies); ++copy)
        for (int p = from; p <= to; ++p)
            out.append(p - 1);
    return out;
}

int printReport(const PreparedReport& report, const PrintSettings& settings,
                const QString& documentName)
{
    const QString title = documentName.isEmpty() ? QStringLiteral("Report") : documentName;
    if (!settings.pdfPath.isEmpty()) {
        const QList<int> sequence = printSequence(int(report.pages.size()), settings);
        if (sequence.isEmpty())
            return 0;
        QPdfWriter writer(settings.pdfPath);
        writer.setTitle(title);
        writer.setCreator(title);
        writer.setPageLayout(layoutOf(report));
        writer.setResolution(1200);
        QPainter painter;
        if (!painter.begin(&writer))
            throw plat::Error(QStringLiteral("Cannot create the file %1.").arg(settings.pdfPath));
        emitPages(writer, painter, report, sequence);
        painter.end();
        return int(sequence.size());
    }

    const QPrinterInfo info = settings.printerName.isEmpty()
                                  ? QPrinterInfo::defaultPrinter()
                                  : QPrinterInfo::printerInfo(settings.printerName);
    if (info.isNull()) {
        throw plat::Error(settings.printerName.isEmpty()
                              ? QStringLiteral("There is no default printer currently selected.")
                              : QStringLiteral("Printer %1 is not available.").arg(settings.printerName));
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setFullPage(true);
    printer.setPageLayout(layoutOf(report));
    // Copies go to the printer as a count when it can make them itself.
    PrintSettings once = settings;
    // When the printer makes copies itself, the sequence is built for one copy and the count goes
    // to the printer.
    if (printer.supportsMultipleCopies()) {
        printer.setCopyCount(std::max(1, settings.copies));
        printer.setCollateCopies(true);
        once.copies = 1;
    }
    const QList<int> sequence = printSequence(int(report.pages.size()), once);
    if (sequence.isEmpty())
        return 0;
    QPainter painter;
    if (!painter.begin(&printer))
        throw plat::Error(QStringLiteral("Printer %1 is not available.").arg(info.printerName()));
    emitPages(printer, painter, report, sequence);
    painter.end();
    // Returns pages times copies: 3 pages with 2 copies made by the printer give 3 x 2 = 6, and
    // when the copies were repeated in the sequence it already holds 6.
    return int(sequence.size()) * (once.copies == settings.copies ? 1 : std::max(1, settings.copies));
}

void writePdf(const PreparedReport& report, const QString& pdfPath, const QString& documentName)
{
    PrintSettings all;
    all.pdfPath = pdfPath;
    printReport(report, all, documentName);
}

} // namespace plat::report
