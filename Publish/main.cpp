// Publish: uploads a church's web pages to its web host and hands the page parameters to the
// host's script. Launch arguments: the page folder (ending with a backslash) and five page
// parameters.
#include "pub_pas.h"
#include "webnav.h"

#include <plat/gui/app.h>

int main(int argc, char** argv)
{
    plat::App app(argc, argv, QStringLiteral("Publish"));
    TPublish_Form Publish_Form;
    TWebPublishNav WebPublishNav;
    Publish_Form.WebPublishNav = &WebPublishNav;
    // The job runs with the window shown, before the message loop; then the window waits for
    // the user to close it.
    return app.run(&Publish_Form, [&] {
        Publish_Form.show();
        Publish_Form.Button1Click();
    });
}
