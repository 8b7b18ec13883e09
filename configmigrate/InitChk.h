#pragma once
// configmigrate's own part of the station settings: its profile (lum.ini InstallDir, ServerDir
// and ServerBase; all thirteen station keys; the report dictionary set aside as Lumt601.dic), the
// fixed version mark and the whole run, which the program runs before its (empty) message loop.
#include <installcommon/InitChk.h>

namespace InitChk {

StationProfile ConfigMigrateProfile();
// Qel.ini [General] Version := "801".
void WriteFixedVersion(const StationState& s);
// The run: read the station settings; on a station that is not set up ask the network question
// and write them afresh; mark the version; set an old report dictionary aside.
void RunConfigMigrate(StationState& s);

} // namespace InitChk
