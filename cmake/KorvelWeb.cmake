# The browser build's link options and korvel_web_page(TARGET), for the
# project's own pages and, installed, for a program built against the package.

# Programs never return to the browser on their own (main runs its loop until
# the end): Asyncify lets the library give the browser its turn from inside
# that loop, saving the calls in progress meanwhile: room for as many as the
# program's stack (5 MiB) holds, so a deep recursion survives a turn. Memory
# grows with the page's size; the exit handlers run at the end.
# The C library's and SDL's sleeps and the reads of a file descriptor go to the
# library's own (toolkit/backend/web/Waits.cpp), which let the browser paint and
# take input meanwhile; sleep, usleep and C++'s sleep_for call nanosleep, and
# C11's thrd_sleep is sent there too.
set(KORVEL_WEB_LINK_OPTIONS
  -sASYNCIFY=1
  -sASYNCIFY_STACK_SIZE=5242880
  -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=1
  -sENVIRONMENT=web
  -Wl,--wrap=nanosleep
  -Wl,--wrap=clock_nanosleep
  -Wl,--wrap=thrd_sleep
  -Wl,--wrap=SDL_Delay
  -Wl,--wrap=__wasi_fd_read)
set(KORVEL_WEB_MAIN_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/korvel-main.js)

# SDL2 for the browser, built by scripts/web-deps into PREFIX, as the target
# PkgConfig::SDL2 that the desktop build gets from pkg-config.
function(korvel_web_sdl2 prefix)
  if(NOT EXISTS ${prefix}/lib/libSDL2.a)
    message(FATAL_ERROR "SDL2 for the browser is missing in '${prefix}' (scripts/build web builds it)")
  endif()
  if(NOT TARGET PkgConfig::SDL2)
    add_library(PkgConfig::SDL2 STATIC IMPORTED GLOBAL)
    set_target_properties(PkgConfig::SDL2 PROPERTIES
      IMPORTED_LOCATION ${prefix}/lib/libSDL2.a
      INTERFACE_INCLUDE_DIRECTORIES "${prefix}/include;${prefix}/include/SDL2")
  endif()
endfunction()

# Debian's emscripten runs its JavaScript tools (acorn) with Debian's Node.js
# modules, which a Node.js installed from elsewhere does not look for.
if(EXISTS /usr/share/nodejs/acorn AND NOT CMAKE_CXX_LINKER_LAUNCHER)
  set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
endif()

set(KORVEL_WEB_PAGE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/korvel-page.html)
set(KORVEL_WEB_PAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KorvelWebPage.cmake)
set(KORVEL_WEB_PRE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/korvel-pre.js)
# A page is optimised whatever the build type (an empty one, Debug): the link
# optimises the whole program, the library's code and the caller's, and keeps
# no debug information, as the library's own Release pages are made. These come
# after the build type's own flags, so they win.
set(KORVEL_WEB_PAGE_LINK_OPTIONS -O3 -g0)
# The licences of what a page's program holds (this library, SDL2, emscripten's
# runtime), one file that goes beside every page; the page names it. The
# project's own build writes it
# (KORVEL_WEB_NOTICES set before this file), the installed package has it
# beside this file.
if(NOT KORVEL_WEB_NOTICES)
  set(KORVEL_WEB_NOTICES ${CMAKE_CURRENT_LIST_DIR}/korvel-notices.txt)
endif()

# korvel_web_page(TARGET [SEPARATE_FILES])
# Makes TARGET.html from the page template: the program's canvas fills the
# page. By default the page is one file that holds the whole program (its
# script, and its WebAssembly as text), which works opened from the disk, as a
# mail's attachment, or from any web server. With SEPARATE_FILES
# the page loads TARGET.js, which fetches TARGET.wasm: three files, for a web
# server only. The page is written after each link (TARGET.js and TARGET.wasm
# stay beside it either way), and korvel-notices.txt is put beside it.
function(korvel_web_page target)
  cmake_parse_arguments(PARSE_ARGV 1 KORVEL_PAGE "SEPARATE_FILES" "" "")
  if(KORVEL_PAGE_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "korvel_web_page(${target}): unknown arguments ${KORVEL_PAGE_UNPARSED_ARGUMENTS} (only SEPARATE_FILES)")
  endif()
  if(NOT EMSCRIPTEN)
    message(FATAL_ERROR "korvel_web_page(${target}): configure with emcmake for the browser")
  endif()
  if(KORVEL_PAGE_SEPARATE_FILES)
    set(single OFF)
  else()
    set(single ON)
  endif()
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  target_link_options(${target} PRIVATE "SHELL:--pre-js ${KORVEL_WEB_PRE_SCRIPT}"
    "SHELL:--post-js ${KORVEL_WEB_MAIN_SCRIPT}" ${KORVEL_WEB_PAGE_LINK_OPTIONS})
  set(dir $<TARGET_FILE_DIR:${target}>)
  set(base $<TARGET_FILE_BASE_NAME:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${KORVEL_WEB_PAGE_TEMPLATE} -DSINGLE=${single}
            -DSCRIPT=$<TARGET_FILE:${target}> -DWASM=${dir}/${base}.wasm -DPAGE=${dir}/${base}.html
            -P ${KORVEL_WEB_PAGE_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KORVEL_WEB_NOTICES}
            $<TARGET_FILE_DIR:${target}>/korvel-notices.txt
    VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KORVEL_WEB_PAGE_TEMPLATE}
    ${KORVEL_WEB_MAIN_SCRIPT} ${KORVEL_WEB_PRE_SCRIPT} ${KORVEL_WEB_PAGE_SCRIPT} ${KORVEL_WEB_NOTICES})
endfunction()
