# Lirvane's detail export and import of a 30,000-row table, through the
# sheet writers and readers and the workbook library and through the main
# window (offscreen), and the declaration export of a whole project.
add_executable(bench_lirvane lirvane/bench_lirvane.cpp)
target_include_directories(bench_lirvane PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_lirvane PRIVATE lirvane_main lirvane_runs lirvane_workbook lirvane_formulas lirvane_data nusk_project_maker
                      nusk_win Qt6::Widgets)
target_compile_definitions(bench_lirvane PRIVATE NUSK_PROGRAM_DIR="${NUSK_PROGRAM_DIR}")
add_dependencies(bench_lirvane nusk_templates nusk_make_project)
