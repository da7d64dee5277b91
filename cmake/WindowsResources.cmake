# korvel_windows_resources(TARGET NAME DESCRIPTION): links the program's icon, its
# manifest (DPI-aware, see cmake/windows/korvel.manifest) and its version
# information into a Windows program. NAME is the .exe's name without the suffix;
# DESCRIPTION is what Explorer shows (ASCII: windres reads the file as such).
function(korvel_windows_resources target name description)
  set(KORVEL_RC_ICON ${PROJECT_SOURCE_DIR}/cmake/windows/korvel.ico)
  set(KORVEL_RC_MANIFEST ${PROJECT_SOURCE_DIR}/cmake/windows/korvel.manifest)
  set(KORVEL_RC_NAME ${name})
  set(KORVEL_RC_DESCRIPTION ${description})
  set(KORVEL_RC_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres does not see that the .rc names these files.
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${KORVEL_RC_ICON} ${KORVEL_RC_MANIFEST})
endfunction()
