#pragma once
// The application object of GUI tests (links the widget layer).
#include <plat/testkit/testenv.h>

namespace plat {
class App;
}

namespace plat::test {

// The one application object of a test program, created on first use with the program's title.
// Tests that need no application object never create one.
plat::App& ensureApp(const QString& title);

} // namespace plat::test
