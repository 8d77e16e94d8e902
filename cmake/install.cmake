# Installation of the six programs with their manual pages, shell completions
# and the licences of the libraries compiled into quarn-viz; the record that
# lets `make uninstall` remove exactly that; the Debian package.

include(GNUInstallDirs)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QUARN_PROGRAMS quarn-csv quarn-mongodb quarn-openapi quarn-graphql quarn-lint quarn-viz)

# Manual pages and completions are generated from each built program's own
# schema output and the README's worked examples.
set(quarn_share ${CMAKE_BINARY_DIR}/share)
set(quarn_man_pages)
set(quarn_bash_completions)
set(quarn_zsh_completions)
foreach(program ${QUARN_PROGRAMS})
  set(man ${quarn_share}/man/man1/${program}.1.gz)
  set(bash ${quarn_share}/bash-completion/completions/${program})
  set(zsh ${quarn_share}/zsh/site-functions/_${program})
  add_custom_command(
    OUTPUT ${man} ${bash} ${zsh}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/gen-docs.py
            --program $<TARGET_FILE:${program}> --version ${QUARN_VERSION}
            --readme ${CMAKE_SOURCE_DIR}/README.md --man ${man} --bash ${bash} --zsh ${zsh}
    DEPENDS ${program} ${CMAKE_SOURCE_DIR}/scripts/gen-docs.py ${CMAKE_SOURCE_DIR}/README.md
    COMMENT "Generating the manual page and completions of ${program}"
    VERBATIM)
  list(APPEND quarn_man_pages ${man})
  list(APPEND quarn_bash_completions ${bash})
  list(APPEND quarn_zsh_completions ${zsh})
endforeach()
add_custom_target(quarn_docs ALL DEPENDS ${quarn_man_pages} ${quarn_bash_completions} ${quarn_zsh_completions})

# The record of an install: "F <path>" for every installed file, "D <path>"
# for every directory the install created. CMake's own install_manifest.txt
# is not enough: it has no directories, and packaging rewrites it. The
# environment variable QUARN_INSTALL_RECORD names another record file (the
# tests use their own, leaving this tree's alone).
set(QUARN_INSTALL_RECORD ${CMAKE_BINARY_DIR}/quarn_install_record.txt)

# Before anything is installed: note which destination directories do not
# exist yet, and where zsh looks for completions under this prefix (Debian's
# own zsh reads packaged ones from vendor-completions, local ones from
# site-functions).
string(CONFIGURE [[
  set(quarn_staging FALSE)
  if("$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" MATCHES "/_CPack_Packages/")
    set(quarn_staging TRUE)
  endif()
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" OR CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/.*/usr$")
    set(quarn_zsh_dir "share/zsh/vendor-completions")
  else()
    set(quarn_zsh_dir "share/zsh/site-functions")
  endif()
  # Installed paths are listed without DESTDIR; the record holds them whole.
  set(quarn_destdir "$ENV{DESTDIR}")
  if(quarn_destdir AND NOT IS_ABSOLUTE "${quarn_destdir}")
    # Relative to the working directory, which is where this script runs.
    get_filename_component(quarn_destdir "${quarn_destdir}" ABSOLUTE)
  endif()
  string(REGEX REPLACE "/$" "" quarn_destdir "${quarn_destdir}")
  set(quarn_created_dirs)
  foreach(dir @CMAKE_INSTALL_BINDIR@ @CMAKE_INSTALL_MANDIR@/man1
              @CMAKE_INSTALL_DATADIR@/bash-completion/completions ${quarn_zsh_dir}
              @CMAKE_INSTALL_DOCDIR@)
    set(path "${quarn_destdir}${CMAKE_INSTALL_PREFIX}/${dir}")
    cmake_path(NORMAL_PATH path)
    string(REGEX REPLACE "/$" "" path "${path}")
    while(NOT EXISTS "${path}" AND NOT path STREQUAL "")
      list(APPEND quarn_created_dirs "${path}")
      cmake_path(GET path PARENT_PATH path)
    endwhile()
  endforeach()
]] quarn_code @ONLY)
install(CODE "${quarn_code}")

install(TARGETS ${QUARN_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${quarn_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${quarn_bash_completions} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${quarn_zsh_completions} DESTINATION "\${quarn_zsh_dir}")
install(FILES ${CMAKE_SOURCE_DIR}/skills/quarn-viz/assets/vendor/LICENSES.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# After everything is installed: merge this install into the record, keeping
# what earlier installs from this tree left that is still there.
string(CONFIGURE [[
  if(NOT quarn_staging)
    set(record "@QUARN_INSTALL_RECORD@")
    if(DEFINED ENV{QUARN_INSTALL_RECORD})
      set(record "$ENV{QUARN_INSTALL_RECORD}")
    endif()
    set(lines)
    if(EXISTS "${record}")
      file(STRINGS "${record}" old)
      foreach(line IN LISTS old)
        string(SUBSTRING "${line}" 2 -1 path)
        if(EXISTS "${path}" OR IS_SYMLINK "${path}")
          list(APPEND lines "${line}")
        endif()
      endforeach()
    endif()
    foreach(path IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      list(APPEND lines "F ${quarn_destdir}${path}")
    endforeach()
    foreach(path IN LISTS quarn_created_dirs)
      list(APPEND lines "D ${path}")
    endforeach()
    list(REMOVE_DUPLICATES lines)
    list(JOIN lines "\n" text)
    file(WRITE "${record}" "${text}\n")
  endif()
]] quarn_code @ONLY)
install(CODE "${quarn_code}")

# `cmake --build build --target uninstall` (also `make uninstall`).
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DQUARN_INSTALL_RECORD=${QUARN_INSTALL_RECORD} -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  VERBATIM)

# The Debian package: `make package` or `cpack -G DEB` in the build tree.
# A Debian version must begin with a digit: "dev" becomes "0.0~dev", a
# leading "v" is dropped, and "-" (kept for the Debian revision) becomes "~",
# so that 1.2.3-rc1 sorts before 1.2.3.
string(REGEX REPLACE "^[vV]([0-9])" "\\1" quarn_deb_version "${QUARN_VERSION}")
string(REPLACE "-" "~" quarn_deb_version "${quarn_deb_version}")
string(REGEX REPLACE "[^A-Za-z0-9.+~]" "." quarn_deb_version "${quarn_deb_version}")
if(NOT quarn_deb_version MATCHES "^[0-9]")
  set(quarn_deb_version "0.0~${quarn_deb_version}")
endif()
set(QUARN_MAINTAINER "QUARN developers <quarn-maintainers@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarn)
set(CPACK_PACKAGE_VERSION ${quarn_deb_version})
set(CPACK_PACKAGE_VENDOR "QUARN")
set(CPACK_PACKAGE_CONTACT "${QUARN_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "build, check and present QUARN bundles of concept documents")
set(CPACK_PACKAGE_DESCRIPTION "\
QUARN describes one data source as a bundle: a directory tree of Markdown
concept documents, each opened by a YAML frontmatter header. Tools write a
bundle from the source; people and AI agents enrich it by hand; regenerating
never loses that work.
.
This package holds the six command-line programs: quarn-csv, quarn-mongodb,
quarn-openapi and quarn-graphql write and check bundles from CSV files, a
MongoDB database, an OpenAPI or Swagger description and a GraphQL schema;
quarn-lint checks a bundle and gates a CI job; quarn-viz renders a bundle
into one interactive HTML page. Each describes itself with its schema
command, and comes with a manual page and bash and zsh completion.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/;node_modules/")
include(CPack)
