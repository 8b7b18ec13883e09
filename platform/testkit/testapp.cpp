/*
 * Creates the test program's only App on the first call, from static argc and argv that outlive
 * it, and returns that App on every later call.
 */
#include <plat/testkit/testapp.h>

#include <plat/gui/app.h>

namespace plat::test {

App& ensureApp(const QString& title)
{
    static App* app = nullptr;
    if (!app) {
        static int argc = 1;
        static char arg0[] = "lumetra_test";
        static char* argv[] = {arg0, nullptr};
        app = new App(argc, argv, title);
    }
    return *app;
}

} // namespace plat::test
