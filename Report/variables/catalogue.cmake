# The master database "raxo.mst", the variable catalogue window, its edit
# dialog and the variable picker.
add_library(raxo_variables STATIC
  ${CMAKE_CURRENT_LIST_DIR}/basMaster.cpp ${CMAKE_CURRENT_LIST_DIR}/basMaster.h
)
target_include_directories(raxo_variables PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(raxo_variables PUBLIC raxo_editor nusk_dao nusk_catalogue nusk_win Qt6::Widgets)
target_sources(raxo_variables PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/frmParamVarAdd.cpp ${CMAKE_CURRENT_LIST_DIR}/frmParamVarAdd.h
  ${CMAKE_CURRENT_LIST_DIR}/frmAddVar.cpp ${CMAKE_CURRENT_LIST_DIR}/frmAddVar.h
  ${CMAKE_CURRENT_LIST_DIR}/frmVarSet.cpp ${CMAKE_CURRENT_LIST_DIR}/frmVarSet.h
)
