// dbvault: upgrades an installation and every data folder under its base folder (station
// settings, clean-up, a safety backup of each data folder, system tables from the demo folder,
// version, report dictionary, picture folder, shipped libraries). One optional launch argument,
// "Lumetra", leaves out the backups and the library renames. No main window: the whole run is
// start-up code; a failure that escapes it is reported and ends the program with a non-zero exit
// code.
#include "InitChk.h"

#include <plat/gui/app.h>

int main(int argc, char** argv)
{
    plat::App app(argc, argv, QStringLiteral("dbvault"));
    InitChk::UpgradeRun run(InitChk::IsLumetraMode(plat::App::paramStr(1)));
    return app.run(nullptr, [&run] { InitChk::RunDbVault(run); });
}
