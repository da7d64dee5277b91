# Notices: the licence texts of what a package contains, assembled when the
# build is configured from the texts that come with the parts themselves (this
# project's LICENSE, Debian's copyright files), never kept in the repository.
#
# A package names its parts once, then writes their notices where it wants them:
#
#   korvel_notice_component(NAME TEXT <file> SOURCE <package> VERSION <version>
#                           [DESCRIPTION <what of it the package holds>])
#       a part whose licence text is a file: SOURCE and VERSION are the Debian
#       source package it was built from (for this project: korvel and its version)
#   korvel_notice_debian(NAME FILE <path> | COMPILER_FILE <name> [DESCRIPTION ...])
#       a part that comes from an installed Debian package: the package that owns
#       FILE, or the file the C++ compiler links under that name (libstdc++.a,
#       crt2.o: `c++ -print-file-name=<name>`); that package's
#       /usr/share/doc/<package>/copyright and the source package and version
#       dpkg records for it
#   korvel_notice_deps(NAME PREFIX <prefix> [DESCRIPTION ...])
#       a part built from a Debian source package into PREFIX (scripts/windows-deps,
#       scripts/web-deps): PREFIX/share/licenses/NAME/copyright is its debian/copyright,
#       and the line "NAME <source package> <version>" of PREFIX/SOURCES names it
#   korvel_notices(<dir> COMPONENTS <name>... [CRLF] [SINGLE_FILE <file name>]
#                  [FILES <variable>])
#       writes <dir>/<name>.txt for each part and <dir>/SOURCES.txt, the table of
#       parts, files, source packages and versions; with SINGLE_FILE one file
#       <dir>/<file name> holding the table and then every text (for web pages).
#       CRLF writes Windows' line ends; FILES names a variable for the list of the
#       files written. The long licences a text names by their place on a Debian
#       system (/usr/share/common-licenses/NAME) come along as
#       common-licenses/NAME.txt (or sections of the one file). Files are
#       rewritten only when they change.
#
# The texts are found when the project is configured; on Debian a text that is
# missing stops the configuration with its name (elsewhere a warning, and the
# package's SOURCES.txt says so); -DKORVEL_NOTICE_TEXT_<NAME>=<file> gives a text
# by hand. tests/notices/check_notices.py checks
# every package against what its programs and libraries link. Another package
# (a student kit with its own toolchain, say) reuses this: include() the file,
# name its further parts with korvel_notice_debian (FILE: any file of the Debian
# package, e.g. the compiler's binary) and call korvel_notices for its folder.

function(_korvel_notice_set name text source version description)
  set(override "${KORVEL_NOTICE_TEXT_${name}}")
  if(override)
    set(text "${override}")
  endif()
  if(NOT text OR NOT EXISTS "${text}")
    # On Debian every text is there; elsewhere (no dpkg, MSYS2) the packages are
    # made without it, and their SOURCES.txt says which text is missing.
    find_program(KORVEL_DPKG_QUERY dpkg-query)
    if(KORVEL_DPKG_QUERY)
      message(FATAL_ERROR "Notices: no licence text for ${name} (looked for '${text}'); "
        "set KORVEL_NOTICE_TEXT_${name} to the file that holds it")
    endif()
    message(WARNING "Notices: no licence text for ${name}: the packages made here lack it "
      "(set KORVEL_NOTICE_TEXT_${name} to the file that holds it)")
    set(text "")
  else()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${text}")
  endif()
  set_property(GLOBAL PROPERTY KORVEL_NOTICE_${name}_DEFINED TRUE)
  set_property(GLOBAL PROPERTY KORVEL_NOTICE_${name}_TEXT "${text}")
  set_property(GLOBAL PROPERTY KORVEL_NOTICE_${name}_SOURCE "${source}")
  set_property(GLOBAL PROPERTY KORVEL_NOTICE_${name}_VERSION "${version}")
  set_property(GLOBAL PROPERTY KORVEL_NOTICE_${name}_DESCRIPTION "${description}")
endfunction()

