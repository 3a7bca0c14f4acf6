# Report production: the production itself and its dialog.
add_library(raxo_report STATIC
  ${CMAKE_CURRENT_LIST_DIR}/report_production.cpp ${CMAKE_CURRENT_LIST_DIR}/report_production.h
  ${CMAKE_CURRENT_LIST_DIR}/frmNewReport.cpp ${CMAKE_CURRENT_LIST_DIR}/frmNewReport.h
)
target_include_directories(raxo_report PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(raxo_report PUBLIC raxo_variables raxo_editor nusk_dao nusk_richedit nusk_win Qt6::Widgets)
