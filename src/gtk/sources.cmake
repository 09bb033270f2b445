# The window program: GTK 3 shell around the portable core.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(GIO_UNIX REQUIRED IMPORTED_TARGET gio-unix-2.0)
# The spelling suggestions of the page's menu, from the dictionaries WebKit checks with.
pkg_check_modules(ENCHANT REQUIRED IMPORTED_TARGET enchant-2)
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

# The page build (ui/dist) is embedded as a compressed GResource. The file
# list is taken again whenever the build runs, so a new page build (new
# hashed names) reconfigures and the resource is compiled afresh.
# A helper's build folder may embed its own page build instead.
set(QV_PAGE_DIST ${CMAKE_SOURCE_DIR}/ui/dist CACHE PATH "The page build to embed")
if(NOT EXISTS ${QV_PAGE_DIST}/index.html)
  message(FATAL_ERROR "The page is not built: run `cd ui && npm ci && npm run build` (scripts/setup.sh does it).")
endif()
file(GLOB_RECURSE QV_PAGE_FILES CONFIGURE_DEPENDS LIST_DIRECTORIES false ${QV_PAGE_DIST}/*)
list(SORT QV_PAGE_FILES)
set(QV_PAGE_XML_ENTRIES "")
foreach(page_file IN LISTS QV_PAGE_FILES)
  file(RELATIVE_PATH page_name ${QV_PAGE_DIST} ${page_file})
  string(APPEND QV_PAGE_XML_ENTRIES "    <file compressed=\"true\">${page_name}</file>\n")
endforeach()
set(QV_PAGE_XML ${CMAKE_BINARY_DIR}/generated/page.gresource.xml)
file(CONFIGURE OUTPUT ${QV_PAGE_XML} CONTENT
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<gresources>
  <gresource prefix=\"/top/brightfield/quirevale/page\">
${QV_PAGE_XML_ENTRIES}  </gresource>
</gresources>
")
set(QV_PAGE_RESOURCE_C ${CMAKE_BINARY_DIR}/generated/page_resources.c)
add_custom_command(
  OUTPUT ${QV_PAGE_RESOURCE_C}
  COMMAND ${GLIB_COMPILE_RESOURCES} --generate-source --c-name qv_page
          --sourcedir=${QV_PAGE_DIST} --target=${QV_PAGE_RESOURCE_C} ${QV_PAGE_XML}
  DEPENDS ${QV_PAGE_XML} ${QV_PAGE_FILES}
  COMMENT "Embedding the page build (ui/dist)"
  VERBATIM)

# Rules of the shell that need no GTK: addresses, media types, event script,
# desktop drops.
add_library(quirevale_shell_rules STATIC
  src/gtk/acceleration_rule.cpp
  src/gtk/close_arbiter.cpp
  src/gtk/content_type.cpp
  src/gtk/event_script.cpp
  src/gtk/file_drop_rules.cpp
  src/gtk/shell_service_rules.cpp
  src/gtk/shell_uris.cpp
  src/gtk/spelling_rules.cpp
  src/gtk/window_geometry_rules.cpp)
target_link_libraries(quirevale_shell_rules PUBLIC quirevale_core)
target_compile_options(quirevale_shell_rules PRIVATE -Wall -Wextra)

# The GTK side, shared by the window program and its web-view tests.
add_library(quirevale_shell STATIC
  src/gtk/app_icon.cpp
  src/gtk/automation.cpp
  src/gtk/bridge_transport.cpp
  src/gtk/clipboard_picture.cpp
  src/gtk/clipboard_text.cpp
  src/gtk/close_requests.cpp
  src/gtk/confirmation_box.cpp
  src/gtk/desktop_trash.cpp
  src/gtk/file_drops.cpp
  src/gtk/file_pickers.cpp
  src/gtk/file_scheme.cpp
  src/gtk/main_thread.cpp
  src/gtk/main_window.cpp
  src/gtk/navigation_policy.cpp
  src/gtk/page_recovery.cpp
  src/gtk/page_scheme.cpp
  src/gtk/scheme_response.cpp
  src/gtk/script_channel.cpp
  src/gtk/script_reply.cpp
  src/gtk/shell_services.cpp
  src/gtk/spell_checking.cpp
  src/gtk/startup_trace.cpp
  src/gtk/system_opener.cpp
  src/gtk/window_placement.cpp)
target_link_libraries(quirevale_shell PUBLIC quirevale_shell_rules PkgConfig::GTK3 PkgConfig::WEBKIT
                      PkgConfig::GIO_UNIX PkgConfig::ENCHANT)
target_compile_options(quirevale_shell PRIVATE -Wall -Wextra)
# The page asks for it through the shell's app_version service.
target_compile_definitions(quirevale_shell PRIVATE QV_APP_VERSION="${PROJECT_VERSION}")

add_executable(quirevale src/gtk/main.cpp ${QV_PAGE_RESOURCE_C})
target_link_libraries(quirevale PRIVATE quirevale_shell)

if(QUIREVALE_TESTS)
  qv_add_test(shell_rules_test tests/host/shell_rules_test.cpp tests/host/file_drop_rules_test.cpp
              tests/host/window_geometry_rules_test.cpp)
  target_link_libraries(shell_rules_test PRIVATE quirevale_shell_rules)
  qv_add_test(shell_service_rules_test tests/host/shell_service_rules_test.cpp tests/host/spelling_rules_test.cpp)
  target_link_libraries(shell_service_rules_test PRIVATE quirevale_shell_rules)
  # The desktop's trash through GIO, in a scratch XDG_DATA_HOME; no display.
  qv_add_test(desktop_trash_test tests/host/desktop_trash_test.cpp)
  target_link_libraries(desktop_trash_test PRIVATE quirevale_shell)
  # Needs a display (a real web view): run by scripts/e2e.sh under Xvfb,
  # not by ctest.
  add_executable(web_view_bridge_test tests/host/web_view_bridge_test.cpp)
  target_link_libraries(web_view_bridge_test PRIVATE quirevale_shell qv_test_support GTest::gtest)
  set_target_properties(web_view_bridge_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Also needs a display, and XTest to move the pointer for real drags.
  pkg_check_modules(XTEST REQUIRED IMPORTED_TARGET xtst x11)
  add_executable(window_pictures_test tests/host/window_pictures_test.cpp)
  target_link_libraries(window_pictures_test PRIVATE quirevale_shell qv_test_support GTest::gtest PkgConfig::XTEST)
  set_target_properties(window_pictures_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()
