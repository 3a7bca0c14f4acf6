# Lirvane's detail export and import of a 30,000-row table and the
# declaration export of a whole project, through the sheet writers and
# readers and the workbook library.
add_executable(bench_lirvane lirvane/bench_lirvane.cpp)
target_include_directories(bench_lirvane PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_lirvane PRIVATE lirvane_workbook lirvane_formulas lirvane_data nusk_project_maker
                      nusk_win Qt6::Core)
target_compile_definitions(bench_lirvane PRIVATE NUSK_PROGRAM_DIR="${NUSK_PROGRAM_DIR}")
add_dependencies(bench_lirvane nusk_templates nusk_make_project)
