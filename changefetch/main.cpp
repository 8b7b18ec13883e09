// changefetch: downloads the synod web server's changes for the host's import command.
#include <plat/gui/app.h>
#include "download.h"

int main(int argc, char** argv)
{
    plat::App app(argc, argv, QStringLiteral("changefetch"));
    Tphp_download php_download;
    return app.run(&php_download);
}
