# Raxo's master database raxo.mst from a readable seed (master/raxo.txt).
add_library(nusk_master_maker STATIC master/master_maker.cpp master/master_maker.h)
target_include_directories(nusk_master_maker PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(nusk_master_maker PUBLIC raxo_variables nusk_project_maker nusk_catalogue nusk_dao Qt6::Core)

add_executable(nusk_make_master master/make_master.cpp)
target_include_directories(nusk_make_master PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(nusk_make_master PRIVATE nusk_master_maker)
set_target_properties(nusk_make_master PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${NUSK_PROGRAM_DIR})

# The seed goes beside the program (copied again whenever it changes); its
# project line points at the sample descriptions there.
file(GLOB nusk_master_seeds CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/master/*.txt)
foreach(seed ${nusk_master_seeds})
  get_filename_component(name ${seed} NAME)
  configure_file(${seed} ${NUSK_PROGRAM_DIR}/master/${name} COPYONLY)
endforeach()
