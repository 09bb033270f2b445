# The Mermaid sidecar: finds mmdc and draws diagrams with it through the render cache.
target_sources(quirevale_core PRIVATE
  src/services/mermaid/unicode_trim.cpp
  src/services/mermaid/svg_output.cpp
  src/services/mermaid/mmdc_locator.cpp
  src/services/mermaid/mermaid_renderer.cpp)

if(QUIREVALE_TESTS)
  qv_add_test(mermaid_test
    tests/host/mermaid_output_test.cpp
    tests/host/mermaid_locator_test.cpp
    tests/host/mermaid_sidecar_test.cpp
    tests/host/mermaid_cli_test.cpp)
endif()
