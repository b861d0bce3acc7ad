# Third-party libraries, all from Debian packages (see scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

find_library(VL_YAMLCPP NAMES yaml-cpp REQUIRED)
find_path(VL_TOMLPP_INCLUDE NAMES toml++/toml.h REQUIRED)
find_path(VL_FMT_INCLUDE NAMES fmt/format.h REQUIRED)
find_library(VL_BOOST_STACKTRACE NAMES libboost_stacktrace_backtrace.a boost_stacktrace_backtrace REQUIRED)
add_compile_definitions(BOOST_STACKTRACE_USE_BACKTRACE)

add_library(vl_dep_toml INTERFACE)
target_include_directories(vl_dep_toml INTERFACE ${VL_TOMLPP_INCLUDE})
target_compile_definitions(vl_dep_toml INTERFACE TOML_HEADER_ONLY=1)

add_library(vl_dep_net INTERFACE)
target_link_libraries(vl_dep_net INTERFACE CURL::libcurl PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
