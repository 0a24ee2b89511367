# Install rules and the package VoMaterialToolkit, installed below the prefix and
# exported from the build tree alike:
#   bin/                       the DLLs and the host program on Windows, with the GCC
#                              runtime DLLs (vo_ship_windows_runtime); the host program
#                              elsewhere
#   lib/                       the libraries (import libraries on Windows); a Debug
#                              build's carry the postfix d, so both install side by side
#   include/VoMaterialToolkit/ the toolkit's headers; include/VoEngine/ the engine's
#   lib/cmake/VoMaterialToolkit/ (and lib/cmake/VoEngine/) the package configuration,
#                              which picks each configuration's libraries
#   lib/pkgconfig/             VoMaterialToolkit.pc and VoEngine.pc
#   share/VoMaterialToolkit/sample/ the sample tree that the host program runs on (with
#                              the host program; sample/CMakeLists.txt)
#   share/doc/VoMaterialToolkit/ README.md, CHANGELOG.md and the reference pages docs/
# A host writes find_package(VoMaterialToolkit CONFIG REQUIRED) and links
# VoMaterialToolkit::VoMaterialToolkit, which carries the include directories and the
# engine libraries. cpack packs the same files into an archive: a ZIP from a Windows
# build, a TGZ elsewhere.
include(CMakePackageConfigHelpers)

set(vo_config_destination ${CMAKE_INSTALL_LIBDIR}/cmake/VoMaterialToolkit)

install(TARGETS VoMaterialToolkit EXPORT VoMaterialToolkitTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${VO_TOOLKIT_PUBLIC_HEADERS}
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/VoMaterialToolkit)
# The front page keeps its links to the reference pages beside it.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
  FILES_MATCHING PATTERN "*.md")
if(VO_BUILD_TOOLS)
  install(TARGETS VoMaterialHost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT VoMaterialToolkitTargets NAMESPACE VoMaterialToolkit::
  DESTINATION ${vo_config_destination})
export(EXPORT VoMaterialToolkitTargets NAMESPACE VoMaterialToolkit::
  FILE ${PROJECT_BINARY_DIR}/VoMaterialToolkitTargets.cmake)
if(VO_ENGINE_INCLUDE_DIRS)
  install(FILES ${PROJECT_BINARY_DIR}/VoEngineFromPaths.cmake
    DESTINATION ${vo_config_destination})
endif()

# One template for both: they differ in how they find the engine.
set(VO_CONFIG_ENGINE "${VO_PACKAGE_ENGINE}")
configure_package_config_file(cmake/VoMaterialToolkitConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/VoMaterialToolkitConfig.cmake
  INSTALL_DESTINATION ${vo_config_destination})
set(VO_CONFIG_ENGINE "${VO_BUILD_TREE_ENGINE}")
configure_package_config_file(cmake/VoMaterialToolkitConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VoMaterialToolkitConfig.cmake
  INSTALL_DESTINATION ${PROJECT_BINARY_DIR})
vo_abi_version(${PROJECT_VERSION} vo_soversion vo_compatibility)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VoMaterialToolkitConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY ${vo_compatibility})
install(FILES ${PROJECT_BINARY_DIR}/package/VoMaterialToolkitConfig.cmake
  ${PROJECT_BINARY_DIR}/VoMaterialToolkitConfigVersion.cmake
  DESTINATION ${vo_config_destination})

# For builds by other tools than CMake: VoMaterialToolkit.pc (beside the engine's
# VoEngine.pc, or naming the engine given by paths).
vo_install_pkg_config(VoMaterialToolkit DESCRIPTION "${PROJECT_DESCRIPTION}"
  VERSION ${PROJECT_VERSION} INCLUDE_DIR VoMaterialToolkit LIBRARIES VoMaterialToolkit
  ${VO_PKG_CONFIG_ENGINE})

# The archive of what the install puts into a prefix, named after the version, the
# platform and the build type: cpack in the build folder makes it.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(vo_package_system win32)
else()
  set(CPACK_GENERATOR TGZ)
  string(TOLOWER ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR} vo_package_system)
endif()
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${vo_package_system})
if(CMAKE_BUILD_TYPE)
  string(APPEND CPACK_PACKAGE_FILE_NAME -${CMAKE_BUILD_TYPE})
endif()
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/")
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
