# Part of the package configurations VoMaterialToolkitConfig.cmake and VoEngineConfig.cmake,
# for the imported targets named in _vo_imported_targets: a host's Release, RelWithDebInfo
# and MinSizeRel builds and a build without a build type link the optimised libraries of
# the prefix, the ones of its own build type first, never the Debug ones while an
# optimised configuration is installed. Without this CMake takes the
# first configuration it imported, which is Debug when Debug and Release are installed
# side by side. A host that maps a configuration itself (CMAKE_MAP_IMPORTED_CONFIG_...)
# keeps its map. The empty entry at the end is a location without a configuration.
foreach(_vo_target IN LISTS _vo_imported_targets)
  get_target_property(_vo_imported ${_vo_target} IMPORTED_CONFIGURATIONS)
  if(NOT _vo_imported)
    continue()
  endif()
  foreach(_vo_config RELEASE RELWITHDEBINFO MINSIZEREL NOCONFIG)
    get_target_property(_vo_map ${_vo_target} MAP_IMPORTED_CONFIG_${_vo_config})
    if(NOT _vo_map)
      set(_vo_map ${_vo_config} RELEASE RELWITHDEBINFO MINSIZEREL ${_vo_imported})
      list(REMOVE_DUPLICATES _vo_map)
      set_property(TARGET ${_vo_target}
        PROPERTY MAP_IMPORTED_CONFIG_${_vo_config} "${_vo_map};")
    endif()
  endforeach()
endforeach()
unset(_vo_imported_targets)
unset(_vo_imported)
unset(_vo_config)
unset(_vo_map)
unset(_vo_target)
