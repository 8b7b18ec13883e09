/*
 * Keeps the page-setup table PageDM, reached through the PageDim alias that must name this run's
 * data folder, and opens the directory table it names. OpenPageSetup drives start-up: it opens or
 * creates the table, makes sure it holds the record with idPage 1, and takes the directory table's
 * name from it. LoadSetupValues then copies the record into the spin boxes and ShowSetupPreview
 * draws the preview from them; SaveSetupValues writes the spin boxes back and reloads. The flag
 * setupRecordWriteFailed carries a failed default record from CreateSetupTable to OpenPageSetup.
 */
#include "frmat.h"

#include "DBCanvas.h"
#include "OpenDB.h"
#include "Qrepdir.h"
#include "WorkForm.h"
#include "chMain.h"

#include <plat/gui/app.h>
#include <plat/core/delphi.h>
#include <plat/gui/dialogs.h>
#include <plat/gui/grid.h>
#include <plat/db/table.h>
#include <plat/core/winpath.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>

using plat::db::DbError;
using plat::db::Table;

namespace {

const QString kSetupAlias = QStringLiteral("PageDim");
const QString kSetupTable = QStringLiteral("PageDM.DB");

// After the stored table name turned out unusable: the user may pick another table in the Open
// dialog; Cancel ends start-up.
void OfferOtherTable()
{
    WorkGrid->EnsurePictureAlias();
    DBSelect->FileListBox1->SetDirectory(PictureDir);
    DBSelect->FileListBox1->SetMask(QStringLiteral("*.db"));
    plat::setWaitCursor(false);
    const bool picked = plat::execModal(DBSelect) == QDialog::Accepted;
    plat::setWaitCursor(true);
    if (!picked)
        throw plat::Abort();
}

// True when the alias exists and names this run's data folder.
bool SetupAliasCurrent()
{
    namespace engine = plat::db::engine;
    // Case and a trailing backslash are ignored: an alias on c:\data counts as current for
    // C:\Data\.
    return engine::aliasExists(kSetupAlias) &&
           plat::SameText(plat::excludeTrailingBackslash(engine::aliasPath(kSetupAlias)),
                          plat::excludeTrailingBackslash(DataDir));
}

// Points the alias at this run's data folder; false after "Error Creating Alias".
bool AddSetupAlias()
{
    plat::createDir(DataDir);
    // Any std::exception from adding or saving the alias gives the one message and false.
    try {
        plat::db::engine::addStandardAlias(kSetupAlias, DataDir, QStringLiteral("PARADOX"));
        plat::db::engine::saveConfig();
    } catch (const std::exception&) {
        plat::messageBox(QStringLiteral("Error Creating Alias"), plat::App::title(), plat::OKBtn,
                         plat::Icon::Error);
        return false;
    }
    return true;
}

void DefineSetupTable(Table* t)
{
    using plat::db::FieldDef;
    using plat::db::FieldType;
    // The Default field is 50 wide, the limit CheckNewTableName holds typed names to.
    auto& f = t->fieldDefs();
    f.clear();
    f << FieldDef{"idPage", FieldType::Integer, 0, true} << FieldDef{"Default", FieldType::String, 50, true}
      << FieldDef{"Columns", FieldType::Integer} << FieldDef{"Row", FieldType::Integer}
      << FieldDef{"NbrLines", FieldType::Integer} << FieldDef{"LHeight", FieldType::Integer}
      << FieldDef{"PHeight", FieldType::Integer} << FieldDef{"PWidth", FieldType::Integer}
      << FieldDef{"PTop", FieldType::Integer} << FieldDef{"PLeft", FieldType::Integer}
      << FieldDef{"PicStretch", FieldType::Boolean};
    t->indexDefs().clear();
    t->indexDefs() << plat::db::IndexDef{QString(), {"idPage"}, true, true, false};
}

// Writes the default record; false (after "Unable to save setup File") when the engine refuses.
bool AppendDefaultSetupRecord(Table* t)
{
    t->append();
    t->setValue("idPage", 1);
    t->setValue("Default", QString::fromLatin1(SetupDefaults::Default));
    t->setValue("Columns", SetupDefaults::Columns);
    t->setValue("Row", SetupDefaults::Row);
    t->setValue("NbrLines", SetupDefaults::NbrLines);
    t->setValue("LHeight", SetupDefaults::LHeight);
    t->setValue("PHeight", SetupDefaults::PHeight);
    t->setValue("PWidth", SetupDefaults::PWidth);
    t->setValue("PTop", SetupDefaults::PTop);
    t->setValue("PLeft", SetupDefaults::PLeft);
    t->setValue("PicStretch", SetupDefaults::PicStretch);
    try {
        // On failure cancel drops the half-filled record, so the table stays empty and
        // LoadSetupValues falls back to the defaults.
        t->post();
    } catch (const DbError&) {
        plat::showMessage(QStringLiteral("Unable to save setup File"));
        t->cancel();
        return false;
    }
    return true;
}

// Set when CreateSetupTable could not post the default record and reset by each OpenPageSetup, so
// that run does not try the same append again.
bool setupRecordWriteFailed = false;

} // namespace

