# Project data of Lirvane: database access, whole-table requests, the
# appraisal-table model and the table array.
add_library(lirvane_data STATIC
  clsDbFunc.cpp clsDbFunc.h
  basReadWrite.cpp basReadWrite.h
  basDBMSTGlobal.cpp basDBMSTGlobal.h
  clsTable.cpp clsTable.h
)
target_include_directories(lirvane_data PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lirvane_data PUBLIC nusk_dao nusk_catalogue lirvane_routines nusk_win Qt6::Core)
