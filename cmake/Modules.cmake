# vl_module(<name> <source dir under src/> [TOOL] [RECURSE] [DEPS <module>...] [LIBS <lib>...])
# Defines the static library vl_<name> from the .cpp files of that directory
# (not its subdirectories that are modules of their own; with RECURSE, of
# the whole tree below it), and, when tests/unit/<dir> holds tests (with
# RECURSE, anywhere below it), the test executable unit_<name>. A TOOL
# module serves build-time tools only and is not linked into the program.
set(VL_ALL_MODULES "")

# Precompiled headers: most of a translation unit's time goes to the standard
# library and {fmt}. vl_base makes the header
# once; every other module reuses it (compile flags are shared through
# vl_flags; defines a module adds do not touch these headers). The tests have their own, with GoogleTest.
option(VL_PCH "Precompile the standard library and {fmt} headers" ON)
set(VL_PCH_HEADERS <algorithm> <array> <chrono> <expected> <functional> <map> <memory> <mutex> <optional>
  <sstream> <string> <string_view> <unordered_map> <utility> <variant> <vector> <fmt/format.h>)

function(vl_module name dir)
  cmake_parse_arguments(M "TOOL;RECURSE" "" "DEPS;LIBS" ${ARGN})
  if(M_RECURSE)
    set(glob GLOB_RECURSE)
  else()
    set(glob GLOB)
  endif()
  file(${glob} sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
  if(sources)
    add_library(vl_${name} STATIC ${sources})
    set(kind PUBLIC)
    if(VL_PCH AND name STREQUAL "base")
      target_precompile_headers(vl_base PRIVATE ${VL_PCH_HEADERS})
    elseif(VL_PCH)
      target_precompile_headers(vl_${name} REUSE_FROM vl_base)
    endif()
  else()
    add_library(vl_${name} INTERFACE)
    set(kind INTERFACE)
  endif()
  target_link_libraries(vl_${name} ${kind} vl_flags)
  foreach(dep IN LISTS M_DEPS)
    target_link_libraries(vl_${name} ${kind} vl_${dep})
  endforeach()
  if(M_LIBS)
    target_link_libraries(vl_${name} ${kind} ${M_LIBS})
  endif()
  if(NOT M_TOOL)
    set(VL_ALL_MODULES ${VL_ALL_MODULES} vl_${name} PARENT_SCOPE)
  endif()
  set_property(GLOBAL APPEND PROPERTY VL_MODULE_TESTS "${name}|${dir}|${glob}")
endfunction()

# Platform layers: know nothing of the service.
# The parser's definitions reach every module through the precompiled header.
vl_module(base platform/base)
vl_module(text platform/text DEPS base)
vl_module(logging platform/logging DEPS base text json LIBS Threads::Threads)
vl_module(cmdline platform/cmdline DEPS base text)
vl_module(settings platform/settings DEPS base text LIBS ${VL_YAMLCPP} vl_dep_toml)
vl_module(json platform/json DEPS base text)
# The HTTPS client (libcurl), the digests (libcrypto) and the login redirect
# server (cpp-httplib), implemented in platform/net/impl.
vl_module(net platform/net RECURSE DEPS base text LIBS vl_dep_net)
vl_module(prompt platform/prompt DEPS base text)
vl_module(columns platform/columns DEPS base text)
vl_module(rowtemplate platform/rowtemplate DEPS base)

# Program modules.
vl_module(errors errors DEPS base logging json LIBS ${VL_BOOST_STACKTRACE} backtrace dl)
# The GraphQL client and the runner with its sinks: the one door.
vl_module(gqlapi gqlapi DEPS base json logging errors auth net)
vl_module(auth auth DEPS base json net logging)
# The service's records, one library.
vl_module(sdk sdk RECURSE DEPS base json errors)
vl_module(cli cli DEPS base cmdline settings logging errors json gqlapi auth)
# Every command, thin rows of the command table and hand-written ones alike.
vl_module(cmd cmd RECURSE DEPS cli prompt columns rowtemplate sdk)

# Build-time tools.
vl_module(docs docs TOOL DEPS cmd)
