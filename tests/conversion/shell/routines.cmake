nusk_add_test(routines_test SOURCES routines_test.cpp LIBS lirvane_routines)
nusk_add_test(about_test SOURCES about_test.cpp LIBS lirvane_about Qt6::Test)
