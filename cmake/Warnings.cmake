# Applied to every target of ours, never to third-party code.
function(quenlot_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()
