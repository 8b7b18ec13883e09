#pragma once
// The column report: one household per band, flowed down page columns. It lives for the whole
// run and holds the page (Letter, margins, orientation) and the print settings chosen with
// Printer Setup; the other reports take their page from it.
#include <dialogs.h>

#include <QIcon>
#include <QObject>

namespace plat::db {
class Table;
}

class TQuickReport1 : public QObject {
    Q_OBJECT
public:
    explicit TQuickReport1(QObject* parent = nullptr);

    // Page in inches, Letter portrait unless the print dialog turned it.
    static constexpr double TopMargin = 0.5;
    static constexpr double BottomMargin = 0.2;
    static constexpr double LeftMargin = 0.2;
    static constexpr double RightMargin = 0.2;
    static constexpr double ColumnSpace = 0.0;

    int PageColumns() const { return pageColumns_; }
    void SetPageColumns(int n);
    bool Landscape() const { return PrintSettings.landscape; }
    int PageWidth() const;  // report pixels (96 to the inch)
    int PageLength() const;
    // Width of the detail band QRBand1, that is of one page column, in report pixels.
    int BandWidth() const;

    // Printer, copies, orientation and page range; Tag is 1 after a cancelled print dialog,
    // 0 after OK.
    bool PrinterSetup();
    plat::PrintSettings PrintSettings;
    int Tag = 0;

    plat::db::Table* DataSet = nullptr;
    QStringList DataFields{QStringLiteral("line1"), QStringLiteral("line2"), QStringLiteral("line3"),
                           QStringLiteral("line4")}; // QRDBText1..QRDBText4

private:
    int pageColumns_ = 1;
};

extern TQuickReport1* QuickReport1;

// The picture on the Print buttons and menu items.
QIcon PrinterIcon();
