#pragma once
// A disk that fills up after a few bytes, for the tests of what a writer does when it does: the
// process's file-size limit makes every write past it fail, as a full disk's would, without a
// real device or a file system made for the purpose. The signal that limit sends is ignored
// for the while, so the write itself reports the failure.

#include <csignal>
#include <sys/resource.h>

namespace test_support {

class SmallDisk {
public:
    explicit SmallDisk(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~SmallDisk() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

} // namespace test_support
