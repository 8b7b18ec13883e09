// configmigrate: sets up a workstation's station settings (Qel.ini, lumt_sy.set), marks the
// installed version and sets an old report dictionary aside. No launch arguments, no main window:
// the whole run is start-up code; a failure that escapes it is reported and ends the program with
// a non-zero exit code.
#include "InitChk.h"

#include <plat/gui/app.h>

int main(int argc, char** argv)
{
    plat::App app(argc, argv, QStringLiteral("configmigrate"));
    InitChk::StationState state(InitChk::ConfigMigrateProfile());
    return app.run(nullptr, [&state] { InitChk::RunConfigMigrate(state); });
}
