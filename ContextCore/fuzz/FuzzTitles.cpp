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

    // The quick path for undecorated titles and the memory of recent titles must both give
    // what the rules as regular expressions give.
    const std::string expected = TitleNormalizer::detail::normalizeWithRegexes(input);
    if (TitleNormalizer::detail::normalizeUncached(input) != expected) __builtin_trap();
    if (TitleNormalizer::normalize(input) != expected || TitleNormalizer::normalize(input) != expected) __builtin_trap();
    ContextInfo context;
    context.windowTitle = std::string(input);
    for (const char* editor : {"code", "jetbrains-idea"}) {
        context.bundleID = editor;
        (void)ProjectResolver::resolve(context, {}, {});
    }
    return 0;
}
