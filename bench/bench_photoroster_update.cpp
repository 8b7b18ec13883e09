// photoroster's Update against New for the same number of rows written: Update adds the
// households of picdir.txt that a directory table lacks (10,000 missing from a 20,000-row table,
// spread through the export), New writes the same 10,000 into a fresh table. The goal is Update
// within 2x of New.
//
//   bench_photoroster_update [missing] [present] [runs]
//
// Both run in process under the handler guard, with the main window shown and the grid
// following the table, as a user runs them from the menu; the grid's repaint is part of the wait.
#include "bench_util.h"
#include "photoroster_bench.h"

#include "WorkForm.h"
#include "frmat.h"
#include <plat/core/config.h>
#include <plat/db/table.h>
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>

#include <QApplication>

int main(int argc, char** argv)
{
    const int missing = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int present = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("LUMETRA_SCRIPT");
    qunsetenv("LUMETRA_TRANSCRIPT");

    bench::Scratch scratch;
    // The export in the host's order; the table lacks an even spread of it.
    const std::vector<bench::Household> all = bench::makeHouseholds(missing + present);
    std::vector<bench::Household> inTable, absent;
    for (size_t i = 0; i < all.size(); ++i)
        ((i * missing) % all.size() < size_t(missing) ? absent : inTable).push_back(all[i]);

    plat::App app(argc, argv, QStringLiteral("photoroster.exe"));
    plat::reloadConfig();
    plat::ScriptedDialogs dialogs;
    auto failOnDialogs = [&dialogs](const char* when) { bench::failOnDialogs(dialogs, when); };

    const QString data = scratch.driveC() + "/Bench/DATA";
    const QString pictures = data + "/Picture";
    bench::startOnEmptyExport(data);
    failOnDialogs("start-up");

    // The table Update starts from, made once and copied for each run.
    bench::writeFile(pictures + "/picdir.txt", bench::exportBytes(inTable));
    DirFileName = QStringLiteral("Base.db");
    plat::guarded([] { WorkGrid->New_DatabaseClick(); });
    failOnDialogs("making the table");
    const QByteArray newExport = bench::exportBytes(absent);
    const QByteArray updateExport = bench::exportBytes(all);

    std::vector<double> news, updates;
    for (int i = 0; i < runs; ++i) {
        bench::writeFile(pictures + "/picdir.txt", newExport);
        DirFileName = QStringLiteral("New%1.db").arg(i);
        auto t0 = bench::Clock::now();
        plat::guarded([] { WorkGrid->New_DatabaseClick(); });
        QApplication::processEvents();
        news.push_back(bench::msSince(t0));
        failOnDialogs("New");

        const QString name = QStringLiteral("Update%1.db").arg(i);
        QFile::copy(pictures + "/Base.db", pictures + "/" + name);
        DirFileName = name;
        ReopenDirectoryTable(name);
        QApplication::processEvents();
        bench::writeFile(pictures + "/picdir.txt", updateExport);
        t0 = bench::Clock::now();
        plat::guarded([] { WorkGrid->UpdateClick(); });
        QApplication::processEvents();
        updates.push_back(bench::msSince(t0));
        failOnDialogs("Update");

        const int n = bench::countRows(QStringLiteral("WexoPics"), DirFileName);
        if (bench::countRows(QStringLiteral("WexoPics"), QStringLiteral("New%1.db").arg(i)) != missing || n != missing + present) {
            std::fprintf(stderr, "Update left %d rows, expected %d\n", n, missing + present);
            return 1;
        }
    }
    DestroyForms();

    const double n = bench::median(news), u = bench::median(updates);
    std::printf("rows written:            %d (Update: into a %d-row table; median of %d runs)\n", missing, present, runs);
    std::printf("photoroster New:         %8.1f ms\n", n);
    std::printf("photoroster Update:      %8.1f ms\n", u);
    std::printf("ratio Update / New:      %8.2f  (goal: 2.00 or less)\n", u / n);
    return 0;
}
