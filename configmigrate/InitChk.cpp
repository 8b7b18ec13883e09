/*
 * Supplies configmigrate's station profile to the shared station-settings code and drives the run
 * in a fixed order. Settings are read; when SetUp is set, Form1 runs modally and the settings are
 * written; then Qel.ini's Version is set to 801 and the report dictionary is checked. Version is
 * written whether or not SetUp was set. The tests expect a failed write to end the run before the
 * later steps.
 */
#include "InitChk.h"

#include <installcommon/Form1.h>

#include <plat/core/ini.h>
#include <plat/gui/app.h>

namespace InitChk {

StationProfile ConfigMigrateProfile()
{
    StationProfile p;
    p.installKey = QStringLiteral("InstallDir");
    p.serverKey = QStringLiteral("ServerDir");
    p.baseKey = QStringLiteral("ServerBase");
    p.writeViewKeysWhenSetUp = true;
    p.stationKeys = StationKeys();
    p.dialogPos = QPoint(130, 101);
    p.dictionaryMessages = {QStringLiteral("Report Writer exists on this machine."),
                            QStringLiteral("Please follow the Report Writer conversion instructions.")};
    p.dictionaryTarget = QStringLiteral("Lumt601.dic");
    return p;
}

void WriteFixedVersion(const StationState& s)
{
    plat::IniFile(s.ProgramFolder + QStringLiteral("\\Qel.ini"))
        .writeString(QStringLiteral("General"), QStringLiteral("Version"), QStringLiteral("801"));
}

void RunConfigMigrate(StationState& s)
{
    ReadStationSettings(s);
    if (s.SetUp) {
        {
            TForm1 Form1(s);
            plat::execModal(&Form1);
        }
        WriteStationSettings(s);
    }
    WriteFixedVersion(s);
    ReportDictionaryCheck(s);
    plat::setWaitCursor(false);
}

} // namespace InitChk
