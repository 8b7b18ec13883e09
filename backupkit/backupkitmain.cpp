/*
 * Builds the application object and a backupkit-mode backup window, then runs the app with that
 * window.
 */
#include "backupkitmain.h"

#include <installcommon/bkup.h>
#include <plat/gui/app.h>

int backupkitMain(int argc, char** argv)
{
    plat::App app(argc, argv, QStringLiteral("backupkit"));
    TBackupForm BackupForm(TBackupMode::backupkit());
    // BackupForm lives on this stack frame, so it stays alive until app.run returns.
    return app.run(&BackupForm);
}
