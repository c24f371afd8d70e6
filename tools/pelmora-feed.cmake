# pelmora-feed: a feed's rows as the window lists them, for scripts and tests.
add_executable(pelmora-feed pelmora-feed.cpp)
target_link_libraries(pelmora-feed PRIVATE pelmora_feedlisting pelmora_download pelmora_tooloutput
                      pelmora_warnings)