// ---------------------------------------------------------------------------------------------

void OpenDirectoryTable()
{
    QString path = PictureDir + DirFileName;
    QString name = plat::extractFileName(path);
    QString ext = plat::extractFileExt(name);
    // A name without extension gets .db, so Picture becomes Picture.db; the check ignores case, so
    // .DB passes and .txt is refused.
    if (ext.isEmpty()) {
        ext = QStringLiteral(".db");
        path += ext;
        name += ext;
    }
    if (plat::UpperCase(ext) != QStringLiteral(".DB")) {
        plat::showMessage(NotDbFileMessage());
        OfferOtherTable();
        return;
    }
    // An existing read-only file is refused; a missing one is made by New_DatabaseClick before it
    // is opened below.
    if (plat::fileExists(path)) {
        const bool readOnly = plat::isReadOnly(path);
        WorkGrid->EnsurePictureAlias();
        if (readOnly) {
            plat::showMessage(ReadOnlyMessage(name));
            OfferOtherTable();
            return;
        }
    } else {
        WorkGrid->New_DatabaseClick();
    }
    Table* t = DBForm->LumTable;
    // The table is closed before its database and table names change, and the index byName is set
    // only once it is open.
    t->close();
    plat::setWaitCursor(true);
    t->setDatabaseName(QStringLiteral("WexoPics"));
    t->setTableName(DirFileName);
    plat::setWaitCursor(false);
    DBForm->DataSource1->setDataSet(t);
    WorkGrid->DBGrid1->setDataSource(DBForm->DataSource1);
    t->open();
    t->setIndexName(QStringLiteral("byName"));
}

void ReopenDirectoryTable(const QString& name)
{
    if (name.isEmpty())
        return;
    // When reopening fails, LumTable may stay closed and no message is added.
    try {
        Table* t = DBForm->LumTable;
        t->close();
        t->setDatabaseName(QStringLiteral("WexoPics"));
        t->setTableName(name);
        t->open();
        t->setIndexName(QStringLiteral("byName"));
        DBForm->DataSource1->setDataSet(t);
        WorkGrid->DBGrid1->setDataSource(DBForm->DataSource1);
    } catch (const std::exception&) {
    }
}

void OpenPageSetup()
{
    setupRecordWriteFailed = false;
    // An existing table needs only a current alias; a new one also gets its default record in
    // CreateSetupTable.
    if (plat::fileExists(DataDir + kSetupTable)) {
        EnsureSetupAlias();
        OpenSetupTable();
    } else {
        CreateSetupTable();
    }
    Table* s = DBForm->WexoSetup;
    s->findNearest({1});
    // A table without its record (or a blank name) would fail every start: fall back to the
    // values of a new table.
    if (s->active() && s->isEmpty() && !setupRecordWriteFailed)
        AppendDefaultSetupRecord(s);
    if (s->active() && (s->isEmpty() || s->isNull(QStringLiteral("Default"))))
        DirFileName = QString::fromLatin1(SetupDefaults::Default);
    else
        DirFileName = s->textValue(QStringLiteral("Default"));
    // DirFileName must be set before the caption, and the spin boxes loaded before the preview,
    // which reads them.
    SetWorkCaption();
    LoadSetupValues();
    ShowSetupPreview();
}

void EnsureSetupAlias()
{
    DBForm->WexoSetup->close();
    if (SetupAliasCurrent())
        return;
    // A failed alias is only reported here; OpenSetupTable still tries to open through it.
    AddSetupAlias();
}

void OpenSetupTable()
{
    Table* s = DBForm->WexoSetup;
    s->close();
    s->setDatabaseName(kSetupAlias);
    s->setTableName(kSetupTable);
    plat::setWaitCursor(false);
    DBForm->SourceSetup->setDataSet(s);
    s->open();
}

void CreateSetupTable()
{
    DBForm->WexoSetup->close();
    // Without a usable alias the setup table is not made and stays closed.
    if (!SetupAliasCurrent() && !AddSetupAlias())
        return;
    plat::setWaitCursor(true);
    Table* s = DBForm->NewWexoSetup();
    s->setDatabaseName(kSetupAlias);
    s->setTableName(kSetupTable);
    try {
        // The table is created only when the engine does not already have it; on any error the
        // wait cursor is restored before the error passes on.
        if (!s->exists()) {
            DefineSetupTable(s);
            s->createTable();
        }
    } catch (...) {
        plat::setWaitCursor(false);
        throw;
    }
    plat::setWaitCursor(false);
    DBForm->SourceSetup->setDataSet(s);
    s->open();
    if (!AppendDefaultSetupRecord(s))
        setupRecordWriteFailed = true;
}

