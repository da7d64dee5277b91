# build-windows/korvel-VERSION-windows-x64.zip: the demonstration and the examples,
# stripped, with LIESMICH.txt and licenses\ (the licence of every part linked in,
# and SOURCES.txt), in one folder; each runs by double-click on a plain Windows
# (everything is linked in). Made by every build of the Windows tree.
set(KORVEL_ZIP_NAME korvel-${PROJECT_VERSION}-windows-x64)
set(KORVEL_ZIP ${PROJECT_BINARY_DIR}/${KORVEL_ZIP_NAME}.zip)
set(_korvel_zip_work ${PROJECT_BINARY_DIR}/zip)
set(_korvel_zip_stage ${_korvel_zip_work}/${KORVEL_ZIP_NAME})
# Windows' editors expect CRLF line ends.
configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/LIESMICH.txt
  ${_korvel_zip_work}/LIESMICH.txt @ONLY NEWLINE_STYLE CRLF)
# The licences of what the programs hold (the parts are named in CMakeLists.txt).
set(KORVEL_ZIP_NOTICES Korvel DejaVu SDL2 mingw-w64 GCC-runtime)
korvel_notices(${_korvel_zip_work}/licenses COMPONENTS ${KORVEL_ZIP_NOTICES} CRLF
  FILES _korvel_zip_notices)

set(_korvel_zip_programs)
set(_korvel_zip_commands
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_korvel_zip_stage} ${KORVEL_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_korvel_zip_stage}/Beispiele
  COMMAND ${CMAKE_STRIP} -o ${_korvel_zip_stage}/korvel-demo.exe $<TARGET_FILE:korvel-demo>)
foreach(example square_spiral koch_snowflake mouse_drawing typing arrow_turtle click_draw)
  list(APPEND _korvel_zip_programs example_${example})
  list(APPEND _korvel_zip_commands COMMAND ${CMAKE_STRIP}
    -o ${_korvel_zip_stage}/Beispiele/${example}.exe $<TARGET_FILE:example_${example}>)
endforeach()
add_custom_command(OUTPUT ${KORVEL_ZIP}
  ${_korvel_zip_commands}
  COMMAND ${CMAKE_COMMAND} -E copy ${_korvel_zip_work}/LIESMICH.txt ${_korvel_zip_stage}/
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${_korvel_zip_work}/licenses ${_korvel_zip_stage}/licenses
  COMMAND ${CMAKE_COMMAND} -E chdir ${_korvel_zip_work}
    ${CMAKE_COMMAND} -E tar cf ${KORVEL_ZIP} --format=zip ${KORVEL_ZIP_NAME}
  DEPENDS korvel-demo ${_korvel_zip_programs} ${_korvel_zip_work}/LIESMICH.txt ${_korvel_zip_notices}
  COMMENT "Packing ${KORVEL_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(korvel_zip ALL DEPENDS ${KORVEL_ZIP})
