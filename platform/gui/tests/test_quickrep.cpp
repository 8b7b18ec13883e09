// A banded report form over a real table: the order of a run (title band, one detail band per
// record, where the cursor rests), data-bound texts, the print dialog's tag, preview and print.
#include <plat/db/table.h>
#include <plat/gui/dialogs.h>
#include <plat/gui/quickrep.h>
#include <plat/testkit/testapp.h>

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace plat;
using namespace plat::report;
using db::FieldType;

namespace {

// A global environment runs ensureApp once, before the first test of the program, so every
// QuickRepTest fixture already has the application that report forms and dialogs need.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { plat::test::ensureApp(QStringLiteral("Report Form Test")); }
};

// Calling AddGlobalTestEnvironment in a namespace-scope initializer registers the environment
// before main runs the tests; gtest owns the object from then on.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

class QuickRepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The alias "Rep" maps to C:\Data with the Paradox driver, so the table with database name
        // "Rep" and table "People.db" is created under the test environment's drive C.
        QDir().mkpath(env.drive('C') + "/Data");
        db::engine::reload();
        db::engine::addStandardAlias("Rep", "C:\\Data\\", "Paradox");
        table.setDatabaseName("Rep");
        table.setTableName("People.db");
        // id is a required 10-character string key and name an optional 40-character string.
        table.fieldDefs() = {{"id", FieldType::String, 10, true}, {"name", FieldType::String, 40, false}};
        table.indexDefs() = {{"", {"id"}, true, true, false}};
        table.createTable();
        table.open();
        for (const char* name : {"Ann", "Bob", "Cid"}) {
            table.append();
            // Each id comes from the record count, so the three records get distinct ids and are
            // stored in the order Ann, Bob, Cid.
            table.setValue("id", QString::number(table.recordCount() + 1));
            table.setValue("name", QString::fromLatin1(name));
            table.post();
        }
        // The rows are committed before any report walks the table.
        db::commitAll();

        // The data-bound text reads the current record's name field each time the detail band
        // prints.
        name.Name = "QRDBText1";
        name.DataSet = &table;
        name.DataField = "name";
        name.Height = 20;
        detail.Height = 30;
        detail.Controls << &name;
        heading.Caption = "Members";
        heading.Height = 20;
        title.Height = 50;
        title.Controls << &heading;
        // Half-inch margins put the first band at 48 report pixels from the page top and 48 from
        // its left.
        report.Page.TopMargin = report.Page.BottomMargin = 0.5;
        report.Page.LeftMargin = report.Page.RightMargin = 0.5;
        // The hook records every report that finishes preparing; TearDown clears it because the
        // lambda captures this, which dies with the fixture.
        reportPrepared = [this](const QuickRep& r, const PreparedReport&) { prepared << r.Name; };
    }
    void TearDown() override { reportPrepared = nullptr; }

    // The texts of each page, top to bottom.
    static QList<QStringList> texts(const PreparedReport& r)
    {
        // Only text items count, so band rectangles and pictures never change the expected lists.
        QList<QStringList> out;
        for (const Page& p : r.pages) {
            QStringList page;
            for (const Item& i : p.items)
                if (i.kind == Item::Text)
                    page << i.text;
            out << page;
        }
        return out;
    }

    plat::test::TestEnv env;
    db::Table table;
    QRDBText name;
    QRBand detail;
    QRLabel heading;
    QRBand title;
    QuickRep report;
    QStringList prepared;
};

} // namespace

TEST_F(QuickRepTest, TitleOnceThenOneDetailBandPerRecordAndTheCursorRestsOnTheLast)
{
    report.Name = "QuickRep1";
    report.DataSet = &table;
    report.TitleBand = &title;
    report.Detail = &detail;
    QStringList calls;
    report.BeforePrint = [&] { calls << "report"; };
    title.BeforePrint = [&] { calls << "title"; };
    detail.BeforePrint = [&] { calls << "detail " + table.asString("name"); };
    // The cursor starts on the last record, yet the run still begins at Ann.
    table.last();

    const PreparedReport r = report.Prepare();
    EXPECT_EQ(calls, QStringList({"report", "title", "detail Ann", "detail Bob", "detail Cid"}));
    EXPECT_EQ(texts(r), QList<QStringList>({{"Members", "Ann", "Bob", "Cid"}}));
    EXPECT_EQ(table.asString("name"), "Cid");
    EXPECT_EQ(prepared, QStringList({"QuickRep1"}));
    // Bands follow each other down the printable area: 0.5 inch is 48 report pixels.
    QList<double> tops;
    for (const Item& i : r.pages[0].items)
        if (i.kind == Item::Text)
            tops << i.rect.top();
    // The heading sits at the top margin (48); the 50-pixel title band puts Ann at 98, and each
    // 30-pixel detail band adds 30: 128, 158.
    EXPECT_EQ(tops, QList<double>({48, 98, 128, 158}));
}

TEST_F(QuickRepTest, WithoutRecordsOnlyTheTitlePrintsOnOnePage)
{
    report.TitleBand = &title;
    report.Detail = &detail;
    EXPECT_EQ(texts(report.Prepare()), QList<QStringList>({{"Members"}}));   // no data set
    report.DataSet = &table;
    table.close();
    EXPECT_EQ(texts(report.Prepare()), QList<QStringList>({{"Members"}}));   // a closed one
    report.TitleBand = nullptr;
    // With no title and no records, Prepare still returns a single page.
    EXPECT_EQ(report.Prepare().pages.size(), 1);                              // nothing at all
}

TEST_F(QuickRepTest, PrintDialogSetsTheTagAndPrintWritesThePdf)
{
    report.DataSet = &table;
    report.Detail = &detail;
    report.Title = "Member List";
    const QString pdf = env.root() + "/out.pdf";
    const QString preview = env.root() + "/preview.pdf";
    // The scripted answers are consumed in order: cancel the first print dialog, accept the second
    // with a PDF path, then save the preview.
    ScriptedDialogs dialogs({"print cancel", "print " + pdf, "preview " + preview});

    report.PrintSettings.landscape = true;
    // Cancelling returns false and leaves Tag at 1; accepting returns true, sets Tag to 0 and
    // stores the chosen path.
    EXPECT_FALSE(report.PrinterSetup());
    EXPECT_EQ(report.Tag, 1);
    EXPECT_TRUE(report.PrintSettings.pdfPath.isEmpty());
    EXPECT_TRUE(report.PrinterSetup());
    EXPECT_EQ(report.Tag, 0);
    EXPECT_EQ(report.PrintSettings.pdfPath, pdf);
    EXPECT_TRUE(report.PrintSettings.landscape);   // the dialog opened with the report's settings
    // Landscape Letter is 11 inches at 96 pixels per inch: 1056.
    EXPECT_EQ(report.PageWidth(), 1056);

    report.Print();
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_TRUE(report.Preview());
    EXPECT_GT(QFileInfo(preview).size(), 0);
    EXPECT_EQ(dialogs.pending(), 0);
    // Print and Preview each prepare the report once, so the hook ran twice and every scripted
    // answer was used.
    EXPECT_EQ(prepared.size(), 2);
}
