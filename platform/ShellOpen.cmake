# The desktop's link opener for the window (Qt Gui only).
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_library(pelmora_shellopen STATIC ShellOpen.cpp ShellOpen.h)
target_include_directories(pelmora_shellopen PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pelmora_shellopen PUBLIC Qt6::Gui PRIVATE pelmora_warnings)
