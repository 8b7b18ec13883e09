#pragma once
// The column report of the directory: one household per band, flowed down page columns. The column report lives for the whole run and holds the page
// (Letter, margins, orientation) and the print settings chosen with Printer Setup; the N-up
// reports (frmReport2..frmReport7) take their page from it.
//
// The components are the platform's (plat/paint/reportcontrols.h, plat/gui/quickrep.h).
#include <plat/gui/quickrep.h>
#include <plat/paint/reportcontrols.h>

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>

// The report components under the names the report forms use.
using TQRPrintable = plat::report::QRPrintable;
using TQRImage = plat::report::QRImage;
using TQRLabel = plat::report::QRLabel;
using TQRDBText = plat::report::QRDBText;
using TQRSysData = plat::report::QRSysData;
using TQRBand = plat::report::QRBand;
using TQRPage = plat::report::QRPage;
using TQuickRep = plat::report::QuickRep;

// The caption of every preview of the directory.
inline const QString kDirectoryTitle = QStringLiteral("Pictorial Directory");

class TQuickReport1 : public QObject, public TQuickRep {
    Q_OBJECT
public:
    explicit TQuickReport1(QObject* parent = nullptr);

    // Design page in inches: Letter portrait unless the print dialog turned it.
    static constexpr double DesignTopMargin = 0.5;
    static constexpr double DesignBottomMargin = 0.2;
    static constexpr double DesignLeftMargin = 0.2;
    static constexpr double DesignRightMargin = 0.2;

    int PageColumns() const { return Page.Columns; }
    void SetPageColumns(int n);

    QStringList DataFields{QStringLiteral("line1"), QStringLiteral("line2"), QStringLiteral("line3"),
                           QStringLiteral("line4")}; // QRDBText1..QRDBText4

    // Binds the report and its four texts to `table` and the fields line1..line4.
    void Bind(plat::db::Table* table);
    // Before every band: the current record's picture.
    void QRBand1BeforePrint();

    TQRBand QRBand1;
    TQRImage QRImage1;
    TQRDBText QRDBText1, QRDBText2, QRDBText3, QRDBText4;
};

extern TQuickReport1* QuickReport1;

// Called with the pages of every run before they are shown or printed (tests look at them).
inline auto& ReportPrepared = plat::report::reportPrepared;

// Copies the column report's print and page settings into an N-up report: copies, first and last
// page; paper, orientation and margins. Not its page columns, column space or printer.
void CopyPrintSetup(TQuickRep* target);
// Applies the setup window's values and line fonts to the column report.
void ApplyColumnLayout();

// Host path of a household's picture: the file named by `picid` in the picture folder, else
// NoPict.jpg there; a blank picid or a file that cannot be read as a picture also takes
// NoPict.jpg. Empty when neither is usable (the box prints as an empty frame).
QString HouseholdPicture(const QString& picid);

// Line font k (1..4) of the run: the font of the setup window's preview line Edit<k>.
QFont LineFont(int k);
