nusk_add_test(raxo_report_test
  SOURCES produce_test.cpp new_report_test.cpp report_fixture.h
  LIBS raxo_report raxo_variables SQLite::SQLite3 Qt6::Test)
nusk_add_test(raxo_samples_report_test
  SOURCES samples_test.cpp
  LIBS raxo_report Qt6::Test)
add_dependencies(raxo_samples_report_test nusk_make_master nusk_make_rtf_templates nusk_make_project)
