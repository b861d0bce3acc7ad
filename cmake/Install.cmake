# Manual pages and the bash completion script, made at build time from the
# command tree by a tool of their own, and the install layout:
#   bin/vl-mendora-cli                     (the whole program)
#   share/bash-completion/completions/vl-mendora-cli  (the script, and ids asked of the program)
#   share/zsh/vendor-completions/_vl-mendora-cli  (asks the program; the script, through bashcompinit, if it cannot)
#   share/fish/vendor_completions.d/vl-mendora-cli.fish  (asks the program)
#   share/man/man1/*.1.gz
#   share/doc/vl-mendora-cli/{copyright,changelog.gz}
#   share/lintian/overrides/vl-mendora-cli   (the program keeps line tables)
#   share/doc/vl-mendora-cli/examples/*.json  (sample payloads for --file)
include(GNUInstallDirs)

add_executable(vl-mendora-gen-docs src/gen_docs.cpp)
target_link_libraries(vl-mendora-gen-docs PRIVATE vl_docs)

set(VL_DOCS_DIR ${CMAKE_BINARY_DIR}/docs)
# The footer date; string(TIMESTAMP) honours SOURCE_DATE_EPOCH.
string(TIMESTAMP VL_DOCS_DATE "%Y-%m-%d" UTC)
add_custom_command(OUTPUT ${VL_DOCS_DIR}/docs.stamp
  # Pages of commands that no longer exist must not linger.
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VL_DOCS_DIR}/man1
  # The pages name the files installed with them, below the install prefix.
  COMMAND vl-mendora-gen-docs ${VL_DOCS_DIR}/man1 ${VL_DOCS_DIR}/completion/vl-mendora-cli
    ${VL_DOCS_DIR}/zsh/_vl-mendora-cli ${VL_DOCS_DATE} ${CMAKE_INSTALL_FULL_DATADIR}
  COMMAND find ${VL_DOCS_DIR}/man1 -name "*.1" -exec gzip -9nf {} +
  COMMAND ${CMAKE_COMMAND} -E touch ${VL_DOCS_DIR}/docs.stamp
  DEPENDS vl-mendora-gen-docs
  COMMENT "Generating manual pages and bash completion"
  VERBATIM)
add_custom_target(docs ALL DEPENDS ${VL_DOCS_DIR}/docs.stamp)

# Debian wants the change log compressed and without a time stamp.
string(TIMESTAMP VL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(REGEX REPLACE "^v" "" VL_PACKAGE_VERSION "${VL_VERSION}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${VL_DOCS_DIR}/pkg/changelog @ONLY)
add_custom_command(OUTPUT ${VL_DOCS_DIR}/pkg/changelog.gz
  COMMAND gzip -9nkf ${VL_DOCS_DIR}/pkg/changelog
  DEPENDS ${VL_DOCS_DIR}/pkg/changelog
  VERBATIM)
add_custom_target(pkgdocs ALL DEPENDS ${VL_DOCS_DIR}/pkg/changelog.gz)

# Everything the install below copies from the build tree, for a build that
# names its targets (scripts/try): `cmake --install` builds nothing itself.
add_custom_target(installable DEPENDS vl-mendora-cli docs pkgdocs)

install(TARGETS vl-mendora-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VL_DOCS_DIR}/completion/vl-mendora-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${VL_DOCS_DIR}/zsh/_vl-mendora-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${VL_DOCS_DIR}/fish/vl-mendora-cli.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(DIRECTORY ${VL_DOCS_DIR}/man1 DESTINATION ${CMAKE_INSTALL_MANDIR})
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${VL_DOCS_DIR}/pkg/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vl-mendora-cli)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vl-mendora-cli)
# The manual pages' examples name these files.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/sandbox/examples DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vl-mendora-cli
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES_MATCHING PATTERN "*.json")
