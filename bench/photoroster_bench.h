#pragma once
// What the in-process photoroster benchmarks share: the program started on a scratch data folder
// C:\Bench\DATA whose export is empty, a stop on any message box, and row counts.
#include "WorkForm.h"

#include <plat/db/table.h>
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace bench {

// Any message box would stop the figures from meaning anything: the dialogs answer it, then this
// reports it and ends the benchmark.
inline void failOnDialogs(const plat::ScriptedDialogs& dialogs, const char* when)
{
    if (dialogs.shown().isEmpty())
        return;
    std::fprintf(stderr, "%s showed a message:\n", when);
    for (const QString& t : dialogs.texts())
        std::fprintf(stderr, "  %s\n", qPrintable(t));
    std::exit(1);
}

// Start-up on C:\Bench\DATA (host folder `data`) with an empty export: it creates the page setup
// and an empty Picture.db, opens it, and leaves the program as the user finds it, shown.
inline void startOnEmptyExport(const QString& data)
{
    writeFile(data + "/SY0001.DAT", QByteArray());
    writeFile(data + "/Picture/picdir.txt", QByteArray());
    CreateForms();
    plat::guarded([] { WorkGrid->StartUp(QStringLiteral("C:\\Bench\\DATA\\"), QStringLiteral("picdir.txt")); });
    WorkGrid->resize(900, 600);
    WorkGrid->show();
    QApplication::processEvents();
}

inline int countRows(const QString& alias, const QString& table)
{
    plat::db::Table t;
    t.setDatabaseName(alias);
    t.setTableName(table);
    t.open();
    const int n = t.recordCount();
    t.close();
    return n;
}

} // namespace bench
