nusk_add_test(raxo_variables_test
  SOURCES master_test.cpp picker_test.cpp make_master_test.cpp add_var_test.cpp var_set_test.cpp
  LIBS raxo_variables nusk_master_maker nusk_project_maker SQLite::SQLite3 Qt6::Test)
add_dependencies(raxo_variables_test nusk_make_master)
