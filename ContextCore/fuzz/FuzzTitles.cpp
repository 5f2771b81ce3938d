// Window titles, which any application sets to anything: the decoration rules that make a
// display title, and the editors' title forms that name a project.
#include "ContextCore/ProjectResolver.h"
#include "ContextCore/TitleNormalizer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenlot;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    (void)TitleNormalizer::normalize(input);
    ContextInfo context;
    context.windowTitle = std::string(input);
    for (const char* editor : {"code", "jetbrains-idea"}) {
        context.bundleID = editor;
        (void)ProjectResolver::resolve(context, {}, {});
    }
    return 0;
}
