# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# cpack -G DEB: a Debian package of what `cmake --install` puts under the prefix, with the library
# dependencies worked out from the binaries by dpkg-shlibdeps (from dpkg-dev). The package is
# native (version 1.0.0, no Debian revision) and lintian-clean: the copyright file in Debian's
# machine-readable format, changelog.gz made from NEWS.md, man pages compressed with gzip -9n, the
# description wrapped within 80 columns.
set(CPACK_PACKAGE_NAME velumin)
set(CPACK_PACKAGE_VENDOR "Velumin")
set(CPACK_PACKAGE_CONTACT "Velumin developers <velumin@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Every line goes into the control file behind one space: keep them within 79 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Velumin drills Japanese vocabulary for Chinese-speaking learners of the\n\
elementary course 新标准日本语初级: choose a word library (the course, a volume,\n\
a range of lessons or the easily forgotten words) and drill it in order or at\n\
random, by written form, kana or meaning. The words live in an Excel 97-2003\n\
workbook; velumin-query checks a workbook and makes one from a CSV word list.\n\
A sample word list comes with the package.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts (the message boxes' buttons, the edit boxes' menus) in the user's language: the
# program loads qtbase_*.qm from this package; the libraries come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# The window's Chinese and Japanese texts need a CJK font. On a Wayland desktop (Debian's default
# GNOME and Plasma sessions) Qt's Wayland plugin runs the window natively, scaled by the compositor;
# without it the window still works through XWayland, so it is a recommendation, not a dependency.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-wayland")

# The package's documents, installed by `cmake --install` too.
set(velumin_doc ${CMAKE_INSTALL_DATADIR}/doc/velumin)
configure_file(${CMAKE_CURRENT_LIST_DIR}/deb/copyright ${PROJECT_BINARY_DIR}/deb/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/deb/copyright DESTINATION ${velumin_doc})

# changelog.gz in Debian's changelog format, one entry per "## VERSION (DATE)" of NEWS.md: a
# paragraph becomes an item "  * ", the bullets under a paragraph that ends in ":" its sub-items
# "    - ". NEWS.md keeps its lines within 76 characters, so these stay within 80.
function(velumin_debian_changelog news out)
  file(READ ${news} text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "`" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(weekdays Thu Fri Sat Sun Mon Tue Wed)  # 1970-01-01 was a Thursday
  set(result "")
  set(trailer "")
  set(new_item TRUE)
  set(nested FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^## ([^ ]+) \\(([0-9]+)-([0-9]+)-([0-9]+)\\)$")
      set(version ${CMAKE_MATCH_1})
      set(y ${CMAKE_MATCH_2})
      math(EXPR m "${CMAKE_MATCH_3}")
      math(EXPR d "${CMAKE_MATCH_4}")
      velumin_days_from_civil(days ${y} ${m} ${d})
      math(EXPR wd "${days} % 7")
      math(EXPR mi "${m} - 1")
      list(GET weekdays ${wd} weekday)
      list(GET months ${mi} month)
      string(APPEND result "${trailer}velumin (${version}) unstable; urgency=medium\n\n")
      set(trailer "\n -- ${CPACK_PACKAGE_CONTACT}  ${weekday}, ${CMAKE_MATCH_4} ${month} ${y} 00:00:00 +0000\n\n")
      set(new_item TRUE)
      set(nested FALSE)
    elseif(trailer STREQUAL "" OR line MATCHES "^#")
      # the title above the first entry, and headings inside one, are not changelog lines
    elseif(line STREQUAL "")
      set(new_item TRUE)
    elseif(line MATCHES "^- (.*)" AND nested)
      string(APPEND result "    - ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^- (.*)")
      string(APPEND result "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  +(.*)")
      if(nested)
        string(APPEND result "      ${CMAKE_MATCH_1}\n")
      else()
        string(APPEND result "    ${CMAKE_MATCH_1}\n")
      endif()
    else()
      if(new_item)
        string(APPEND result "  * ${line}\n")
      else()
        string(APPEND result "    ${line}\n")
      endif()
      set(new_item FALSE)
      if(line MATCHES ":$")
        set(nested TRUE)
      else()
        set(nested FALSE)
      endif()
    endif()
  endforeach()
  string(REGEX REPLACE "\n+$" "\n" result "${result}${trailer}")
  string(REPLACE "<semicolon>" ";" result "${result}")
  file(WRITE ${out}.new "${result}")
  configure_file(${out}.new ${out} COPYONLY)  # rewritten, and so recompressed, only when it changes
endfunction()

velumin_debian_changelog(${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_BINARY_DIR}/deb/changelog)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/deb/changelog.gz
  COMMAND ${VELUMIN_GZIP} -9n -f -k ${PROJECT_BINARY_DIR}/deb/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/deb/changelog
  VERBATIM)
add_custom_target(velumin_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/deb/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/deb/changelog.gz DESTINATION ${velumin_doc})

# Reproducible packages: CPack dates every member of the package by SOURCE_DATE_EPOCH (from the
# commit; see Release.cmake).
set(CPACK_VELUMIN_SOURCE_DATE_EPOCH ${VELUMIN_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/deb/cpack_project.cmake)
# xz holds no time stamp (gzip's header does); one thread gives the same bytes on every machine.
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_THREADS 1)

set(CPACK_GENERATOR DEB)
include(CPack)
