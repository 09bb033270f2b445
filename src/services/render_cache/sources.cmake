# Sources and tests of this service.
target_sources(quirevale_core PRIVATE
  src/services/render_cache/render_cache.cpp)
