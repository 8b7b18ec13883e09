// portraitdesk: one member's picture. Launch arguments: the member's label, the full path of the
// member's picture file, and the program folder (ending with a backslash).
#include "Main_Pict.h"

#include <plat/gui/app.h>

int main(int argc, char** argv)
{
    plat::App app(argc, argv, QStringLiteral("portraitdesk"));
    CreateForms();
    const int rc = app.run(frmLumtPict, [] { frmLumtPict->b_startClick(); });
    DestroyForms();
    return rc;
}
