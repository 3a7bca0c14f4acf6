nusk_add_test(raxo_report_test
  SOURCES produce_test.cpp new_report_test.cpp report_fixture.h
  LIBS raxo_report raxo_variables Qt6::Test)
