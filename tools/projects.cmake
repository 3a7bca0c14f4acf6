# Sample project databases from readable descriptions (projects/*.txt).
add_library(nusk_project_maker STATIC projects/project_maker.cpp projects/project_maker.h)
target_include_directories(nusk_project_maker PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(nusk_project_maker PUBLIC nusk_dao nusk_catalogue Qt6::Core)

add_executable(nusk_make_project projects/make_project.cpp)
target_include_directories(nusk_make_project PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(nusk_make_project PRIVATE nusk_project_maker)
set_target_properties(nusk_make_project PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${NUSK_PROGRAM_DIR})

# The descriptions go beside the program, for "nusk_make_project <folder>"
# (copied again whenever one changes).
file(GLOB nusk_project_descriptions CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/projects/*.txt)
foreach(description ${nusk_project_descriptions})
  get_filename_component(name ${description} NAME)
  configure_file(${description} ${NUSK_PROGRAM_DIR}/projects/${name} COPYONLY)
endforeach()
