# The Debian package (cpack -G DEB, built by scripts/package.sh): what `cmake --install` puts
# below /usr, with the dependencies that dpkg-shlibdeps finds for the programs and the modules
# (libcurl4 and libqt6keychain1 for kurz-transports.so, libqt6charts6 for kurz-statsview.so).
set(CPACK_PACKAGE_NAME kurz)
set(CPACK_PACKAGE_VENDOR "kurz-Entwickler")
set(CPACK_PACKAGE_CONTACT "kurz-Entwickler")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Links verkürzen: short links on your own web space")
set(CPACK_PACKAGE_DESCRIPTION
    "kurz makes a short code for a long web address, adds both to the link table on your own\n"
    "web space over FTP, FTPS or SFTP and copies the short link to the clipboard. A PHP\n"
    "script for the web space (in /usr/share/kurz/server) forwards the short links.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# QtKeychain loads libsecret only when it runs; without it the password stays in kurz.ini.
# Qt's own German texts (file dialogs, edit menus, standard buttons) come from
# qt6-translations-l10n; without it they stay English.
# The click statistics' store is SQLite through Qt SQL, whose QSQLITE driver is a plugin the
# package search for shared libraries cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsecret-1-0, qt6-translations-l10n")
set(CPACK_GENERATOR DEB)
include(CPack)
