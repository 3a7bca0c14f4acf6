# Rich-text control: load, save and find over a large template.
add_executable(bench_richedit ${CMAKE_CURRENT_LIST_DIR}/richedit/bench_richedit.cpp)
target_link_libraries(bench_richedit PRIVATE nusk_richedit)
