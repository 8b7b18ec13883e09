// The fourteen renames of the shipped libraries: six named by the program, eight from the
// installation's list beside it.
#include "InitChk.h"

#include <plat/gui/dialogs.h>
#include <plat/testkit/testapp.h>

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QStringList transportNames(const QList<QPair<QString, QString>>& rows)
{
    QStringList out;
    for (const auto& [transport, working] : rows)
        out << transport + " -> " + working;
    return out;
}

TEST(ShippedLibraries, RowsInOrderFromTheListBesideTheProgram)
{
    plat::test::ensureApp(QStringLiteral("dbvault"));
    plat::test::TestEnv env;
    plat::ScriptedDialogs dialogs;
    InitChk::UpgradeRun run(false);
    run.station.ProgramFolder = QStringLiteral("C:\\Vavid");
    run.LibraryList = QFileInfo(qEnvironmentVariable("DBVAULT_EXE")).absolutePath() + "/ShippedLibraries.txt";
    const QStringList named{"qel.ft_ -> qel.fts",       "qel.tl_ -> qel.tlb",       "qelfield.tl_ -> qelfield.tlb",
                            "qelrfld.tl_ -> qelrfld.tlb", "qelvba.dl_ -> qelvba.dll", "qelvba.tl_ -> qelvba.tlb"};
    EXPECT_EQ(transportNames(InitChk::ShippedLibraries(run)),
              QStringList({"lumrt01.dl_ -> lumrt01.dll", "lumrt02.dl_ -> lumrt02.dll", "lumrt03.dl_ -> lumrt03.dll"}) +
                  named +
                  QStringList({"lumrt10.dl_ -> lumrt10.dll", "lumrt11.dl_ -> lumrt11.dll", "lumrt12.dl_ -> lumrt12.dll",
                               "lumrt13.dl_ -> lumrt13.dll", "lumrt14.dl_ -> lumrt14.dll"}));
    EXPECT_TRUE(dialogs.texts().isEmpty());

    // Without its list the installation still gets the named six, and the user hears why the
    // others stay.
    run.LibraryList = env.root() + "/missing.txt";
    EXPECT_EQ(transportNames(InitChk::ShippedLibraries(run)), named);
    EXPECT_EQ(dialogs.texts(), QStringList{"Could not read the list of shipped libraries " + run.LibraryList +
                                           "; only the report writer's files are renamed."});
}

} // namespace
