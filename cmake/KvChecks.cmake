# The compiler's checks for every target of the tree: the modules, the programs, the tests
# and the benchmarks all build with the same warnings, so a warning in a test is seen as
# one in a module is.
#   KV_WERROR   warnings are errors (the CI build turns it on).
#   KV_SANITIZE address and undefined-behaviour sanitizers; best in a build folder of its
#               own, as every object is built again.
option(KV_WERROR "Treat compiler warnings as errors" OFF)
option(KV_SANITIZE "Build with the address and undefined-behaviour sanitizers" OFF)

add_compile_options(-Wall -Wextra)
if(KV_WERROR)
  add_compile_options(-Werror)
endif()

if(KV_SANITIZE)
  # Undefined behaviour stops the program, so a test that meets it fails instead of
  # printing a line nobody reads.
  set(kv_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  add_compile_options(${kv_sanitize_flags} -fno-omit-frame-pointer)
  add_link_options(${kv_sanitize_flags})
endif()
