# Raxo's find-and-replace window and font dialog.
add_library(raxo_dialogs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/frmFind.cpp ${CMAKE_CURRENT_LIST_DIR}/frmFind.h
  ${CMAKE_CURRENT_LIST_DIR}/frmFontSet.cpp ${CMAKE_CURRENT_LIST_DIR}/frmFontSet.h
)
target_include_directories(raxo_dialogs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(raxo_dialogs PUBLIC raxo_editor nusk_richedit Qt6::Widgets)
