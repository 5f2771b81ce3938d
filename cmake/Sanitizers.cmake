if(QUENLOT_SANITIZE)
  # Line tables are all a sanitizer's report needs; full debug information makes every compile and
  # link of the test build a fifth slower.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g1)
  add_link_options(-fsanitize=address,undefined)
  # clang's function-type check (GCC has none) cannot place its data before a coroutine's split
  # parts ("Cannot represent a difference across sections").
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fno-sanitize=function)
  endif()
endif()

if(QUENLOT_FUZZ)
  # Every library the fuzz targets call gives coverage feedback and runs under the
  # sanitizers, so the fuzzer sees inside the parsers and a memory error there stops it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
