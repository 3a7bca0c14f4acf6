nusk_add_test(raxo_variables_test
  SOURCES master_test.cpp picker_test.cpp
  LIBS raxo_variables Qt6::Test)
