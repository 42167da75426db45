# Windows packages, made by CPack: the program as a zip and as an NSIS installer, and the
# simulated card reader in a zip of its own for trials without hardware.
#   program:   trelvik.exe, a sample config.ini, README.md, the driver-tool folders (empty of the
#              vendor's files, which the user adds)
#   simulator: VsCRLib.dll and the fake driver tool zelbind.exe in both folders
set(package_source ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS trelvik RUNTIME DESTINATION . COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/resources/config.ini ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION . COMPONENT program)
foreach(form 32bitrelease 64bitrelease)
  install(FILES ${package_source}/driver-tool-folder.txt
          DESTINATION ${form} RENAME README.txt COMPONENT program)
  install(PROGRAMS $<TARGET_FILE:zelbind> ${PROJECT_SOURCE_DIR}/sim/KxUStor.inf
          DESTINATION ${form} COMPONENT simulator)
endforeach()
install(TARGETS VsCRLib RUNTIME DESTINATION . COMPONENT simulator)

set(CPACK_PACKAGE_NAME Trelvik)
set(CPACK_PACKAGE_VENDOR Kesmara)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Card-reader controller configuration tool")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_GENERATOR ZIP NSIS)
# The packaged programs without the symbols the static C++ runtime brings along.
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL program simulator)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENT_PROGRAM_DISPLAY_NAME "Trelvik")
set(CPACK_COMPONENT_PROGRAM_REQUIRED ON)
set(CPACK_COMPONENT_SIMULATOR_DISPLAY_NAME "Simulated card reader (trials only)")
# The installer carries the program only; WindowsPackageOptions.cmake narrows it per generator.
set(CPACK_PROJECT_CONFIG_FILE ${package_source}/WindowsPackageOptions.cmake)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Trelvik)
set(CPACK_NSIS_DISPLAY_NAME "Trelvik ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME "Trelvik ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALLED_ICON_NAME trelvik.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MENU_LINKS trelvik.exe "Trelvik")
include(CPack)
