/*
 * Builds the app and runs it around one TWexoWeb window; run's result becomes the process exit
 * code.
 */
#include <plat/gui/app.h>
#include "synodpas.h"

int main(int argc, char** argv)
{
    plat::App app(argc, argv, QStringLiteral("rostersync"));
    TWexoWeb WexoWeb;
    return app.run(&WexoWeb);
}
