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
  set(VO_PKG_CONFIG_ENGINE REQUIRES "VoEngine = ${VO_STAND_IN_VERSION}")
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
  set(VO_PKG_CONFIG_ENGINE LIBS ${VO_ENGINE_VOMAIN_LIBRARY} ${VO_ENGINE_VOSYSTEM_LIBRARY} CFLAGS)
  foreach(dir IN LISTS VO_ENGINE_INCLUDE_DIRS)
    list(APPEND VO_PKG_CONFIG_ENGINE -I${dir})
  endforeach()
else()
  find_package(VoEngine CONFIG REQUIRED)
  foreach(target VoSystem VoMain)
    if(NOT TARGET VoEngine::${target})
      message(FATAL_ERROR "the package VoEngine in ${VoEngine_DIR} has no VoEngine::${target}")
    endif()
  endforeach()
  # The package records the engine's version it was built against, and accepts the
  # versions of the same ABI (vo_abi_version: the same minor version before 1.0), and
  # hints at the engine's folder relative to its own, so that the two can move together.
  set(vo_engine_request "")
  if(VoEngine_VERSION MATCHES "^([0-9]+)\\.([0-9]+)")
    vo_abi_version(${VoEngine_VERSION} vo_engine_abi vo_engine_compatibility)
    if(vo_engine_compatibility STREQUAL "SameMinorVersion")
      math(EXPR vo_next "${CMAKE_MATCH_2} + 1")
      set(vo_engine_next ${CMAKE_MATCH_1}.${vo_next})
    else()
      math(EXPR vo_next "${CMAKE_MATCH_1} + 1")
      set(vo_engine_next ${vo_next})
    endif()
    set(vo_engine_request "${VoEngine_VERSION}...<${vo_engine_next}")
    set(VO_PKG_CONFIG_ENGINE REQUIRES
      "VoEngine >= ${VoEngine_VERSION}, VoEngine < ${vo_engine_next}")
  else()
    message(WARNING "the package VoEngine in ${VoEngine_DIR} has no version: the "
      "toolkit's package takes any version")
    set(VO_PKG_CONFIG_ENGINE REQUIRES VoEngine)
  endif()
  file(RELATIVE_PATH vo_installed_hint
    ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/cmake/VoMaterialToolkit ${VoEngine_DIR})
  file(RELATIVE_PATH vo_build_tree_hint ${PROJECT_BINARY_DIR} ${VoEngine_DIR})
  set(VO_PACKAGE_ENGINE "find_dependency(VoEngine ${vo_engine_request} CONFIG
  HINTS \"\${CMAKE_CURRENT_LIST_DIR}/${vo_installed_hint}\")")
  set(VO_BUILD_TREE_ENGINE "find_dependency(VoEngine ${vo_engine_request} CONFIG
  HINTS \"\${CMAKE_CURRENT_LIST_DIR}/${vo_build_tree_hint}\")")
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
