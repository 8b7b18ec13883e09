#pragma once
// The report components of the directory reports, and the column report: one household per
// band, flowed down page columns. The column report lives for the whole run and holds the page
// (Letter, margins, orientation) and the print settings chosen with Printer Setup; the N-up
// reports (frmReport2..frmReport7) take their page from it.
//
// Components are positioned in report pixels (96 to the inch) relative to their band; a run
// turns them into the platform's prepared pages (plat::report), which preview and print paint.
#include <plat/gui/dialogs.h>
#include <plat/paint/report.h>

#include <QColor>
#include <QDate>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

namespace plat::db {
class Table;
}

// A printable control of a band. A disabled or hidden control prints nothing.
class TQRPrintable {
public:
    virtual ~TQRPrintable() = default;
    QString Name;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Enabled = true;
    bool Visible = true;
    // Band-relative rectangle the control is cut to (its cell); empty: only the band cuts it.
    QRect Clip;

    bool Prints() const { return Enabled && Visible; }
    QRect BoundsRect() const { return QRect(Left, Top, Width, Height); }
    // Appends the control's items (band-relative) for the band being printed.
    virtual void Emit(QList<plat::report::Item>& items) const = 0;
};

// Picture box: always framed; the picture is a host file, decoded when painted, so a prepared
// page holds only its name.
class TQRImage : public TQRPrintable {
public:
    bool Stretch = false;
    QString Picture;    // host path; empty: an empty frame
    void Emit(QList<plat::report::Item>& items) const override;
};

// Text label. Every text line sits on an opaque white background and never grows downwards:
//  - without WordWrap it is one line sized to its text (cut only at its band or clip);
//  - with WordWrap it is as wide as its text up to Width; longer text breaks at words within
//    Width, and what does not fit in Height is cut (a line never spills into the next one).
// An empty caption prints nothing.
class TQRLabel : public TQRPrintable {
public:
    QString Caption;
    QFont Font;
    bool WordWrap = false;
    void Emit(QList<plat::report::Item>& items) const override;
};

// Data-bound text: its caption is the field's value on the current record when the band prints.
class TQRDBText : public TQRLabel {
public:
    plat::db::Table* DataSet = nullptr;
    QString DataField;
    void Emit(QList<plat::report::Item>& items) const override;
};

// System data: the run date or the page number, sized to its text.
class TQRSysData : public TQRPrintable {
public:
    plat::report::Item::SysKind Data = plat::report::Item::Date;
    QFont Font;
    QString Format;     // date format; empty: the report layer's short date
    void Emit(QList<plat::report::Item>& items) const override;
};

// A band; its controls print in list order, later ones over earlier ones.
class TQRBand {
public:
    QString Name;
    int Height = 0;
    QColor Color = Qt::white;
    QList<TQRPrintable*> Controls;
    std::function<void()> BeforePrint;

    plat::report::Band Build() const;
};

// Page of a report; lengths in inches. Orientation is the print settings' (landscape).
struct TQRPage {
    QSize Paper = plat::report::kLetter;    // portrait
    double TopMargin = 0, BottomMargin = 0, LeftMargin = 0, RightMargin = 0;
    int Columns = 1;
    double ColumnSpace = 0;
};

// A report: page, print settings, table, detail band and optional page footer. A run starts with
// the table on its first record, calls BeforePrint, then for each record the detail band's
// BeforePrint, prints the band and moves the table on by one record; it ends past the last
// record, so the cursor rests on the last one. A closed or empty table gives one empty page.
class TQuickRep {
public:
    virtual ~TQuickRep() = default;
    QString Name;
    TQRPage Page;
    // Copies, printer, orientation (landscape) and page range: first and last page 0 for all.
    plat::PrintSettings PrintSettings;
    // 1 after a cancelled print dialog, 0 after OK.
    int Tag = 0;
    plat::db::Table* DataSet = nullptr;
    TQRBand* Detail = nullptr;
    TQRBand* PageFooter = nullptr;
    std::function<void()> BeforePrint;
    QString Title = QStringLiteral("Pictorial Directory");

    bool Landscape() const { return PrintSettings.landscape; }
    plat::report::PageSetup PageSetup() const;
    int PageWidth() const;  // report pixels, as oriented
    int PageLength() const;
    // Width of the detail band, that is of one page column, in report pixels.
    int BandWidth() const;

    // The report's print dialog: opens with the report's settings and stores the choices on OK.
    bool PrinterSetup();
    // Runs the report into prepared pages.
    plat::report::PreparedReport Prepare(const QDate& date = QDate::currentDate());
    // Runs the report and shows it in the preview window; false when refused (a preview is open).
    bool Preview();
    // Runs the report and prints it with the current print settings.
    void Print();
};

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
extern std::function<void(const TQuickRep& report, const plat::report::PreparedReport& pages)>
    ReportPrepared;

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

// The picture on the Print buttons and menu items.
QIcon PrinterIcon();
