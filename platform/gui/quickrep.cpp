/*
 * QuickRep builds pages by feeding its bands, in order, to a BandFlow made from its page setup.
 * The page footer is set first, the title band goes in once, and then the detail band goes in once
 * per record while the data set is walked from first to eof. Preview and Print both run Prepare
 * and pass the pages on.
 */
#include <plat/gui/quickrep.h>

#include <plat/db/table.h>
#include <plat/gui/app.h>
#include <plat/gui/preview.h>
#include <plat/gui/reportprint.h>

#include <algorithm>

namespace plat::report {

std::function<void(const QuickRep&, const PreparedReport&)> reportPrepared;

void QRDBText::Emit(QList<Item>& items) const
{
    QRLabel label(*this);
    // The value is read when Emit runs, so it is the field of whichever record is current as the
    // band is built.
    label.Caption = DataSet && DataSet->active() && !DataSet->isEmpty()
                        ? DataSet->asString(DataField)
                        : QString();
    label.Emit(items);
}

PageSetup QuickRep::PageSetup() const
{
    report::PageSetup s;
    s.paper = Page.Paper;
    s.landscape = PrintSettings.landscape;
    s.topMargin = Page.TopMargin;
    s.bottomMargin = Page.BottomMargin;
    s.leftMargin = Page.LeftMargin;
    s.rightMargin = Page.RightMargin;
    // A column count below 1 is treated as 1.
    s.columns = std::max(1, Page.Columns);
    s.columnSpace = Page.ColumnSpace;
    return s;
}

int QuickRep::PageWidth() const
{
    return PageSetup().pageSize().width();
}

int QuickRep::PageLength() const
{
    return PageSetup().pageSize().height();
}

int QuickRep::BandWidth() const
{
    return PageSetup().columnWidth();
}

bool QuickRep::PrinterSetup()
{
    plat::PrintSettings s = PrintSettings;
    if (!printDialog(s)) {
        Tag = 1;
        return false;
    }
    PrintSettings = s;
    Tag = 0;
    return true;
}

PreparedReport QuickRep::Prepare(const QDate& date)
{
    if (BeforePrint)
        BeforePrint();
    BandFlow flow(PageSetup(), date);
    if (PageFooter)
        flow.setPageFooter(PageFooter->Build());
    if (TitleBand) {
        if (TitleBand->BeforePrint)
            TitleBand->BeforePrint();
        flow.addBand(TitleBand->Build());
    }
    db::Table* t = DataSet;
    if (t && t->active() && Detail) {
        // Each record's BeforePrint runs just before its band is built, so it sees that record as
        // current.
        t->first();
        while (!t->eof()) {
            if (Detail->BeforePrint)
                Detail->BeforePrint();
            // A row fill may have moved past the last record: its band still prints.
            flow.addBand(Detail->Build());
            t->next();
        }
    }
    PreparedReport pages = flow.finish();
    if (reportPrepared)
        reportPrepared(*this, pages);
    return pages;
}

bool QuickRep::Preview()
{
    // This check comes before Prepare, so no run, and no BeforePrint, happens while a preview is
    // open.
    if (previewShowing())
        return false;
    PreparedReport pages;
    {
        WaitCursor wait;
        pages = Prepare();
    }
    return previewReport(pages, Title, PrintSettings);
}

void QuickRep::Print()
{
    WaitCursor wait;
    printReport(Prepare(), PrintSettings, Title);
}

} // namespace plat::report
