# The Debian package (scripts/package): the install layout under /usr, its
# dependencies computed by dpkg-shlibdeps from the libraries actually linked,
# its version from VL_VERSION without the leading "v".
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vl-mendora-cli)
set(CPACK_PACKAGE_VERSION ${VL_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "Mendora")
set(CPACK_PACKAGE_CONTACT "vl-mendora-cli developers <vl-mendora-cli@mendora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "command-line client of the Mendora patching service")
set(CPACK_PACKAGE_DESCRIPTION "Operators read and change the objects of Mendora, the hosted service that
schedules and runs operating-system patching on a fleet (machines, plans,
pipelines, notification groups, events), from a shell. Every command speaks
GraphQL over HTTPS to the service and prints JSON.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Not stripped: the line tables of the Release build are what lets the
# error log name file and line (see scripts/package for what is removed).
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Directories the package shares with the system are not its own.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
