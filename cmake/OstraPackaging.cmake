# Install rules and the two Debian packages CPack builds from them:
#   ostra-server          the server, its desktop integration, udev rules, systemd user unit, man page, docs
#   ostra-label-emulator  the label printer emulator and its man page, for developers without hardware
# scripts/package configures with CMAKE_INSTALL_PREFIX=/usr and runs cpack; a plain `cmake --install`
# puts the same files under the configured prefix.
include(GNUInstallDirs)

# Where udev and the systemd user manager look for files the distribution installs, relative to the
# prefix. Not the library folder: on Debian that has the multiarch triplet, which these do not.
set(OSTRA_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING "udev rules folder, relative to the prefix")
set(OSTRA_SYSTEMD_USER_UNIT_DIR "lib/systemd/user" CACHE STRING "systemd user unit folder, relative to the prefix")

set(OSTRA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(OSTRA_PACKAGE_BUILD_DIR ${PROJECT_BINARY_DIR}/packaging)
set(OSTRA_SERVER_PACKAGE ostra-server)
set(OSTRA_EMULATOR_PACKAGE ostra-label-emulator)
set(OSTRA_MAINTAINER "Ostra Server developers <ostra-server@example.org>")

# Files made from templates with the project version and then compressed as Debian wants them (gzip
# -9n, no name or time stamp, so the same sources give the same package). The date of the man pages
# and the changelog honours SOURCE_DATE_EPOCH.
string(TIMESTAMP OSTRA_BUILD_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP OSTRA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(OSTRA_SERVER_BINARY ${CMAKE_INSTALL_FULL_BINDIR}/ostra-server)
set(OSTRA_COMPRESSED_FILES)
function(ostra_compressed_file template output)
    configure_file(${template} ${OSTRA_PACKAGE_BUILD_DIR}/${output} @ONLY)
    add_custom_command(
        OUTPUT ${OSTRA_PACKAGE_BUILD_DIR}/${output}.gz
        COMMAND gzip -9nfk ${output}
        DEPENDS ${OSTRA_PACKAGE_BUILD_DIR}/${output}
        WORKING_DIRECTORY ${OSTRA_PACKAGE_BUILD_DIR}
        VERBATIM)
    set(OSTRA_COMPRESSED_FILES ${OSTRA_COMPRESSED_FILES} ${OSTRA_PACKAGE_BUILD_DIR}/${output}.gz PARENT_SCOPE)
endfunction()

ostra_compressed_file(${OSTRA_PACKAGING_DIR}/ostra-server.1.in ostra-server.1)
ostra_compressed_file(${OSTRA_PACKAGING_DIR}/label-printer-emulator.1.in label-printer-emulator.1)
set(OSTRA_CHANGELOG_PACKAGE ${OSTRA_SERVER_PACKAGE})
ostra_compressed_file(${OSTRA_PACKAGING_DIR}/changelog.in server/changelog)
set(OSTRA_CHANGELOG_PACKAGE ${OSTRA_EMULATOR_PACKAGE})
ostra_compressed_file(${OSTRA_PACKAGING_DIR}/changelog.in emulator/changelog)
configure_file(${OSTRA_PACKAGING_DIR}/ostra-server.service.in ${OSTRA_PACKAGE_BUILD_DIR}/ostra-server.service @ONLY)
# Built with `all`, and named so that scripts/package can build it with the two programs alone.
add_custom_target(ostra_package_files ALL DEPENDS ${OSTRA_COMPRESSED_FILES})

# --- ostra-server
install(TARGETS ostra-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
install(FILES ${OSTRA_PACKAGE_BUILD_DIR}/ostra-server.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT server)
install(FILES ${OSTRA_PACKAGING_DIR}/ostra-server.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT server)
install(FILES ${OSTRA_PACKAGING_DIR}/ostra-server.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT server)
# The program lives in the notification area and is expected there at every login. The package's
# postinst puts this entry into /etc/xdg/autostart and its postrm takes it out again, so that removing
# the package leaves no file behind (a file shipped in /etc would be a conffile, which outlives a
# removal).
install(FILES ${OSTRA_PACKAGING_DIR}/ostra-server-autostart.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/${OSTRA_SERVER_PACKAGE} COMPONENT server)
install(FILES ${OSTRA_PACKAGING_DIR}/70-ostra-usb-printers.rules DESTINATION ${OSTRA_UDEV_RULES_DIR} COMPONENT server)
install(FILES ${OSTRA_PACKAGE_BUILD_DIR}/ostra-server.service DESTINATION ${OSTRA_SYSTEMD_USER_UNIT_DIR}
        COMPONENT server)
set(OSTRA_SERVER_DOCS ${PROJECT_SOURCE_DIR}/README.md ${OSTRA_PACKAGING_DIR}/copyright
                      ${OSTRA_PACKAGE_BUILD_DIR}/server/changelog.gz)
# The web developer's API reference, once the tree has it.
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/api.md)
    list(APPEND OSTRA_SERVER_DOCS ${PROJECT_SOURCE_DIR}/docs/api.md)
endif()
install(FILES ${OSTRA_SERVER_DOCS} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${OSTRA_SERVER_PACKAGE} COMPONENT server)

# --- ostra-label-emulator
install(TARGETS label-printer-emulator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT emulator)
install(FILES ${OSTRA_PACKAGE_BUILD_DIR}/label-printer-emulator.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT emulator)
install(FILES ${OSTRA_PACKAGING_DIR}/copyright ${OSTRA_PACKAGE_BUILD_DIR}/emulator/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${OSTRA_EMULATOR_PACKAGE} COMPONENT emulator)

# --- the Debian packages
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${OSTRA_SERVER_PACKAGE})
set(CPACK_PACKAGE_VENDOR "Ostra Server developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${OSTRA_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server emulator)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${OSTRA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/ostra-server")
# Library dependencies come from dpkg-shlibdeps; the lists below hold only what it cannot see.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME ${OSTRA_SERVER_PACKAGE})
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
# Label text is drawn with this font wherever the desktop offers no other.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "fonts-dejavu-core")
# Qt's TIFF and WebP decoders are plug-ins, loaded only when a job sends such a picture.
set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS ${OSTRA_EMULATOR_PACKAGE})
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${OSTRA_PACKAGING_DIR}/debian/postinst ${OSTRA_PACKAGING_DIR}/debian/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "local print server for label printers
Web pages on this computer post JSON print jobs over HTTP to a named printer.
The server turns them into the printer's command language and sends them over
the network, USB, serial, Bluetooth serial or the parallel port, and reports
each job's result. It lives in the desktop's notification area, or runs as a
systemd user service without windows.")

set(CPACK_DEBIAN_EMULATOR_PACKAGE_NAME ${OSTRA_EMULATOR_PACKAGE})
set(CPACK_DEBIAN_EMULATOR_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_EMULATOR_DESCRIPTION
    "label printer emulator for developing with Ostra Server
A label printer on a TCP port of this computer (or a pseudo-terminal) that
answers status and model queries and records every byte it receives, so that
print jobs can be tried and tested without printer hardware.")

include(CPack)
