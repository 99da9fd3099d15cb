# `cpack -G DEB` in the build folder makes tarnwick_<version>_<arch>.deb from the install rules.
# Installing (and so packaging) needs only the two programs built, not the tests and benchmarks.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "The Tarnwick developers")
set(CPACK_PACKAGE_CONTACT "The Tarnwick developers <tarnwick@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "password keeper with one enciphered database file")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tarnwick keeps one person's passwords and other secrets in one database
file enciphered with a password: a tree of sections, each with a card of
named fields (hidden values are painted over, links are shown as links)
and free notes. Changes are written back when the program closes, after
the previous file has gone into a ring of three ZIP backups. The interface
is in Russian.

The command-line companion tarnwick-cli exports a database as JSON,
imports one from JSON and checks that a database opens.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
