nusk_add_test(raxo_dialogs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/find_test.cpp ${CMAKE_CURRENT_LIST_DIR}/font_set_test.cpp
  LIBS raxo_dialogs Qt6::Test)
