# Sources and tests of this service.
target_sources(quirevale_core PRIVATE
  src/services/render_cache/render_cache.cpp)

if(QUIREVALE_TESTS)
  qv_add_test(render_cache_test tests/host/render_cache_test.cpp)
endif()
