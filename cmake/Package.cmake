# cpack -G DEB: a Debian package of what `cmake --install` puts under the prefix, with the library
# dependencies worked out from the binaries by dpkg-shlibdeps (from dpkg-dev).
set(CPACK_PACKAGE_NAME velumin)
set(CPACK_PACKAGE_VENDOR "Velumin")
set(CPACK_PACKAGE_CONTACT "Velumin developers <velumin@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Velumin drills Japanese vocabulary for Chinese-speaking learners of the elementary course\n\
新标准日本语初级: choose a word library (the course, a volume, a range of lessons or the\n\
easily forgotten words) and drill it in order or at random, by written form, kana or meaning.\n\
The words live in an Excel 97-2003 workbook; velumin-query checks a workbook and makes one from a\n\
CSV word list. A sample word list comes with the package.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's Chinese and Japanese texts need a CJK font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")

set(CPACK_GENERATOR DEB)
include(CPack)
