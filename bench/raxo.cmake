# Raxo's report production: a 2 MB template with 1,000 markers of 100
# variables filled from a generated project and saved as the report.
add_executable(bench_raxo ${CMAKE_CURRENT_LIST_DIR}/raxo/bench_raxo.cpp)
target_include_directories(bench_raxo PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_raxo PRIVATE raxo_report nusk_dao nusk_richedit Qt6::Gui)