function(korvel_notice_component name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEXT;SOURCE;VERSION;DESCRIPTION" "")
  if(NOT arg_SOURCE OR NOT arg_VERSION)
    message(FATAL_ERROR "korvel_notice_component(${name}): SOURCE and VERSION are needed")
  endif()
  _korvel_notice_set(${name} "${arg_TEXT}" "${arg_SOURCE}" "${arg_VERSION}" "${arg_DESCRIPTION}")
endfunction()

function(korvel_notice_debian name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILE;COMPILER_FILE;DESCRIPTION" "")
  if(arg_COMPILER_FILE)
    # A file of the compiler's own runtime, where the compiler finds it.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${arg_COMPILER_FILE}
      OUTPUT_VARIABLE arg_FILE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  # dpkg records a path as the package put it there; the toolchain may name it
  # through ../ or a merged /usr.
  get_filename_component(path "${arg_FILE}" ABSOLUTE)
  get_filename_component(real "${arg_FILE}" REALPATH)
  set(package "")
  foreach(candidate IN ITEMS "${path}" "${real}")
    execute_process(COMMAND dpkg-query -S "${candidate}" OUTPUT_VARIABLE owner
      RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0 AND owner MATCHES "^([^:, ]+)(:[^:]+)?: ")
      set(package "${CMAKE_MATCH_1}")
      break()
    endif()
  endforeach()
  set(text "")
  set(source "")
  set(version "")
  if(package)
    execute_process(COMMAND dpkg-query -W "-f=\${source:Package} \${source:Version}" ${package}
      OUTPUT_VARIABLE origin RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0 AND origin MATCHES "^([^ ]+) ([^ ]+)")
      set(source "${CMAKE_MATCH_1}")
      set(version "${CMAKE_MATCH_2}")
    endif()
    # The binary package's version too, where it says more (gcc-mingw-w64 25.2
    # builds GCC 12.2.0-14).
    execute_process(COMMAND dpkg-query -W "-f=\${Version}" ${package}
      OUTPUT_VARIABLE binary_version ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(binary_version AND NOT binary_version STREQUAL version)
      string(APPEND arg_DESCRIPTION " [${package} ${binary_version}]")
    endif()
    set(text /usr/share/doc/${package}/copyright)
  endif()
  if(NOT source)
    set(source unknown)
    set(version unknown)
  endif()
  _korvel_notice_set(${name} "${text}" "${source}" "${version}" "${arg_DESCRIPTION}")
endfunction()

function(korvel_notice_deps name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;DESCRIPTION" "")
  set(source "")
  set(version "")
  if(EXISTS "${arg_PREFIX}/SOURCES")
    file(STRINGS "${arg_PREFIX}/SOURCES" lines REGEX "^${name} ")
    foreach(line IN LISTS lines)
      if(line MATCHES "^${name} ([^ ]+) ([^ ]+)$")
        set(source "${CMAKE_MATCH_1}")
        set(version "${CMAKE_MATCH_2}")
      endif()
    endforeach()
  endif()
  if(NOT source)
    message(FATAL_ERROR "Notices: ${arg_PREFIX}/SOURCES does not name ${name}'s source package "
      "(an older build of the dependencies: build them again)")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${arg_PREFIX}/SOURCES")
  _korvel_notice_set(${name} "${arg_PREFIX}/share/licenses/${name}/copyright" "${source}"
    "${version}" "${arg_DESCRIPTION}")
endfunction()

# Writes CONTENT to FILE unless FILE holds it already (no needless rebuilds).
function(_korvel_notice_write file content crlf)
  if(crlf)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
  endif()
  string(SHA256 id "${file}")
  set(scratch "${CMAKE_BINARY_DIR}/CMakeFiles/korvel-notices/${id}")
  file(WRITE "${scratch}" "${content}")
  get_filename_component(folder "${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${scratch}" "${file}" ONLY_IF_DIFFERENT)
endfunction()

# OUT = TEXT and spaces up to WIDTH characters (at least one space).
function(_korvel_notice_pad out text width)
  string(LENGTH "${text}" n)
  math(EXPR pad "${width} - ${n}")
  if(pad LESS 1)
    set(pad 1)
  endif()
  string(REPEAT " " ${pad} spaces)
  set(${out} "${text}${spaces}" PARENT_SCOPE)
endfunction()

function(korvel_notices dir)
  cmake_parse_arguments(PARSE_ARGV 1 arg "CRLF" "SINGLE_FILE;FILES" "COMPONENTS")
  set(written "")
  set(common "")
  set(table "The parts of this package, the files that hold their licences, and the\n")
  string(APPEND table "source packages they were built from (Debian's; korvel is this project).\n\n")
  string(APPEND table "file                  source package        version                          holds\n")
  set(texts "")
  foreach(name IN LISTS arg_COMPONENTS)
    get_property(defined GLOBAL PROPERTY KORVEL_NOTICE_${name}_DEFINED)
    if(NOT defined)
      message(FATAL_ERROR "korvel_notices(${dir}): ${name} has no notice (korvel_notice_*)")
    endif()
    get_property(text GLOBAL PROPERTY KORVEL_NOTICE_${name}_TEXT)
    get_property(source GLOBAL PROPERTY KORVEL_NOTICE_${name}_SOURCE)
    get_property(version GLOBAL PROPERTY KORVEL_NOTICE_${name}_VERSION)
    get_property(description GLOBAL PROPERTY KORVEL_NOTICE_${name}_DESCRIPTION)
    _korvel_notice_pad(f "${name}.txt" 22)
    _korvel_notice_pad(s "${source}" 22)
    _korvel_notice_pad(v "${version}" 33)
    string(APPEND table "${f}${s}${v}${description}\n")
    if(NOT text)
      string(APPEND table "    (its licence text was not found when this package was made)\n")
      continue()
    endif()
    file(READ "${text}" content)
    # Debian's copyright files name the long licences by their place on a
    # Debian system; the package carries those too.
    string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]+" refs "${content}")
    foreach(ref IN LISTS refs)
      string(REGEX REPLACE "[.]+$" "" ref "${ref}")
      if(EXISTS "${ref}" AND NOT IS_DIRECTORY "${ref}")
        list(APPEND common "${ref}")
      endif()
    endforeach()
    if(arg_SINGLE_FILE)
      string(APPEND texts "\n\n======== ${name}.txt ========\n\n${content}")
    else()
      _korvel_notice_write("${dir}/${name}.txt" "${content}" "${arg_CRLF}")
      list(APPEND written "${dir}/${name}.txt")
    endif()
  endforeach()
  # A name that is another's alias (GPL is GPL-3 on Debian) comes once, as the
  # text it stands for.
  set(aliases "")
  set(resolved "")
  foreach(ref IN LISTS common)
    get_filename_component(real "${ref}" REALPATH)
    list(APPEND resolved "${real}")
    if(NOT real STREQUAL ref)
      get_filename_component(alias "${ref}" NAME)
      get_filename_component(license "${real}" NAME)
      list(APPEND aliases "${alias} is ${license}")
    endif()
  endforeach()
  set(common ${resolved})
  if(common)
    list(REMOVE_DUPLICATES common)
    list(SORT common)
    list(REMOVE_DUPLICATES aliases)
    string(APPEND table "\nThe texts name licences by their place on a Debian system,\n")
    string(APPEND table "/usr/share/common-licenses/NAME: they are here as common-licenses/NAME.\n")
    if(aliases)
      list(JOIN aliases ", " aliases)
      string(APPEND table "(On Debian ${aliases}.)\n")
    endif()
  endif()
  foreach(ref IN LISTS common)
    get_filename_component(license "${ref}" NAME)
    file(READ "${ref}" content)
    if(arg_SINGLE_FILE)
      string(APPEND texts "\n\n======== common-licenses/${license} ========\n\n${content}")
    else()
      _korvel_notice_write("${dir}/common-licenses/${license}.txt" "${content}" "${arg_CRLF}")
      list(APPEND written "${dir}/common-licenses/${license}.txt")
    endif()
  endforeach()
  file(MAKE_DIRECTORY "${dir}")
  if(arg_SINGLE_FILE)
    _korvel_notice_write("${dir}/${arg_SINGLE_FILE}" "${table}${texts}" "${arg_CRLF}")
    list(APPEND written "${dir}/${arg_SINGLE_FILE}")
  else()
    _korvel_notice_write("${dir}/SOURCES.txt" "${table}" "${arg_CRLF}")
    list(APPEND written "${dir}/SOURCES.txt")
    # A part the package no longer holds leaves no text behind.
    file(GLOB present "${dir}/*.txt" "${dir}/common-licenses/*.txt")
    foreach(file IN LISTS present)
      if(NOT file IN_LIST written)
        file(REMOVE "${file}")
      endif()
    endforeach()
    if(NOT common)
      file(REMOVE_RECURSE "${dir}/common-licenses")
    endif()
  endif()
  if(arg_FILES)
    set(${arg_FILES} "${written}" PARENT_SCOPE)
  endif()
endfunction()
