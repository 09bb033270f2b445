target_sources(quirevale_core PRIVATE
  src/platform/digest.cpp
  src/platform/process.cpp
  src/platform/text.cpp)
