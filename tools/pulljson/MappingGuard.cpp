#include "MappingGuard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>

namespace tool {

namespace {

volatile std::sig_atomic_t changed = 0;
// The guarded bytes, as addresses, and the page size; set before the
// handler is installed and read only by it.
std::uintptr_t guardedBegin = 0;
std::uintptr_t guardedEnd = 0;
std::uintptr_t pageSize = 0;
struct sigaction previousAction;
// The file behind the guarded mapping; null while no guard is armed.
const char* guardedPath = nullptr;
struct stat guardedFile;

void onBusError(int signal, siginfo_t* info, void*) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (address >= guardedBegin && address < guardedEnd) {
        // Anonymous pages over the vanished ones: the faulting read, run
        // again on return, sees a NUL. mmap is a plain system call here, with
        // no lock that the interrupted reader could hold.
        const std::uintptr_t first = address & ~(pageSize - 1);
        void* zeros = ::mmap(
            reinterpret_cast<void*>(first),
            guardedEnd - first,
            PROT_READ,
            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
            -1,
            0);
        if (zeros != MAP_FAILED) {
            changed = 1;
            return;
        }
    }
    // Not ours, or not repairable: the default action, on the same fault
    // again once this handler returns.
    std::signal(signal, SIG_DFL);
}

}  // namespace

MappingGuard::MappingGuard(
    const char* path, const struct stat& before, const void* begin, unsigned long long size) {
    guardedPath = path;
    guardedFile = before;
    guardedFile.st_size = static_cast<off_t>(size);
    pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    guardedBegin = reinterpret_cast<std::uintptr_t>(begin);
    guardedEnd = guardedBegin + static_cast<std::uintptr_t>(size);
    struct sigaction action = {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previousAction);
}

MappingGuard::~MappingGuard() {
    sigaction(SIGBUS, &previousAction, nullptr);
    guardedBegin = 0;
    guardedEnd = 0;
    guardedPath = nullptr;
}

bool inputChanged() { return changed != 0; }

bool mappedFileChanged() {
    if (changed != 0) return true;
    if (guardedPath == nullptr) return false;
    struct stat now;
    if (stat(guardedPath, &now) != 0 || now.st_dev != guardedFile.st_dev ||
        now.st_ino != guardedFile.st_ino || now.st_size != guardedFile.st_size) {
        changed = 1;
    }
    return changed != 0;
}

}  // namespace tool
