// New from a 10,000-household export, against the sqlite3 shell importing the same rows into an
// equivalent table in one transaction. The goal is within 2x of the shell.
//
//   bench_import [households] [runs]
//
// photoroster's New runs in process, through New_DatabaseClick under the handler guard (which
// commits the batched posts), on a scratch drive map, with the main window shown: the case of
// New from the New dialog, where the grid follows every posted row.
#include "bench_util.h"
#include "photoroster_bench.h"

#include "WorkForm.h"
#include <plat/gui/app.h>
#include <plat/core/config.h>
#include <plat/gui/dialogs.h>
#include <plat/db/table.h>
#include <plat/core/winpath.h>

#include <QApplication>

int main(int argc, char** argv)
{
    const int households = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("LUMETRA_SCRIPT"); // the in-process dialog queue below answers any message
    qunsetenv("LUMETRA_TRANSCRIPT");

    bench::Scratch scratch;
    const std::vector<bench::Household> rows = bench::makeHouseholds(households);
    const QByteArray exportFile = bench::exportBytes(rows);

    plat::App app(argc, argv, QStringLiteral("photoroster.exe"));
    plat::reloadConfig();
    // Any message box would stop the figures from meaning anything: answer it, then report it.
    plat::ScriptedDialogs dialogs;
    auto failOnDialogs = [&dialogs](const char* when) { bench::failOnDialogs(dialogs, when); };

    // Start-up on a data folder whose export is empty.
    const QString data = scratch.driveC() + "/Bench/DATA";
    bench::startOnEmptyExport(data);
    failOnDialogs("start-up");

    bench::writeFile(data + "/Picture/picdir.txt", exportFile);
    // The shell and New take turns, so that both meet the same load on the machine.
    std::vector<double> shell, news;
    for (int i = 0; i < runs; ++i) {
        shell.push_back(bench::sqliteShellImport(rows, scratch.root()));
        DirFileName = QStringLiteral("Bench%1.db").arg(i);
        const auto t0 = bench::Clock::now();
        plat::guarded([] { WorkGrid->New_DatabaseClick(); });
        QApplication::processEvents(); // the grid's repaint belongs to the user's wait
        news.push_back(bench::msSince(t0));
        failOnDialogs("New");
        const int n = bench::countRows(QStringLiteral("WexoPics"), DirFileName);
        if (n != households) {
            std::fprintf(stderr, "New imported %d of %d households\n", n, households);
            return 1;
        }
    }
    DestroyForms();

    const double s = bench::median(shell), p = bench::median(news);
    std::printf("households:              %d (median of %d runs)\n", households, runs);
    std::printf("sqlite3 shell import:    %8.1f ms\n", s);
    std::printf("photoroster New:         %8.1f ms\n", p);
    std::printf("ratio New / shell:       %8.2f  (goal: 2.00 or less)\n", p / s);
    return 0;
}
