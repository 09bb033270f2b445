# Sources and tests of this service.
target_sources(quirevale_core PRIVATE
  src/services/journal/journal_store.cpp)

if(QUIREVALE_TESTS)
  qv_add_test(journal_test tests/host/journal_test.cpp)
endif()
