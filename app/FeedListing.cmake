# The two listing passes over a loaded feed, free of any toolkit.
add_library(pelmora_feedlisting STATIC FeedListing.cpp)
target_link_libraries(pelmora_feedlisting PUBLIC pelmora_xml PRIVATE pelmora_warnings)
