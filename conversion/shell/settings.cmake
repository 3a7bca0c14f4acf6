# Lirvane's folder settings (the folders, their window and the folder picker)
# and the main window's lists of project databases and workbooks.
add_library(lirvane_settings STATIC
  clsEnviron.cpp clsEnviron.h
  frmEnvison.cpp frmEnvison.h
  frmSelectFolder.cpp frmSelectFolder.h
  ProjectLists.cpp ProjectLists.h
)
target_include_directories(lirvane_settings PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lirvane_settings PUBLIC lirvane_data lirvane_routines lirvane_workbook nusk_win nusk_winsys
                      Qt6::Widgets)
