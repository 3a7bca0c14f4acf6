nusk_add_test(main_test SOURCES main_test.cpp LIBS lirvane_main nusk_project_maker Qt6::Test)
add_dependencies(main_test Lirvane nusk_templates nusk_lirvane_folders)
