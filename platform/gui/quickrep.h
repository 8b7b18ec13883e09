#pragma once
// A banded report form: page, print settings, a data set, an optional title band printed once, a
// detail band printed for every record and an optional page footer; its data-bound text control;
// its print dialog, preview and printing. The controls of its bands are in
// plat/paint/reportcontrols.h.
#include <plat/gui/dialogs.h>
#include <plat/paint/report.h>
#include <plat/paint/reportcontrols.h>

#include <QDate>
#include <QString>
#include <functional>

namespace plat::db {
class Table;
}

namespace plat::report {

// Data-bound text: its caption is the field's value on the current record when the band prints
// (nothing when the data set is closed or empty).
class QRDBText : public QRLabel {
public:
    plat::db::Table* DataSet = nullptr;
    QString DataField;
    void Emit(QList<Item>& items) const override;
};

// A report. A run calls BeforePrint, prints the title band once, then, with an open data set,
// starts on its first record and for each record calls the detail band's BeforePrint, prints the
// band and moves on by one record; it ends past the last record, so the cursor rests on the last
// one. Without a data set (or with a closed or empty one) no detail band prints; a report that
// prints no band at all gives one empty page.
class QuickRep {
public:
    virtual ~QuickRep() = default;
    QString Name;
    QRPage Page;
    // Copies, printer, orientation (landscape) and page range: first and last page 0 for all.
    plat::PrintSettings PrintSettings;
    // 1 after a cancelled print dialog, 0 after OK.
    int Tag = 0;
    plat::db::Table* DataSet = nullptr;
    QRBand* TitleBand = nullptr;
    QRBand* Detail = nullptr;
    QRBand* PageFooter = nullptr;
    std::function<void()> BeforePrint;
    // Caption of the preview window and name of the print job.
    QString Title = QStringLiteral("Print Preview");

    bool Landscape() const { return PrintSettings.landscape; }
    report::PageSetup PageSetup() const;
    int PageWidth() const;  // report pixels, as oriented
    int PageLength() const;
    // Width of the detail band, that is of one page column, in report pixels.
    int BandWidth() const;

    // The report's print dialog: opens with the report's settings and stores the choices on OK.
    bool PrinterSetup();
    // Runs the report into prepared pages.
    PreparedReport Prepare(const QDate& date = QDate::currentDate());
    // Runs the report and shows it in the preview window; false when refused (a preview is open).
    bool Preview();
    // Runs the report and prints it with the current print settings.
    void Print();
};

// Called with the pages of every run before they are shown or printed (tests look at them).
extern std::function<void(const QuickRep& report, const PreparedReport& pages)> reportPrepared;

} // namespace plat::report
