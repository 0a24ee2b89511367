# The engine libraries the toolkit builds against, as the targets VoEngine::VoSystem,
# VoEngine::VoMain and VoEngine::VoPluginEntry: the stand-in in engine/, built here.
#
# Sets VO_PACKAGE_ENGINE and VO_BUILD_TREE_ENGINE to the text by which the installed and
# the build tree's package configuration find the engine.
add_subdirectory(engine)
get_target_property(VO_STAND_IN_VERSION VoSystem VERSION)
# The stand-in is installed beside the toolkit; the toolkit takes that copy only.
set(VO_PACKAGE_ENGINE "find_dependency(VoEngine ${VO_STAND_IN_VERSION} EXACT CONFIG
  PATHS \"\${CMAKE_CURRENT_LIST_DIR}/../VoEngine\" NO_DEFAULT_PATH)")
set(VO_BUILD_TREE_ENGINE "find_dependency(VoEngine ${VO_STAND_IN_VERSION} EXACT CONFIG
  PATHS \"${PROJECT_BINARY_DIR}/engine\" NO_DEFAULT_PATH)")
