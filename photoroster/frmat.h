#pragma once
// The page-setup table PageDM (one record: the current directory table's name and the page
// values) and the routines that open the directory table and lay out the setup preview.
#include <QString>

// Checks, creates when missing, and opens the current directory table (start-up).
void OpenDirectoryTable();

// Opens the directory table `name` in LumTable again after a switch to another table failed;
// quiet, since the failure of the switch is what the user is shown.
void ReopenDirectoryTable(const QString& name);

void OpenPageSetup();
void EnsureSetupAlias();
void OpenSetupTable();
void CreateSetupTable();
void LoadSetupValues();
void SaveSetupValues();
void ShowSetupPreview();

// The values a new PageDM record gets.
struct SetupDefaults {
    static constexpr int Columns = 4, Row = 245, NbrLines = 2, LHeight = 20, PHeight = 202,
                         PWidth = 178, PTop = 1, PLeft = 3;
    static constexpr bool PicStretch = true;
    static constexpr const char* Default = "Picture.db";
};
