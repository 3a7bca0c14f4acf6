# Lirvane's main window and start-up, and the program.
add_library(lirvane_main STATIC
  frmMain.cpp frmMain.h
  basMain.cpp basMain.h
)
target_include_directories(lirvane_main PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lirvane_main PUBLIC lirvane_runs lirvane_settings lirvane_dialogs lirvane_about
                      lirvane_workbook lirvane_data lirvane_routines nusk_win Qt6::Widgets)

# The program file is named as delivered; the workbook templates go beside it.
add_executable(Lirvane WIN32 main.cpp)
target_include_directories(Lirvane PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(Lirvane PRIVATE lirvane_main)
set_target_properties(Lirvane PROPERTIES OUTPUT_NAME Lirvane RUNTIME_OUTPUT_DIRECTORY ${NUSK_PROGRAM_DIR})
add_dependencies(Lirvane nusk_templates)
