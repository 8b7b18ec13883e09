// photoroster: the pictorial directory. Launch arguments: the data folder (ending with a
// backslash) and the file name of the household export in its picture folder.
#include "WorkForm.h"

#include <plat/gui/app.h>

int main(int argc, char** argv)
{
    plat::App app(argc, argv, QStringLiteral("photoroster.exe"));
    CreateForms();
    const int rc = app.run(WorkGrid, [] { WorkGrid->Button1Click(); });
    DestroyForms();
    return rc;
}
