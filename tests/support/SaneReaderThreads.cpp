// Linked into the test programs that scan from SANE's "test" backend (and exported from them, so that the
// backend's library finds it before the C library's).
//
// The backend reads a page on a thread of its own that writes the picture into a pipe, and ends that thread
// with pthread_cancel after switching it to asynchronous cancellation. A thread cancelled asynchronously can be
// stopped anywhere, also inside malloc or free while it holds a lock of the allocator: the lock is then never
// released and the next allocation of that size, in any thread, waits for ever. The window is small (the thread
// allocates its buffer as it starts and frees it as it ends), but a scan that fails at its first read cancels the
// thread at about that moment, and under the address checker the test program hung once in a few dozen runs.
//
// Here the backend's threads keep deferred cancellation: they are stopped at their next write to the pipe (or
// the read delay's sleep), where they hold no lock. Nothing else changes: every other caller gets the type it
// asks for. The buffer such a stopped thread had allocated stays behind, as it did before; the suppression below
// keeps the leak check to what the program itself allocates.

#include <dlfcn.h>
#include <pthread.h>

#include <cstring>
#include <initializer_list>

namespace {

bool CalledFromSaneBackend(const void* address) {
    Dl_info caller{};
    return dladdr(address, &caller) != 0 && caller.dli_fname != nullptr &&
           std::strstr(caller.dli_fname, "/sane/libsane-") != nullptr;
}

}  // namespace

extern "C" int pthread_setcanceltype(int type, int* oldType) {
    using Function = int (*)(int, int*);
    static const auto next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    if (type == PTHREAD_CANCEL_ASYNCHRONOUS && CalledFromSaneBackend(__builtin_return_address(0)))
        type = PTHREAD_CANCEL_DEFERRED;
    return next(type, oldType);
}

// The read buffer of a reader thread stopped by a cancelled or failed scan is the backend's leak, not ours; and
// fontconfig keeps its configuration caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libsane-test.so\nleak:libfontconfig.so\n";
}

namespace {

// SANE unloads the backend when its session ends, and the leak check at exit could no longer tell whose those
// buffers were: the backend stays loaded for the life of the test program.
const bool g_backendKept = [] {
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", "/usr/lib/sane/libsane-test.so.1"})
        if (dlopen(path, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE) != nullptr)
            return true;
    return false;
}();

}  // namespace
