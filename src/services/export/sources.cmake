# Export: the page written as HTML through the safe writer, or printed to PDF
# by a headless Chromium-based browser.
target_sources(quirevale_core PRIVATE
  src/services/export/file_url.cpp
  src/services/export/export_policy.cpp
  src/services/export/print_isolation.cpp
  src/services/export/browser_locator.cpp
  src/services/export/html_export.cpp
  src/services/export/pdf_export.cpp)

if(QUIREVALE_TESTS)
  qv_add_test(export_test
    tests/host/export_browser_locator_test.cpp
    tests/host/export_file_url_test.cpp
    tests/host/export_policy_test.cpp
    tests/host/export_pdf_test.cpp)
endif()
