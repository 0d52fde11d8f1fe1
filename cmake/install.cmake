# The installable library: zelvor::zelvor (libzelvor, static or shared as
# BUILD_SHARED_LIBS says) and zelvor::main (a main() that calls WinMain, for
# programs written the Windows way), their public headers under
# include/zelvor/ in the source tree's subsystem folders, a CMake package and
# pkg-config files.
#
# The library is made of the objects the project builds anyway (the platform
# layer and the core), so tests and programs
# inside the project keep linking the internal libraries, which reach parts
# the public API does not show.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(zelvor_parts zelvor_platform zelvor_core)
add_library(zelvor_library)
foreach(part ${zelvor_parts})
  target_sources(zelvor_library PRIVATE $<TARGET_OBJECTS:${part}>)
  # Only what runtime/api.h marks ZELVOR_API leaves the library.
  set_target_properties(${part} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(BUILD_SHARED_LIBS)
    target_compile_definitions(${part} PRIVATE ZELVOR_SHARED ZELVOR_BUILDING)
  endif()
endforeach()
add_library(zelvor::zelvor ALIAS zelvor_library)
set_target_properties(zelvor_library PROPERTIES
  OUTPUT_NAME zelvor
  EXPORT_NAME zelvor
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
target_compile_features(zelvor_library INTERFACE cxx_std_20)
if(BUILD_SHARED_LIBS)
  target_compile_definitions(zelvor_library INTERFACE ZELVOR_SHARED)
endif()
if(BUILD_SHARED_LIBS AND WIN32)
  # zelvor.dll, as Windows names libraries, beside its import library
  # libzelvor.dll.a.
  set_target_properties(zelvor_library PROPERTIES PREFIX "")
elseif(BUILD_SHARED_LIBS)
  # Only names in namespace zelvor leave the shared library (cmake/zelvor.map).
  set(zelvor_symbol_map ${PROJECT_SOURCE_DIR}/cmake/zelvor.map)
  target_link_options(zelvor_library PRIVATE "LINKER:--version-script=${zelvor_symbol_map}")
  set_property(TARGET zelvor_library APPEND PROPERTY LINK_DEPENDS ${zelvor_symbol_map})
endif()

# A client includes <zelvor/screen/screen.h>: in the build tree through a
# folder whose zelvor/ is the source tree, once installed from include/.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/include)
file(CREATE_LINK ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/include/zelvor SYMBOLIC)
target_include_directories(zelvor_library INTERFACE
  $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
  $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/generated>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# What the parts link to outside the project (libpng, the window system,
# threads), read from the parts themselves so that it is stated once.
set(zelvor_dependencies "")
foreach(part zelvor_platform zelvor_core)
  get_target_property(libraries ${part} LINK_LIBRARIES)
  list(APPEND zelvor_dependencies ${libraries})
endforeach()
list(REMOVE_ITEM zelvor_dependencies zelvor_platform zelvor_core)
list(REMOVE_DUPLICATES zelvor_dependencies)
target_link_libraries(zelvor_library PRIVATE ${zelvor_dependencies})

# Where the C run-time calls main, zelvor::main calls WinMain; on Windows the
# run-time calls WinMain itself and zelvor::main adds nothing.
get_target_property(zelvor_winmain_type zelvor_winmain TYPE)
if(zelvor_winmain_type STREQUAL "STATIC_LIBRARY")
  add_library(zelvor_main STATIC $<TARGET_OBJECTS:zelvor_winmain>)
else()
  add_library(zelvor_main INTERFACE)
endif()
add_library(zelvor::main ALIAS zelvor_main)
set_target_properties(zelvor_main PROPERTIES EXPORT_NAME main)
target_link_libraries(zelvor_main INTERFACE zelvor_library)

# Headers: the API a client uses, and what its declarations need. What only
# the frame cycle and the project's own tests use (threads and locks, band
# buffers, the in-memory window's hooks, the drawing code's shortcut past
# IImage's virtual calls) stays inside, reached from the source tree's root.
set(zelvor_public_headers
  screen/pixel_memory.h screen/screen.h
  sprites/fill_rect_sprite.h sprites/image_sprite.h sprites/sprite.h
  image/file_stream_reader.h image/image.h image/image_loader.h image/load_image.h image/picture_failure.h
  image/pixel_lock.h image/png_loader.h image/stream_reader.h
  pixels/blend.h pixels/colour.h pixels/rect.h
  runtime/api.h runtime/event.h runtime/exception.h
  platform/win32.h)
if(NOT WIN32)
  # Our own Windows services; on Windows the system's headers take their place.
  list(APPEND zelvor_public_headers platform/kernel_services.h platform/window_services.h)
endif()
foreach(header ${zelvor_public_headers})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zelvor/${folder} COMPONENT development)
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/generated/zelvor/version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zelvor
  COMPONENT development)

install(TARGETS zelvor_library zelvor_main EXPORT zelvor-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

set(zelvor_cmake_folder ${CMAKE_INSTALL_LIBDIR}/cmake/zelvor)
install(EXPORT zelvor-targets NAMESPACE zelvor:: DESTINATION ${zelvor_cmake_folder} COMPONENT development)
# Spelt out as a boolean: BUILD_SHARED_LIBS is often never set, and the
# package file must still know which kind of library it describes.
if(BUILD_SHARED_LIBS)
  set(zelvor_static_library FALSE)
else()
  set(zelvor_static_library TRUE)
endif()
# Windows has no libpng of its own to search for: a static package names the
# files of libpng and zlib it was built against, for the package file to offer
# FindPNG and FindZLIB (by their own cache entries) before they search.
set(zelvor_dependency_files "")
if(WIN32 AND zelvor_static_library)
  foreach(variable PNG_LIBRARY PNG_PNG_INCLUDE_DIR ZLIB_LIBRARY ZLIB_INCLUDE_DIR)
    list(APPEND zelvor_dependency_files ${variable} "${${variable}}")
  endforeach()
endif()
configure_package_config_file(cmake/zelvor-config.cmake.in ${PROJECT_BINARY_DIR}/zelvor-config.cmake
  INSTALL_DESTINATION ${zelvor_cmake_folder})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zelvor-config-version.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zelvor-config.cmake ${PROJECT_BINARY_DIR}/zelvor-config-version.cmake
  DESTINATION ${zelvor_cmake_folder} COMPONENT development)

# pkg-config: a static libzelvor brings its dependencies on the ordinary link
# line, a shared one only to static links. Where the C run-time calls WinMain
# itself, zelvor-main adds no library.
if(WIN32)
  set(zelvor_pc_packages "libpng")
  set(zelvor_pc_system_libraries "-luser32 -lgdi32 -lwinmm")
  set(zelvor_main_pc_libraries "")
else()
  set(zelvor_pc_packages "libpng x11 xext")
  set(zelvor_pc_system_libraries "-pthread")
  set(zelvor_main_pc_libraries "-L\${libdir} -lzelvor_main")
endif()
set(zelvor_pc_cflags "-I\${includedir}")
if(NOT BUILD_SHARED_LIBS)
  set(zelvor_pc_dependencies "Requires: ${zelvor_pc_packages}")
  set(zelvor_pc_libraries "-L\${libdir} -lzelvor ${zelvor_pc_system_libraries}")
elseif(WIN32)
  # zelvor.dll carries libpng and zlib inside: its clients need neither. Its
  # import library is named whole, as clients link with -static, under which
  # -lzelvor would look for libzelvor.a alone.
  set(zelvor_pc_dependencies "")
  set(zelvor_pc_libraries "-L\${libdir} -l:libzelvor.dll.a")
else()
  set(zelvor_pc_dependencies "Requires.private: ${zelvor_pc_packages}\nLibs.private: ${zelvor_pc_system_libraries}")
  set(zelvor_pc_libraries "-L\${libdir} -lzelvor")
endif()
# A client of a shared library gets ZELVOR_SHARED, as from the CMake package.
if(BUILD_SHARED_LIBS)
  string(APPEND zelvor_pc_cflags " -DZELVOR_SHARED")
endif()
foreach(file zelvor zelvor-main)
  configure_file(cmake/${file}.pc.in ${PROJECT_BINARY_DIR}/${file}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${file}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endforeach()
