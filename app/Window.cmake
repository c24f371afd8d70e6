# The main window (Qt 6 Widgets) as a library the tests share, and the program over it.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(pelmora_window STATIC
    Application.cpp Application.h
    BusyCursor.cpp BusyCursor.h
    ClockLine.cpp ClockLine.h
    ErrorDisplay.cpp ErrorDisplay.h
    FeedText.cpp FeedText.h
    ListView.cpp ListView.h
    Unit1.cpp Unit1.h Unit1.ui
)
set_target_properties(pelmora_window PROPERTIES AUTOMOC ON AUTOUIC ON)
target_include_directories(pelmora_window PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pelmora_window
    PUBLIC Qt6::Widgets pelmora_xml
    PRIVATE pelmora_feedlisting pelmora_download pelmora_shellopen pelmora_warnings)

add_executable(pelmora main.cpp)
target_link_libraries(pelmora PRIVATE pelmora_window pelmora_warnings)
