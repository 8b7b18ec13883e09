/*
 * Builds the data module: the directory table with its data source, and the page-setup table
 * PageDM.DB with its own. Every table is a child of the module, so the destructor can find and
 * close each one. That includes tables replaced through NewLumTable or NewWexoSetup, which stay as
 * closed children until the module goes. The global DBForm starts null.
 */
#include "DBCanvas.h"

#include "Qrepdir.h"

#include <plat/gui/grid.h>
#include <plat/db/table.h>

TDBForm* DBForm = nullptr;

TDBForm::TDBForm(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DBForm"));
    // Only the database name is set on the directory table here; BOpenClick sets the table name
    // when a file is opened.
    LumTable = new plat::db::Table(this);
    LumTable->setObjectName(QStringLiteral("LumTable"));
    LumTable->setDatabaseName(QStringLiteral("WexoPics"));
    DataSource1 = new plat::DataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setDataSet(LumTable);
    WexoSetup = new plat::db::Table(this);
    WexoSetup->setObjectName(QStringLiteral("WexoSetup"));
    WexoSetup->setDatabaseName(QStringLiteral("PageDim"));
    WexoSetup->setTableName(QStringLiteral("PageDM.DB"));
    SourceSetup = new plat::DataSource(this);
    SourceSetup->setObjectName(QStringLiteral("SourceSetup"));
    SourceSetup->setDataSet(WexoSetup);
    // The column report is bound to the directory table from the start.
    if (QuickReport1)
        QuickReport1->DataSet = LumTable;
}

TDBForm::~TDBForm()
{
    // Tables close (and commit) before the data sources that point at them go.
    for (auto* t : findChildren<plat::db::Table*>())
        t->close();
}

plat::db::Table* TDBForm::NewLumTable()
{
    // The replaced table is closed but not deleted, so pointers taken from LumTable earlier still
    // point at a live object.
    if (LumTable)
        LumTable->close();
    // The new table starts with no database or table name; the caller sets them before opening it.
    LumTable = new plat::db::Table(this);
    LumTable->setObjectName(QStringLiteral("LumTable"));
    return LumTable;
}

plat::db::Table* TDBForm::NewWexoSetup()
{
    if (WexoSetup)
        WexoSetup->close();
    WexoSetup = new plat::db::Table(this);
    WexoSetup->setObjectName(QStringLiteral("WexoSetup"));
    return WexoSetup;
}
