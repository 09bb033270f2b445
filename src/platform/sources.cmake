target_sources(quirevale_core PRIVATE
  src/platform/digest.cpp
  src/platform/process.cpp
  src/platform/regular_file.cpp
  src/platform/search_path.cpp
  src/platform/sha256_stream.cpp
  src/platform/text.cpp)
