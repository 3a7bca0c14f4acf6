nusk_add_test(runs_test
  SOURCES runs_test.cpp ${CMAKE_SOURCE_DIR}/tests/platform/xlscrt/xlrd_dump.cpp
  LIBS lirvane_runs nusk_project_maker Qt6::Test)
# The runs open the templates the build writes.
add_dependencies(runs_test nusk_templates)
