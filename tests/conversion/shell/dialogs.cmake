nusk_add_test(dialogs_test SOURCES dialogs_test.cpp LIBS lirvane_dialogs Qt6::Test)
