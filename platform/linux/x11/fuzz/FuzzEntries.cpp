// Desktop entries, which any program of the user can put in the folders Quenlot reads: any bytes
// up to the most that is read are taken as GIO takes them, without crashing and in bounded time;
// what reads names its program by a file name alone.
#include "DesktopEntryFile.h"

#include "platform/BoundedFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::x11;
    if (size > platform::largestDesktopEntry) return 0;  // never read
    const auto facts = readEntry(std::string_view(reinterpret_cast<const char*>(data), size));
    if (facts && facts->program && (facts->program->empty() || facts->program->find('/') != std::string::npos)) {
        std::abort();
    }
    return 0;
}
