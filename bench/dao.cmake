# Whole-table writes and reads of a project database: 100,000 rows of a
# 12-column data table through WriteTableRows and ReadTableRows.
add_executable(dao_bench dao/dao_bench.cpp)
target_include_directories(dao_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(dao_bench PRIVATE lirvane_data nusk_dao Qt6::Core)
