# Build-time values written into a generated header. A release build sets
# them on the cmake command line, for example:
#   cmake -DVL_DEFAULT_API_HOST=https://api.example.com/ -DVL_IS_PRODUCTION=true ...
set(VL_DEFAULT_API_HOST "https://api.mendora.example/" CACHE STRING "Default GraphQL endpoint (https URL ending in /)")
set(VL_DEFAULT_OAUTH_DOMAIN "login.mendora.example" CACHE STRING "Default OAuth domain (host name only)")
set(VL_DEFAULT_OAUTH_CLIENT_ID "0123456789abcdefABCDEF0123456789" CACHE STRING "Default OAuth client id (32 letters and digits)")
set(VL_IS_PRODUCTION "false" CACHE STRING "\"true\" in a production build")
set(VL_VERSION "v${PROJECT_VERSION}" CACHE STRING "Version text printed by `version`")

set(VL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_info.hpp.in ${VL_GENERATED_DIR}/config/build_info.hpp @ONLY)
