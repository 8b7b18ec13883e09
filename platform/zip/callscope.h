#pragma once
// One compress or extract call of the component: marks it running (a call made from one of its
// own events is refused as "in use") and empties filesToProcess when it returns, whatever way.
#include <plat/zip/component.h>

namespace plat::zip {

struct CallScope {
    explicit CallScope(ZipComponent& z) : zip(z)
    {
        zip.running_ = true;
        zip.lastPercent_ = -1;
        zip.lastPump_ = 0;
    }
    ~CallScope()
    {
        zip.filesToProcess.clear();
        zip.running_ = false;
    }
    ZipComponent& zip;
};

} // namespace plat::zip
