# Installation and packages.
#
# `cmake --install` lays out one self-contained program folder, the install prefix itself
# (/opt/trelvik unless CMAKE_INSTALL_PREFIX says otherwise): the program, the window module when
# it is built, the sample config.ini and the empty driver-tool folders. The program looks for the
# card-reader library and the driver tools in its own folder only, so nothing goes elsewhere.
#
# Components:
#   trelvik          the program folder (the default installation)
#   trelvik-sim      the simulated card reader: VsCRLib.so beside the program and the fake driver
#                    tool in both driver-tool folders; only on request
#                    (cmake --install <build> --component trelvik-sim)
#   trelvik-system   what only the .deb carries outside the program folder: the trelvik command
#                    in /usr/bin, the manual page, the desktop entry, the AppStream metadata and
#                    the documents Debian asks for
#   trelvik-sim-system  the simulator package's documents, likewise only for the .deb
#
# CPack makes trelvik_<version>_<arch>.deb (program and desktop), trelvik-sim_<version>_<arch>.deb
# and trelvik-<version>-Linux.tar.gz (the program folder alone).

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /opt/trelvik CACHE PATH "The program folder that cmake --install lays out" FORCE)
endif()

# Debian keeps packaged programs out of /opt, which belongs to the administrator; a package's
# private program folder is /usr/lib/<package>. Its folder cannot be written by users, which is
# what the user-folder fallback of config.ini and Trelvik.log is for.
set(TRELVIK_PACKAGE_FOLDER /usr/lib/trelvik CACHE PATH "The program folder inside the .deb")
# Placeholders, like TRELVIK_VENDOR_ID: set the maker's own when building for a product.
set(TRELVIK_PACKAGE_MAINTAINER "Trelvik maintainers <maintainers@trelvik.example>"
  CACHE STRING "Maintainer field of the packages")
set(TRELVIK_APP_ID org.trelvik.Trelvik CACHE STRING
  "Reverse-domain identifier of the desktop entry and the AppStream metadata")
# The date of this version, for the manual page, the metadata and the package changelog.
set(TRELVIK_RELEASE_DATE 2026-12-15)
set(TRELVIK_RELEASE_DATE_RFC2822 "Tue, 15 Dec 2026 12:00:00 +0000")
set(TRELVIK_PACKAGE_NAME trelvik)

set(packaging_source ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_binary ${PROJECT_BINARY_DIR}/packaging)

# ---- The program folder -------------------------------------------------------------------

install(TARGETS trelvik RUNTIME DESTINATION . COMPONENT trelvik)
# The operator window is a module that the program loads from its own folder, and only in window
# mode; it comes with the window layer, which not every tree has yet.
if(TARGET trelvik-window)
  install(TARGETS trelvik-window LIBRARY DESTINATION . COMPONENT trelvik)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/resources/config.ini DESTINATION . COMPONENT trelvik)
# The product's driver tool is delivered into these folders by the controller's maker.
install(DIRECTORY DESTINATION 32bitrelease COMPONENT trelvik)
install(DIRECTORY DESTINATION 64bitrelease COMPONENT trelvik)

# ---- The simulated card reader ------------------------------------------------------------

install(TARGETS VsCRLib LIBRARY DESTINATION . COMPONENT trelvik-sim EXCLUDE_FROM_ALL)
foreach(form IN ITEMS 32bitrelease 64bitrelease)
  install(TARGETS zelbind RUNTIME DESTINATION ${form} COMPONENT trelvik-sim EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/sim/KxUStor.inf DESTINATION ${form}
    COMPONENT trelvik-sim EXCLUDE_FROM_ALL)
endforeach()

# ---- Outside the program folder, for the .deb ---------------------------------------------

configure_file(${packaging_source}/trelvik.1.in ${packaging_binary}/trelvik.1 @ONLY)
configure_file(${packaging_source}/trelvik.desktop.in
  ${packaging_binary}/${TRELVIK_APP_ID}.desktop @ONLY)
configure_file(${packaging_source}/trelvik.metainfo.xml.in
  ${packaging_binary}/${TRELVIK_APP_ID}.metainfo.xml @ONLY)
foreach(package IN ITEMS trelvik trelvik-sim)
  set(TRELVIK_PACKAGE_NAME ${package})
  configure_file(${packaging_source}/changelog.in ${packaging_binary}/${package}/changelog @ONLY)
endforeach()

