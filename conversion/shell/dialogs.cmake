# Lirvane's run windows: the progress window and the table choice dialogs.
add_library(lirvane_dialogs STATIC
  frmGauge.cpp frmGauge.h
  frmChoice.cpp frmChoice.h
)
target_include_directories(lirvane_dialogs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lirvane_dialogs PUBLIC lirvane_workbook lirvane_routines nusk_win Qt6::Widgets)
