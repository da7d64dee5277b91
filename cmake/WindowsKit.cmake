# build-windows/korvel-VERSION-windows-x64-kit.zip: the student's kit, one folder
# in which a program is written, built and run on Windows with nothing installed:
#   mingw64\             GCC (C, C++) and binutils for Windows, from
#                        scripts/windows-toolchain (KORVEL_WINDOWS_TOOLCHAIN)
#   korvel\              this project's Windows package as `cmake --install` lays it
#                        out (headers, libkorvel.a, SDL2 and what it links, the CMake
#                        package, korvel.pc), and korvel-program.res.o, the icon and
#                        manifest korvel-build.cmd links into every program
#   korvel-build.cmd     builds FILE.exe from FILE.cpp
#   Beispiele\           the examples' sources
#   LIESMICH.txt         the steps, German then English
#   licenses\            the licences of everything in the kit (cmake/Notices.cmake),
#                        and SOURCES.txt, their Debian source packages and versions
# Made by the Windows build when KORVEL_WINDOWS_TOOLCHAIN names a toolchain
# (scripts/build windows passes it).
set(KORVEL_WINDOWS_TOOLCHAIN "" CACHE PATH
  "A folder made by scripts/windows-toolchain: builds the student's kit with it")
if(NOT KORVEL_WINDOWS_TOOLCHAIN)
  return()
endif()
if(NOT EXISTS ${KORVEL_WINDOWS_TOOLCHAIN}/.complete OR NOT EXISTS ${KORVEL_WINDOWS_TOOLCHAIN}/mingw64/bin/g++.exe)
  message(FATAL_ERROR "KORVEL_WINDOWS_TOOLCHAIN: ${KORVEL_WINDOWS_TOOLCHAIN} is no finished "
    "toolchain of scripts/windows-toolchain")
endif()

set(KORVEL_KIT_NAME korvel-${PROJECT_VERSION}-windows-x64-kit)
set(KORVEL_KIT_ZIP ${PROJECT_BINARY_DIR}/${KORVEL_KIT_NAME}.zip)
set(_kit_work ${PROJECT_BINARY_DIR}/kit)
set(_kit_stage ${_kit_work}/${KORVEL_KIT_NAME})

# The libraries a program links, in the order the linker needs them (the same
# list as korvel.pc's, from SDL's own pkg-config file).
set(KORVEL_KIT_LIBS "-lkorvel -lSDL2 ${KORVEL_WINDOWS_SYSTEM_LIBS}")
set(KORVEL_VERSION ${PROJECT_VERSION})
# Batch files need CRLF line ends (cmd mis-reads labels otherwise); so do
# Windows' older editors.
configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/kit/korvel-build.cmd
  ${_kit_work}/korvel-build.cmd @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/kit/LIESMICH.txt
  ${_kit_work}/LIESMICH.txt @ONLY NEWLINE_STYLE CRLF)

# The licences of everything inside (cmake/Notices.cmake): the compiler's parts
# from the toolchain's folder (share/licenses/NAME/copyright and its SOURCES, as
# korvel_notice_deps reads them), the rest as the other packages name them.
korvel_notice_deps(GCC PREFIX ${KORVEL_WINDOWS_TOOLCHAIN}
  DESCRIPTION "mingw64\\: GCC, the C and C++ compilers (GPL, GCC runtime library exception)")
korvel_notice_deps(binutils PREFIX ${KORVEL_WINDOWS_TOOLCHAIN}
  DESCRIPTION "mingw64\\: as, ld and the other binutils (GPL)")
foreach(_part gmp mpfr mpc isl)
  korvel_notice_deps(${_part} PREFIX ${KORVEL_WINDOWS_TOOLCHAIN} DESCRIPTION "${_part}, built into GCC")
endforeach()
set(KORVEL_KIT_NOTICES Korvel DejaVu SDL2 zlib libpng mingw-w64 GCC-runtime GCC binutils gmp mpfr
  mpc isl)
korvel_notices(${_kit_work}/licenses COMPONENTS ${KORVEL_KIT_NOTICES} CRLF FILES _kit_notices)

# The resources of a student's program: the kit's icon and the DPI-aware manifest.
set(KORVEL_RC_ICON ${PROJECT_SOURCE_DIR}/cmake/windows/korvel.ico)
set(KORVEL_RC_MANIFEST ${PROJECT_SOURCE_DIR}/cmake/windows/korvel.manifest)
configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/kit/program.rc.in ${_kit_work}/program.rc @ONLY)
add_custom_command(OUTPUT ${_kit_work}/korvel-program.res.o
  COMMAND ${CMAKE_RC_COMPILER} -O coff -i ${_kit_work}/program.rc -o ${_kit_work}/korvel-program.res.o
  DEPENDS ${_kit_work}/program.rc ${KORVEL_RC_ICON} ${KORVEL_RC_MANIFEST}
  VERBATIM)

# The toolchain is copied into the stage once per toolchain (it is large);
# everything else each time the kit is packed.
set(_kit_toolchain_stamp ${_kit_work}/toolchain.stamp)
add_custom_command(OUTPUT ${_kit_toolchain_stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_kit_work}/toolchain
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${KORVEL_WINDOWS_TOOLCHAIN}/mingw64 ${_kit_work}/toolchain/mingw64
  COMMAND ${CMAKE_COMMAND} -E touch ${_kit_toolchain_stamp}
  DEPENDS ${KORVEL_WINDOWS_TOOLCHAIN}/.complete
  COMMENT "Copying the kit's toolchain"
  VERBATIM)

file(GLOB _kit_examples CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.cpp)
add_custom_command(OUTPUT ${KORVEL_KIT_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_kit_stage} ${KORVEL_KIT_ZIP} ${_kit_work}/package
  # The package as an installation lays it out, without the demonstration.
  COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${_kit_work}/package
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_kit_work}/package/bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_kit_stage}/Beispiele ${_kit_stage}/licenses
  COMMAND ${CMAKE_COMMAND} -E rename ${_kit_work}/package ${_kit_stage}/korvel
  COMMAND ${CMAKE_COMMAND} -E copy ${_kit_work}/korvel-program.res.o ${_kit_stage}/korvel/lib/
  # The library without its debugging information: a third of the kit's size less.
  COMMAND ${CMAKE_STRIP} --strip-debug ${_kit_stage}/korvel/lib/libkorvel.a
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${_kit_work}/toolchain/mingw64 ${_kit_stage}/mingw64
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${_kit_work}/licenses ${_kit_stage}/licenses
  COMMAND ${CMAKE_COMMAND} -E copy ${_kit_examples} ${_kit_stage}/Beispiele/
  COMMAND ${CMAKE_COMMAND} -E copy ${_kit_work}/korvel-build.cmd ${_kit_work}/LIESMICH.txt ${_kit_stage}/
  COMMAND ${CMAKE_COMMAND} -E chdir ${_kit_work}
    ${CMAKE_COMMAND} -E tar cf ${KORVEL_KIT_ZIP} --format=zip ${KORVEL_KIT_NAME}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_kit_stage}
  DEPENDS korvel korvel-demo ${_kit_toolchain_stamp} ${_kit_work}/korvel-program.res.o
    ${_kit_work}/korvel-build.cmd ${_kit_work}/LIESMICH.txt ${_kit_notices} ${_kit_examples}
  COMMENT "Packing ${KORVEL_KIT_NAME}.zip"
  VERBATIM)
add_custom_target(korvel_kit ALL DEPENDS ${KORVEL_KIT_ZIP})
