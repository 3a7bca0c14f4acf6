# Shared routines of Lirvane (registry, INI file, conversions, text fitting).
add_library(lirvane_routines STATIC
  basRegister.h
  basReadIni.cpp basReadIni.h
  basMisc.cpp basCommonFun.cpp basMisc.h
)
target_include_directories(lirvane_routines PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lirvane_routines PUBLIC nusk_winsys nusk_win Qt6::Core Qt6::Gui Qt6::Widgets)

# The about window.
add_library(lirvane_about STATIC frmAbout.cpp frmAbout.h)
target_include_directories(lirvane_about PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lirvane_about PUBLIC lirvane_routines nusk_winsys Qt6::Widgets)
target_compile_definitions(lirvane_about PRIVATE
  LIRVANE_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  LIRVANE_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  LIRVANE_VERSION_PATCH=${PROJECT_VERSION_PATCH})
