nusk_add_test(lirvane_data_test SOURCES data_test.cpp LIBS lirvane_data)
