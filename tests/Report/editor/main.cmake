nusk_add_test(raxo_main_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/documents_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/commands_test.cpp ${CMAKE_CURRENT_LIST_DIR}/busy_and_paths_test.cpp
  LIBS raxo_main Qt6::Test)
nusk_add_test(raxo_samples_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sample_templates_test.cpp
  LIBS raxo_editor nusk_richedit)
add_dependencies(raxo_samples_test nusk_make_rtf_templates nusk_raxo_folders)
nusk_add_test(raxo_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp
  LIBS raxo_program Qt6::Test)
