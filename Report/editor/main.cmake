# Raxo's main window and template document windows, and the program.
add_library(raxo_main STATIC
  ${CMAKE_CURRENT_LIST_DIR}/frmMain.cpp ${CMAKE_CURRENT_LIST_DIR}/frmMain.h
  ${CMAKE_CURRENT_LIST_DIR}/frmMain_files.cpp ${CMAKE_CURRENT_LIST_DIR}/frmMain_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmChild.cpp ${CMAKE_CURRENT_LIST_DIR}/frmChild.h
)
target_include_directories(raxo_main PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(raxo_main PUBLIC raxo_editor nusk_richedit nusk_winsys nusk_win Qt6::Widgets Qt6::PrintSupport)

# The main window with the windows of the reference variables hooked in.
add_library(raxo_program STATIC
  ${CMAKE_CURRENT_LIST_DIR}/RaxoProgram.cpp ${CMAKE_CURRENT_LIST_DIR}/RaxoProgram.h
)
target_include_directories(raxo_program PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(raxo_program PUBLIC raxo_main raxo_dialogs raxo_variables raxo_report)

# The program file is named as delivered.
add_executable(Raxo WIN32 ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_include_directories(Raxo PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(Raxo PRIVATE raxo_program)
set_target_properties(Raxo PROPERTIES OUTPUT_NAME Raxo RUNTIME_OUTPUT_DIRECTORY ${NUSK_PROGRAM_DIR})
