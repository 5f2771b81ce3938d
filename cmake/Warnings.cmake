# Applied to every target of ours, never to third-party code.
function(quenlot_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  # In a unity batch every file after the first counts as included, and GCC takes the tests'
  # fixtures in anonymous namespaces there for types of a header.
  if(QUENLOT_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
