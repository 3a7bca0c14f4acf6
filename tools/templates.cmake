# The four workbook templates that Lirvane copies for an export, written by
# our own generator into the program folder at every build.
add_executable(nusk_make_templates ${CMAKE_CURRENT_SOURCE_DIR}/templates/make_templates.cpp)
target_include_directories(nusk_make_templates PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(nusk_make_templates PRIVATE nusk_xlscrt)

set(NUSK_TEMPLATE_FILES
  ${NUSK_PROGRAM_DIR}/Template.MST
  ${NUSK_PROGRAM_DIR}/TemplatA.MST
  ${NUSK_PROGRAM_DIR}/TempB1.MST
  ${NUSK_PROGRAM_DIR}/TempB2.MST)
add_custom_command(
  OUTPUT ${NUSK_TEMPLATE_FILES}
  COMMAND nusk_make_templates ${NUSK_PROGRAM_DIR}
  DEPENDS nusk_make_templates
  COMMENT "Writing the workbook templates"
  VERBATIM)
add_custom_target(nusk_templates ALL DEPENDS ${NUSK_TEMPLATE_FILES})
