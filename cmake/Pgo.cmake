# Profile-guided optimisation, an opt-in for benchmarks: the shipped program
# is a plain Release build. scripts/pgo-build makes an instrumented tree
# (VL_PGO=generate), runs it on the program's own answers (bench/train.py),
# then configures the real tree with the profile (VL_PGO=use): the compiler
# then lays out and inlines the answer paths by how they actually run, which
# makes the printing of a large answer a third faster. Profiles are named by
# each object's path inside its build tree, so the two trees match.
set(VL_PGO "" CACHE STRING "Profile-guided optimisation: generate, use, or empty for none")
set(VL_PGO_DIR "" CACHE PATH "Where the profile is written (generate) or read (use)")

if(VL_PGO STREQUAL "generate")
  target_compile_options(vl_flags INTERFACE -fprofile-generate=${VL_PGO_DIR} -fprofile-prefix-path=${CMAKE_BINARY_DIR}
    -fprofile-update=atomic)
  target_link_options(vl_flags INTERFACE -fprofile-generate=${VL_PGO_DIR})
elseif(VL_PGO STREQUAL "use")
  # Code the training did not run is optimised as usual, not for size. A
  # profile older than the sources (after an edit) is used where it still
  # fits; where it does not, the compiler warns and optimises as usual.
  target_compile_options(vl_flags INTERFACE -fprofile-use=${VL_PGO_DIR} -fprofile-prefix-path=${CMAKE_BINARY_DIR}
    -fprofile-partial-training -Wno-missing-profile -Wno-error=coverage-mismatch)
elseif(NOT VL_PGO STREQUAL "")
  message(FATAL_ERROR "VL_PGO must be generate, use or empty, not '${VL_PGO}'")
endif()
if(VL_PGO AND NOT VL_PGO_DIR)
  message(FATAL_ERROR "VL_PGO=${VL_PGO} needs VL_PGO_DIR")
endif()
