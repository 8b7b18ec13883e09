// liveupgrade: the online updater that the host starts to fetch and install a newer version.
#include <plat/gui/app.h>
#include "ftp_pas.h"

int main(int argc, char** argv)
{
    plat::App app(argc, argv, QStringLiteral("liveupgrade"));
    TUpdate_Form Update_Form;
    return app.run(&Update_Form);
}
