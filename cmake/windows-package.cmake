# `make package-windows`: the installer (NSIS) and a portable .zip of the
# Windows programs. The programs go together into bin\ (the launcher starts
# qd6a.exe and qd6d.exe from its own folder), the README and the demo
# programs into doc\. The installer adds Start menu entries for the launcher,
# offers to put bin\ on PATH (for qd6tool) and leaves an uninstaller. The
# Start menu's launcher starts in %LOCALAPPDATA%\qd6\programs, where the
# programs it saves are kept.
set(QD6_WINDOWS_PROGRAMS qd6 qd6a qd6d)
foreach(t qd6tool)
  if(TARGET ${t})
    list(APPEND QD6_WINDOWS_PROGRAMS ${t})
  endif()
endforeach()
install(TARGETS ${QD6_WINDOWS_PROGRAMS} RUNTIME DESTINATION bin)
install(FILES README.md DESTINATION doc)
install(FILES examples/DEMO-A.ROM examples/DEMO-D.ROM DESTINATION doc/examples)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME qd6)
set(CPACK_PACKAGE_VENDOR "qd6")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programming tool for KL640 hand-held VHF/UHF radios")
set(CPACK_PACKAGE_FILE_NAME qd6-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY qd6)
set(CPACK_STRIP_FILES ON)
set(CPACK_NSIS_DISPLAY_NAME "qd6 ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME "qd6 ${PROJECT_VERSION}")
# A 64-bit installer for the 64-bit programs (Unicode, as Windows 10 and 11 are).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_MODIFY_PATH ON)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
set(CPACK_NSIS_CREATE_ICONS_EXTRA "
  CreateDirectory '$LOCALAPPDATA\\\\qd6\\\\programs'
  SetOutPath '$LOCALAPPDATA\\\\qd6\\\\programs'
  CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\qd6 KL640 programmer.lnk' '$INSTDIR\\\\bin\\\\qd6.exe'
  SetOutPath '$INSTDIR'
  CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\qd6 README.lnk' '$INSTDIR\\\\doc\\\\README.md'")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "
  Delete '$SMPROGRAMS\\\\$MUI_TEMP\\\\qd6 KL640 programmer.lnk'
  Delete '$SMPROGRAMS\\\\$MUI_TEMP\\\\qd6 README.lnk'")
include(CPack)
