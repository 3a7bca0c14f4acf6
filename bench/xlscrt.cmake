# Workbook library benchmark: writes, saves, reopens and reads a large book.
add_executable(xlscrt_bench ${CMAKE_CURRENT_SOURCE_DIR}/xlscrt/xlscrt_bench.cpp)
target_include_directories(xlscrt_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(xlscrt_bench PRIVATE nusk_xlscrt)
