# Byte-exact output shared by the command-line tools.
add_library(pelmora_tooloutput STATIC ${CMAKE_CURRENT_LIST_DIR}/ToolOutput.cpp)
target_include_directories(pelmora_tooloutput PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pelmora_tooloutput PRIVATE pelmora_warnings)

# lumxml: what the XML engine makes of a file (tokens, tree, saved form), for scripts and tests.
add_executable(lumxml ${CMAKE_CURRENT_LIST_DIR}/lumxml.cpp)
target_link_libraries(lumxml PRIVATE pelmora_xml pelmora_tooloutput pelmora_warnings)
