#pragma once

// Checks that file modes must bind: root passes every mode, so such a check runs in a child
// process that becomes nobody when the test runs as root, on folders given to nobody first.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <system_error>

namespace platform::testing {

// Runs `check` in a child process that file modes bind; its exit status: 0 when `check` said
// true, 1 when false or when it threw (what it threw printed), 2 when it could not become nobody.
inline int runUnprivileged(const std::function<bool()>& check) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        // Nothing may leave the child but its status: an exception would run the rest of the
        // suite in it.
        try {
            ::_exit(check() ? 0 : 1);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "it threw: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "it threw\n");
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives `folder` and everything in it to the user runUnprivileged() runs as (nobody when the
// test is root); false when that fails.
inline bool handToUnprivileged(const std::filesystem::path& folder) {
    if (::geteuid() != 0) return true;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (::lchown(it->path().c_str(), 65534, 65534) != 0) return false;
    }
    return !error && ::chown(folder.c_str(), 65534, 65534) == 0;
}

} // namespace platform::testing
