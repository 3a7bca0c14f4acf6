nusk_add_test(settings_test SOURCES settings_test.cpp LIBS lirvane_settings Qt6::Test)
add_dependencies(settings_test nusk_templates)