# Debian wants manual pages and changelogs compressed, without a name or time stamp inside so
# that the same sources give the same package.
set(compressed "")
foreach(file IN ITEMS trelvik.1 trelvik/changelog trelvik-sim/changelog)
  add_custom_command(OUTPUT ${packaging_binary}/${file}.gz
    COMMAND gzip -9nc ${packaging_binary}/${file} > ${packaging_binary}/${file}.gz
    DEPENDS ${packaging_binary}/${file}
    COMMENT "Compressing ${file}")
  list(APPEND compressed ${packaging_binary}/${file}.gz)
endforeach()
add_custom_target(trelvik_package_documents ALL DEPENDS ${compressed})

# The command on the PATH: a link into the program folder, so the program still finds its own
# folder (the kernel resolves the link for /proc/self/exe).
file(RELATIVE_PATH link_target /usr/bin ${TRELVIK_PACKAGE_FOLDER}/trelvik)
if(NOT TRELVIK_PACKAGE_FOLDER MATCHES "^/usr/")
  # Policy: links between top-level folders are absolute, within one they are relative.
  set(link_target ${TRELVIK_PACKAGE_FOLDER}/trelvik)
endif()
file(CREATE_LINK ${link_target} ${packaging_binary}/trelvik-command SYMBOLIC)
install(FILES ${packaging_binary}/trelvik-command DESTINATION /usr/bin RENAME trelvik
  COMPONENT trelvik-system EXCLUDE_FROM_ALL)
install(FILES ${packaging_binary}/trelvik.1.gz DESTINATION /usr/share/man/man1
  COMPONENT trelvik-system EXCLUDE_FROM_ALL)
install(FILES ${packaging_binary}/${TRELVIK_APP_ID}.desktop DESTINATION /usr/share/applications
  COMPONENT trelvik-system EXCLUDE_FROM_ALL)
install(FILES ${packaging_binary}/${TRELVIK_APP_ID}.metainfo.xml DESTINATION /usr/share/metainfo
  COMPONENT trelvik-system EXCLUDE_FROM_ALL)
# Drawn by scripts/make-window-images.py, like the window's own icons.
foreach(size IN ITEMS 16 24 32 48 64 128 256)
  install(FILES ${packaging_source}/icons/${size}x${size}.png
    DESTINATION /usr/share/icons/hicolor/${size}x${size}/apps RENAME ${TRELVIK_APP_ID}.png
    COMPONENT trelvik-system EXCLUDE_FROM_ALL)
endforeach()
install(FILES ${packaging_source}/copyright ${packaging_binary}/trelvik/changelog.gz
  DESTINATION /usr/share/doc/trelvik COMPONENT trelvik-system EXCLUDE_FROM_ALL)
install(FILES ${packaging_source}/copyright ${packaging_binary}/trelvik-sim/changelog.gz
  DESTINATION /usr/share/doc/trelvik-sim COMPONENT trelvik-sim-system EXCLUDE_FROM_ALL)

# ---- CPack --------------------------------------------------------------------------------

set(CPACK_PACKAGE_NAME trelvik)
set(CPACK_PACKAGE_VENDOR "Trelvik maintainers")
set(CPACK_PACKAGE_CONTACT "${TRELVIK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 0)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_COMPONENTS_ALL trelvik trelvik-system trelvik-sim trelvik-sim-system)
set(CPACK_COMPONENT_TRELVIK_GROUP main)
set(CPACK_COMPONENT_TRELVIK-SYSTEM_GROUP main)
set(CPACK_COMPONENT_TRELVIK-SIM_GROUP sim)
set(CPACK_COMPONENT_TRELVIK-SIM-SYSTEM_GROUP sim)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_MAIN_PACKAGE_NAME trelvik)
# The first line of a description is the package's synopsis (no common summary is set, so CPack
# adds none in front).
set(CPACK_DEBIAN_MAIN_DESCRIPTION
"card-reader controller configuration tool
Trelvik reads, erases and programs the configuration memory (flash code
image, EEPROM or EFUSE) of one card-reader controller, edits the identity
stored there, and writes it back with read-back verification. Production
lines run its command line; bench engineers use its operator window.")
set(CPACK_DEBIAN_SIM_PACKAGE_NAME trelvik-sim)
# Its files go into the program's folder; without the program they serve nothing.
set(CPACK_DEBIAN_SIM_PACKAGE_DEPENDS "trelvik (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_SIM_DESCRIPTION
"simulated card reader for Trelvik
A card-reader library and driver tool that emulate the controllers, so that
Trelvik runs without hardware, for demonstrations and tests. Its state
folder is named by TRELVIK_SIM_DIR.")

# The archive is the program folder alone, as cmake --install lays it out.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)

configure_file(${packaging_source}/CPackOptions.cmake.in ${packaging_binary}/CPackOptions.cmake
  @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${packaging_binary}/CPackOptions.cmake)

include(CPack)
