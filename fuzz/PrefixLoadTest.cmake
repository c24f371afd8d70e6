# Every prefix of every test fixture, loaded from a block of exactly its size; the sanitizer
# build of the tests turns any read past an end into a failure. Included by tests/CMakeLists.txt
# after pelmora_add_test is defined.
set(prefixload_roots
    "${PROJECT_SOURCE_DIR}/tests:${PROJECT_SOURCE_DIR}/samples:${PROJECT_SOURCE_DIR}/fuzz/corpus")

add_executable(prefixload_test ${CMAKE_CURRENT_LIST_DIR}/PrefixLoadTest.cpp)
target_link_libraries(prefixload_test PRIVATE pelmora_xml GTest::gtest_main pelmora_warnings)
target_compile_definitions(prefixload_test PRIVATE
    PELMORA_PREFIX_FIXTURE_ROOTS="${prefixload_roots}"
    PELMORA_PREFIX_NAME_BASE="${PROJECT_SOURCE_DIR}")
pelmora_add_test(prefixload_test engine)
