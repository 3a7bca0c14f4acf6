# Raxo's sample report templates, and the tool that points Raxo's folder
# settings at the sample folders.
add_executable(nusk_make_rtf_templates ${CMAKE_CURRENT_SOURCE_DIR}/templates_rtf/make_rtf_templates.cpp)
target_include_directories(nusk_make_rtf_templates PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(nusk_make_rtf_templates PRIVATE nusk_richedit Qt6::Widgets)
set_target_properties(nusk_make_rtf_templates PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${NUSK_PROGRAM_DIR})

add_executable(nusk_raxo_folders ${CMAKE_CURRENT_SOURCE_DIR}/settings/raxo_folders.cpp)
target_include_directories(nusk_raxo_folders PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(nusk_raxo_folders PRIVATE raxo_editor Qt6::Core)
set_target_properties(nusk_raxo_folders PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${NUSK_PROGRAM_DIR})
