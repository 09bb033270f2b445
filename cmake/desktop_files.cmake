# What makes the window program an installed desktop application: the
# desktop entry, the icons (PNG sizes drawn at build time from the one SVG),
# the AppStream metadata, and their places under the install prefix.
include(GNUInstallDirs)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(QV_APP_ID top.brightfield.quirevale)
set(QV_ICON_SVG ${CMAKE_SOURCE_DIR}/data/icons/${QV_APP_ID}.svg)
set(QV_ICON_SIZES 16 24 32 48 64 128 256 512)

set(QV_ICON_PNGS "")
foreach(size IN LISTS QV_ICON_SIZES)
  set(png ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/${QV_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${QV_ICON_SVG}
    DEPENDS ${QV_ICON_SVG}
    VERBATIM)
  list(APPEND QV_ICON_PNGS ${png})
endforeach()
add_custom_target(quirevale_icons ALL DEPENDS ${QV_ICON_PNGS})

# The window's own icon when the icon theme has none (a run from the build
# folder): a few sizes embedded in the program.
set(QV_ICON_XML ${CMAKE_BINARY_DIR}/generated/icons.gresource.xml)
file(CONFIGURE OUTPUT ${QV_ICON_XML} CONTENT
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<gresources>
  <gresource prefix=\"/top/brightfield/quirevale/icons\">
    <file alias=\"32.png\">32x32/apps/${QV_APP_ID}.png</file>
    <file alias=\"48.png\">48x48/apps/${QV_APP_ID}.png</file>
    <file alias=\"128.png\">128x128/apps/${QV_APP_ID}.png</file>
    <file alias=\"256.png\">256x256/apps/${QV_APP_ID}.png</file>
  </gresource>
</gresources>
")
set(QV_ICON_RESOURCE_C ${CMAKE_BINARY_DIR}/generated/icon_resources.c)
add_custom_command(
  OUTPUT ${QV_ICON_RESOURCE_C}
  COMMAND ${GLIB_COMPILE_RESOURCES} --generate-source --c-name qv_icons
          --sourcedir=${CMAKE_BINARY_DIR}/icons/hicolor --target=${QV_ICON_RESOURCE_C} ${QV_ICON_XML}
  DEPENDS ${QV_ICON_XML} ${QV_ICON_PNGS}
  VERBATIM)
target_sources(quirevale PRIVATE ${QV_ICON_RESOURCE_C})

set(QV_METAINFO ${CMAKE_BINARY_DIR}/data/${QV_APP_ID}.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/data/${QV_APP_ID}.metainfo.xml.in ${QV_METAINFO} @ONLY)

install(TARGETS quirevale RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/${QV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QV_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${QV_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
