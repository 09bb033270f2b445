target_sources(quirevale_core PRIVATE
  src/services/images/asset_naming.cpp
  src/services/images/image_assets.cpp
  src/services/images/image_format.cpp
  src/services/images/image_header.cpp
  src/services/images/picture_file.cpp
  src/services/images/picture_references.cpp
  src/services/images/unicode_alnum.cpp)

if(QUIREVALE_TESTS)
  qv_add_test(images_test
    tests/host/image_header_test.cpp
    tests/host/image_naming_test.cpp
    tests/host/image_assets_test.cpp
    tests/host/picture_references_test.cpp)
endif()
