# `cpack -G DEB` in the build folder: the window program and its desktop
# files as a Debian package, quirevale_{version}_{arch}.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quirevale)
set(CPACK_PACKAGE_VENDOR Brightfield)
set(CPACK_PACKAGE_CONTACT "Quirevale developers <quirevale@brightfield.top>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Markdown workbench: a rich editor over plain Markdown files")
set(CPACK_PACKAGE_DESCRIPTION
"Quirevale (砚舟) edits a Markdown file in a rich editor (tables, task lists,
coloured code, formulas, Mermaid diagrams, pictures) while the file on disk
stays plain Markdown, with a folder sidebar, Git status and commits, and
export as HTML or PDF.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://brightfield.top/quirevale/)
# Depends: the shared libraries the program links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# PDF export prints with Chromium; the Git panel runs the user's git; spell
# checking reads hunspell dictionaries. The Mermaid command-line renderer
# (mmdc) is not a Debian package: it is installed with npm.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "chromium, git, hunspell-en-us | hunspell-dictionary")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "npm")
include(CPack)

if(QUIREVALE_TESTS)
  # Builds the package into a scratch folder and checks it (see the script).
  add_test(NAME debian_package
           COMMAND ${CMAKE_SOURCE_DIR}/tests/package/debian_package_test.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(debian_package PROPERTIES TIMEOUT 240)
endif()
