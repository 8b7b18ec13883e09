// tallychart: the statistics chart viewer. Launch arguments: the chart kind (1 to 4: bar 2D,
// bar 3D, pie 2D, pie 3D) and the folder of graph.txt (ending with a backslash).
#include "frmTallychart.h"

#include <plat/gui/app.h>

int main(int argc, char** argv)
{
    plat::App app(argc, argv, QStringLiteral("tallychart"));
    CreateForms();
    const int rc = app.run(Form1, [] { Form1->b_startupClick(); });
    DestroyForms();
    return rc;
}
