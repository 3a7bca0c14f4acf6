# The registry store with many keys and values: 40,000 keys below one key,
# 100,000 values in one key, and a key path of the greatest depth.
add_executable(registry_bench registry/registry_bench.cpp)
target_include_directories(registry_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(registry_bench PRIVATE nusk_winsys Qt6::Core)
