# The engine libraries the toolkit builds against, as the targets VoEngine::VoSystem,
# VoEngine::VoMain and VoEngine::VoPluginEntry:
#
#   VO_ENGINE=bundled   the stand-in in engine/, built here (the default)
#   VO_ENGINE=external  an engine the host already has, found as the CMake package
#                       VoEngine (CMAKE_PREFIX_PATH or VoEngine_DIR), or, when
#                       VO_ENGINE_INCLUDE_DIRS is set, given by its header folders and
#                       its two libraries VO_ENGINE_VOSYSTEM_LIBRARY and
#                       VO_ENGINE_VOMAIN_LIBRARY (import libraries on Windows)
#
# Sets VO_ENGINE_HAS_STAND_IN when the engine's headers include the stand-in's controls
# and plugin entry points (VO_STAND_IN_HEADERS), which the tests and tools need, and
# VO_PACKAGE_ENGINE to the text by which the package configuration finds the engine.
set(VO_ENGINE bundled CACHE STRING "The engine libraries: bundled or external")
set_property(CACHE VO_ENGINE PROPERTY STRINGS bundled external)
set(VO_ENGINE_INCLUDE_DIRS "" CACHE STRING
  "External engine given by paths: the folders of its headers")
set(VO_ENGINE_VOSYSTEM_LIBRARY "" CACHE FILEPATH
  "External engine given by paths: the VoSystem library (import library on Windows)")
set(VO_ENGINE_VOMAIN_LIBRARY "" CACHE FILEPATH
  "External engine given by paths: the VoMain library (import library on Windows)")

set(VO_STAND_IN_HEADERS VoSystemStandIn.h VoMainStandIn.h VoPluginEntry.h)

if(VO_ENGINE STREQUAL "bundled")
  add_subdirectory(engine)
  get_target_property(VO_STAND_IN_VERSION VoSystem VERSION)
  set(VO_ENGINE_HAS_STAND_IN ON)
  # The stand-in is installed beside the toolkit; the toolkit takes that copy only.
  set(VO_PACKAGE_ENGINE "find_dependency(VoEngine ${VO_STAND_IN_VERSION} EXACT CONFIG
  PATHS \"\${CMAKE_CURRENT_LIST_DIR}/../VoEngine\" NO_DEFAULT_PATH)")
  set(VO_BUILD_TREE_ENGINE "find_dependency(VoEngine ${VO_STAND_IN_VERSION} EXACT CONFIG
  PATHS \"${PROJECT_BINARY_DIR}/engine\" NO_DEFAULT_PATH)")
  return()
elseif(NOT VO_ENGINE STREQUAL "external")
  message(FATAL_ERROR "VO_ENGINE is ${VO_ENGINE}; it must be bundled or external")
endif()

if(VO_ENGINE_INCLUDE_DIRS)
  foreach(library VOSYSTEM VOMAIN)
    if(NOT EXISTS "${VO_ENGINE_${library}_LIBRARY}")
      message(FATAL_ERROR "VO_ENGINE_INCLUDE_DIRS is set, so VO_ENGINE_${library}_LIBRARY "
        "must name the engine's library; it is \"${VO_ENGINE_${library}_LIBRARY}\"")
    endif()
  endforeach()
  # The same file makes the targets for the package configuration, with the same paths.
  configure_file(cmake/VoEngineFromPaths.cmake.in
    ${PROJECT_BINARY_DIR}/VoEngineFromPaths.cmake @ONLY)
  include(${PROJECT_BINARY_DIR}/VoEngineFromPaths.cmake)
  set(VO_PACKAGE_ENGINE "include(\"\${CMAKE_CURRENT_LIST_DIR}/VoEngineFromPaths.cmake\")")
  set(VO_BUILD_TREE_ENGINE "include(\"${PROJECT_BINARY_DIR}/VoEngineFromPaths.cmake\")")
  set(vo_engine_headers ${VO_ENGINE_INCLUDE_DIRS})
else()
  find_package(VoEngine CONFIG REQUIRED)
  foreach(target VoSystem VoMain)
    if(NOT TARGET VoEngine::${target})
      message(FATAL_ERROR "the package VoEngine in ${VoEngine_DIR} has no VoEngine::${target}")
    endif()
  endforeach()
  set(VO_PACKAGE_ENGINE "find_dependency(VoEngine CONFIG HINTS \"${VoEngine_DIR}\")")
  set(VO_BUILD_TREE_ENGINE "${VO_PACKAGE_ENGINE}")
  get_target_property(vo_engine_headers VoEngine::VoMain INTERFACE_INCLUDE_DIRECTORIES)
  get_target_property(vo_system_headers VoEngine::VoSystem INTERFACE_INCLUDE_DIRECTORIES)
  list(APPEND vo_engine_headers ${vo_system_headers})
endif()

set(VO_ENGINE_HAS_STAND_IN ON)
foreach(header IN LISTS VO_STAND_IN_HEADERS)
  set(found OFF)
  foreach(dir IN LISTS vo_engine_headers)
    if(EXISTS "${dir}/${header}")
      set(found ON)
    endif()
  endforeach()
  if(NOT found)
    set(VO_ENGINE_HAS_STAND_IN OFF)
  endif()
endforeach()

# Programs of this build find the engine's DLLs beside them, as the bundled engine's.
# An engine given by paths names its import libraries only: its DLLs are found the way
# Windows finds any (PATH, or beside the program).
if(WIN32 AND VO_MASTER_PROJECT AND NOT VO_ENGINE_INCLUDE_DIRS)
  add_custom_target(VoEngineRuntime ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:VoEngine::VoSystem>
      $<TARGET_FILE:VoEngine::VoMain> ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    COMMENT "Copying the engine's DLLs into ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
endif()
