# Lirvane's folder settings for a sample folder, set where the user has none.
add_executable(nusk_lirvane_folders ${CMAKE_CURRENT_SOURCE_DIR}/settings/lirvane_folders.cpp)
target_include_directories(nusk_lirvane_folders PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(nusk_lirvane_folders PRIVATE lirvane_settings nusk_win Qt6::Core)
set_target_properties(nusk_lirvane_folders PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${NUSK_PROGRAM_DIR})