void LoadSetupValues()
{
    TLumForm1* f = LumForm1;
    Table* s = DBForm->WexoSetup;
    if (s->active() && s->isEmpty()) {
        // Only when the default record could not be written: the values of a new table.
        f->Spin_Columns->setValue(SetupDefaults::Columns);
        f->Spin_Row_Height->setValue(SetupDefaults::Row);
        f->Spin_Nbr_Lines->setValue(SetupDefaults::NbrLines);
        f->Spin_Line_Height->setValue(SetupDefaults::LHeight);
        f->Spin_Pic_Height->setValue(SetupDefaults::PHeight);
        f->Spin_Pic_Width->setValue(SetupDefaults::PWidth);
        f->Spin_Top_Margin->setValue(SetupDefaults::PTop);
        f->Spin_Left_Margin->setValue(SetupDefaults::PLeft);
        f->StretchCheck->setChecked(SetupDefaults::PicStretch);
        return;
    }
    // Otherwise the values come from the current record, the one OpenPageSetup found.
    f->Spin_Columns->setValue(s->asInteger("Columns"));
    f->Spin_Row_Height->setValue(s->asInteger("Row"));
    f->Spin_Nbr_Lines->setValue(s->asInteger("NbrLines"));
    f->Spin_Line_Height->setValue(s->asInteger("LHeight"));
    f->Spin_Pic_Height->setValue(s->asInteger("PHeight"));
    f->Spin_Pic_Width->setValue(s->asInteger("PWidth"));
    f->Spin_Top_Margin->setValue(s->asInteger("PTop"));
    f->Spin_Left_Margin->setValue(s->asInteger("PLeft"));
    f->StretchCheck->setChecked(s->asBoolean("PicStretch"));
}

void SaveSetupValues()
{
    TLumForm1* f = LumForm1;
    Table* s = DBForm->WexoSetup;
    // In Browse state the record is appended when the table is empty and edited otherwise; a
    // record already being edited just takes the values.
    if (s->state() == plat::db::State::Browse) {
        if (s->isEmpty())
            s->append();
        else
            s->edit();
    }
    // idPage is written as 1, keeping the one record OpenPageSetup looks for.
    s->setValue("idPage", 1);
    s->setValue("Default", DirFileName);
    s->setValue("Columns", f->Spin_Columns->value());
    s->setValue("Row", f->Spin_Row_Height->value());
    s->setValue("NbrLines", f->Spin_Nbr_Lines->value());
    s->setValue("LHeight", f->Spin_Line_Height->value());
    s->setValue("PHeight", f->Spin_Pic_Height->value());
    s->setValue("PWidth", f->Spin_Pic_Width->value());
    s->setValue("PTop", f->Spin_Top_Margin->value());
    s->setValue("PLeft", f->Spin_Left_Margin->value());
    s->setValue("PicStretch", f->StretchCheck->isChecked());
    s->post();
    // Reloading shows the values as stored; post errors pass to the caller before this.
    LoadSetupValues();
    ShowSetupPreview();
}

void ShowSetupPreview()
{
    TLumForm1* f = LumForm1;
    // Nothing is drawn until both the main form and the column report exist.
    if (!f || !QuickReport1)
        return;
    const int n = f->Spin_Columns->value();
    // The column count is set first, since BandWidth is read from it.
    QuickReport1->SetPageColumns(n);
    const int W = QuickReport1->BandWidth();
    const int Row = f->Spin_Row_Height->value();
    const int NL = f->Spin_Nbr_Lines->value();
    const int LH = f->Spin_Line_Height->value();
    const int PH = f->Spin_Pic_Height->value();
    const int PW = f->Spin_Pic_Width->value();
    const int PT = f->Spin_Top_Margin->value();
    const int PL = f->Spin_Left_Margin->value();
    // Each preview control sits 30 lower than its report position.
    constexpr int top = 30;

    f->Shape1->setGeometry(0, top, W, Row);
    f->Image1->setGeometry(PL, PT + top, PW, PH);
    QLineEdit* lines[4] = {f->Edit1, f->Edit2, f->Edit3, f->Edit4};
    for (int k = 1; k <= 4; ++k) {
        QLineEdit* e = lines[k - 1];
        // With the defaults the picture is at (3, 31, 178, 202), Edit1 and Edit2 start at 233 and
        // 253, and Edit3 and Edit4 are hidden since NL = 2; each edit is one narrower than its
        // report line.
        e->setGeometry(PL, PT + top + PH + (k - 1) * LH, W - PL - 1, LH);
        e->setVisible(NL >= k);
    }
    f->Image1->SetStretch(f->StretchCheck->isChecked());
}
