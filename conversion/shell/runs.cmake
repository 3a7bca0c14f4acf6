# Lirvane's runs: the export and import drivers.
add_library(lirvane_runs STATIC RunDrivers.cpp RunDrivers.h)
target_include_directories(lirvane_runs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lirvane_runs PUBLIC lirvane_dialogs lirvane_settings lirvane_workbook lirvane_formulas
                      lirvane_data lirvane_routines nusk_win Qt6::Widgets)
