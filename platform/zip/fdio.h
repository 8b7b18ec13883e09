#pragma once
// Whole writes and reads on a file descriptor, carrying on after a signal interrupts them.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <unistd.h>

namespace plat::zip {

// Writes all `n` bytes; false when the file refuses them (a full medium, an error).
inline bool writeAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= size_t(put);
    }
    return true;
}

// Reads up to `n` bytes at `off`: fewer only at the end of the file; -1 on an error.
inline ssize_t preadAll(int fd, char* p, size_t n, uint64_t off)
{
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, p + got, n - got, off_t(off + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return r < 0 ? -1 : ssize_t(got);
        got += size_t(r);
    }
    return ssize_t(got);
}

} // namespace plat::zip
