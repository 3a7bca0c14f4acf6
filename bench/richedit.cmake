# Rich-text control: load, save, find and replace over a large template.
add_executable(bench_richedit ${CMAKE_CURRENT_LIST_DIR}/richedit/bench_richedit.cpp)
target_include_directories(bench_richedit PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_richedit PRIVATE nusk_richedit)
