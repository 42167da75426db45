# Windows packages, made by CPack, for the flavour being built (win64 or win32, by the word size
# of the build): the program as a zip and as an NSIS installer, and the simulated card reader
# in a zip of its own for trials without hardware.
#   program:   trelvik.exe, a sample config.ini, README.md, the licence, the driver-tool folders
#              (empty of the vendor's files, which the user adds)
#   simulator: VsCRLib.dll and the fake driver tool zelbind.exe in both folders; in the installer
#              an optional component, not selected unless asked for
set(package_source ${PROJECT_SOURCE_DIR}/packaging)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(trelvik_windows_flavour win64)
  set(trelvik_windows_bits 64)
  set(trelvik_windows_other_bits 32)
else()
  set(trelvik_windows_flavour win32)
  set(trelvik_windows_bits 32)
  set(trelvik_windows_other_bits 64)
endif()

install(TARGETS trelvik RUNTIME DESTINATION . COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/resources/config.ini ${PROJECT_SOURCE_DIR}/README.md
        ${package_source}/LICENSE.txt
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
set(CPACK_SYSTEM_NAME ${trelvik_windows_flavour})
set(CPACK_GENERATOR ZIP NSIS)
# The packaged programs without the symbols the static C++ runtime brings along.
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL program simulator)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_RESOURCE_FILE_LICENSE ${package_source}/LICENSE.txt)
set(CPACK_COMPONENT_PROGRAM_DISPLAY_NAME "Trelvik")
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "The program, a sample config.ini and the driver-tool folders.")
set(CPACK_COMPONENT_PROGRAM_REQUIRED ON)
set(CPACK_COMPONENT_SIMULATOR_DISPLAY_NAME "Simulated card reader (trials only)")
set(CPACK_COMPONENT_SIMULATOR_DESCRIPTION
  "A VsCRLib.dll that emulates controllers, for training without hardware. Leave it out where the vendor's VsCRLib.dll will go.")
# Offered, never taken by default: its VsCRLib.dll would stand in the vendor's library's place.
set(CPACK_COMPONENT_SIMULATOR_DISABLED ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Trelvik)
set(CPACK_NSIS_DISPLAY_NAME "Trelvik ${PROJECT_VERSION} (${trelvik_windows_bits}-bit)")
set(CPACK_NSIS_PACKAGE_NAME "Trelvik ${PROJECT_VERSION} (${trelvik_windows_bits}-bit)")
set(CPACK_NSIS_INSTALLED_ICON_NAME trelvik.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MENU_LINKS trelvik.exe "Trelvik")
if(trelvik_windows_flavour STREQUAL "win64")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
else()
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
endif()

# CPack writes these values into its configuration without escaping them, so NSIS strings are
# in backquotes (NSIS's third kind) and NSIS's own ${...} and $\r$\n are escaped twice.
# The finish page names the one file the user must still add, of this flavour's word size, and
# offers to open the folder it goes into.
set(finish_text
  "Trelvik needs the card-reader vendor's VsCRLib.dll in its program folder:$\\\\r$\\\\n$\\\\r$\\\\n$INSTDIR$\\\\r$\\\\n$\\\\r$\\\\nThis is the ${trelvik_windows_bits}-bit Trelvik: it loads only a ${trelvik_windows_bits}-bit VsCRLib.dll. For a ${trelvik_windows_other_bits}-bit VsCRLib.dll, install the ${trelvik_windows_other_bits}-bit Trelvik instead.")
set(CPACK_TRELVIK_NSIS_DEFINES "
  !define MUI_FINISHPAGE_TEXT `${finish_text}`
  !define MUI_FINISHPAGE_TEXT_LARGE
  !define MUI_FINISHPAGE_SHOWREADME `$INSTDIR`
  !define MUI_FINISHPAGE_SHOWREADME_TEXT `Open the program folder`
  !define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
  !include x64.nsh")
# The 64-bit installer refuses 32-bit Windows, where its program could not start, before its
# first page and in a silent installation alike.
set(CPACK_TRELVIK_NSIS_ONINIT "")
if(trelvik_windows_flavour STREQUAL "win64")
  set(CPACK_TRELVIK_NSIS_ONINIT "
  \\\${IfNot} \\\${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP `This is the 64-bit Trelvik; this Windows is 32-bit. Install the 32-bit Trelvik (its installer's name ends in win32).` /SD IDOK
    SetErrorLevel 3
    Quit
  \\\${EndIf}")
endif()

# CMake's own installer script with two hooks for the lines above: one for definitions before
# the pages, one at the start of the installer's first function. CPack takes the script from the
# module path.
set(nsis_template ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in)
file(READ ${nsis_template} template)
set(hooked "${template}")
string(REPLACE "@CPACK_NSIS_DEFINES@" "@CPACK_NSIS_DEFINES@\n@CPACK_TRELVIK_NSIS_DEFINES@"
  hooked "${hooked}")
string(REPLACE "Function .onInit\n" "Function .onInit\n@CPACK_TRELVIK_NSIS_ONINIT@\n"
  hooked "${hooked}")
string(REGEX MATCHALL "@CPACK_TRELVIK_NSIS_[A-Z]+@" hooks "${hooked}")
list(LENGTH hooks hook_count)
if(NOT hook_count EQUAL 2)
  message(FATAL_ERROR "${nsis_template} has changed: the installer's hooks do not fit it")
endif()
file(WRITE ${PROJECT_BINARY_DIR}/nsis/NSIS.template.in "${hooked}")
set(CPACK_MODULE_PATH ${PROJECT_BINARY_DIR}/nsis ${CMAKE_MODULE_PATH})
include(CPack)
