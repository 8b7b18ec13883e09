// seatprep: asks whether this is a network installation and records the folder that contains
// the data folder on the server as lum.ini [Lumetra] ServerDir. No launch arguments.
#include "NetworkYN.h"

#include <plat/gui/app.h>

int main(int argc, char** argv)
{
    plat::App app(argc, argv, QStringLiteral("seatprep"));
    TNetworkYN NetworkYN;
    return app.run(&NetworkYN);
}
