# The download routine over libcurl's easy interface.
find_package(CURL REQUIRED)
add_library(pelmora_download STATIC Download.cpp)
target_include_directories(pelmora_download PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pelmora_download PRIVATE CURL::libcurl pelmora_warnings)
