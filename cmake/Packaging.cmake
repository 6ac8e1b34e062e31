# SPDX-License-Identifier: MIT
# The Debian package: `cpack -G DEB` in the build folder (or the `package` target) turns the
# install rules into dialsentry_<version>_<arch>.deb.

# The manual pages, compressed as Debian installs manual pages; -n keeps the name and the time out
# of the archive, so the same page always gives the same bytes. dialsentry.service(8) is a .so
# request for dialsentryd(8), which describes the service and its unit together.
find_program(DIALSENTRY_GZIP gzip REQUIRED)
set(compressed_manual_pages "")
foreach(page dialsentry.1 dialsentryctl.1 dialsentryd.8 dialsentry.service.8)
    set(manual_page ${CMAKE_CURRENT_BINARY_DIR}/man/${page})
    add_custom_command(OUTPUT ${manual_page}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/docs/${page} ${manual_page}
        COMMAND ${DIALSENTRY_GZIP} -9nf ${manual_page}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/${page}
        COMMENT "Compressing the manual page ${page}"
        VERBATIM)
    list(APPEND compressed_manual_pages ${manual_page}.gz)
    string(REGEX REPLACE ".*\\." "" section ${page})
    install(FILES ${manual_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(dialsentry_manual_pages ALL DEPENDS ${compressed_manual_pages})

# The licence in Debian's machine-readable copyright format and the package's changelog, in the
# package's own documentation folder (named for the package, not the project). Both name the
# contact mail and the web page of this build.
set(package_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/dialsentry)
configure_file(packaging/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${package_doc_dir})
set(package_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian)
configure_file(packaging/changelog.in ${package_changelog} @ONLY)
add_custom_command(OUTPUT ${package_changelog}.gz
    COMMAND ${DIALSENTRY_GZIP} -9nkf ${package_changelog}
    DEPENDS ${package_changelog}
    COMMENT "Compressing the package's changelog"
    VERBATIM)
add_custom_target(dialsentry_package_changelog ALL DEPENDS ${package_changelog}.gz)
install(FILES ${package_changelog}.gz DESTINATION ${package_doc_dir})
# lintian's findings that do not apply to this package, each with the reason.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME dialsentry)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dialsentry)
set(CPACK_PACKAGE_VENDOR Quorvel)
set(CPACK_PACKAGE_CONTACT "Quorvel <${DIALSENTRY_CONTACT_MAIL}>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME dialsentry)
# The first packaging of this upstream version; packaging/changelog.in starts with the same one.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvel <${DIALSENTRY_CONTACT_MAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${DIALSENTRY_WEB_PAGE})
# CPack puts the summary in front and indents the lines as the control file wants them.
set(CPACK_PACKAGE_DESCRIPTION [[Dialsentry takes a snapshot of the Remote Access phonebook (NetworkManager
connection profiles, or the pppd peers of /etc/ppp/peers) at every start and
lists those entries as the authorized connections. Once a second it looks at
the active connection and hangs up every connection whose entry was not in the
phonebook when it started.

Two optional schedules hang up every connection, and power the computer off,
at a set time of day.

The package also holds dialsentryd, the same guard for the whole machine as a
system service (dialsentry.service, installed switched off), with an
administrator's list in /etc/dialsentry, a D-Bus interface behind polkit for
monitoring and control, its command line dialsentryctl, and a record in the
systemd journal.]])

# The login entry and the example of the administrator's list lie under /etc, so they are
# configuration files: dpkg keeps a change the administrator made to them (switching the login
# entry on for everyone, say) across upgrades. The administrator's list itself is no file of the
# package: its presence is what chooses it.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/conffiles
     "/etc/xdg/autostart/dialsentry.desktop\n/etc/dialsentry/authorized.example\n")
# The maintainer scripts register the service's unit with systemd, stop the service before a
# remove and clean up at a purge (packaging/maintainer).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/conffiles
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/maintainer/postinst
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/maintainer/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/maintainer/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

# The library dependencies come from dpkg-shlibdeps. Qt loads its display plugins at run time,
# where dpkg-shlibdeps cannot see them, and libqt6gui6 only recommends them: without the xcb
# plugin the window cannot open, so it is a dependency of ours.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The window's text is set in Liberation Sans Narrow where it is installed; xdg-open serves the
# information panel's links; Qt's Wayland platform makes the window a Wayland window of its own
# on a Wayland desktop, which without it runs the window through XWayland; Qt's catalogues give
# Qt's own texts (a text field's context menu) in the window's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-liberation, xdg-utils, qt6-wayland, qt6-translations-l10n")
# One of the two Remote Access backends it guards; polkit, which lets the service's methods act
# (without it every call is refused).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "network-manager | ppp, polkitd")

include(CPack)
