# The ABI version of VERSION in OUT_SOVERSION, and in OUT_COMPATIBILITY the package
# versions that share it: MAJOR, or MAJOR.MINOR before 1.0, when every minor release may
# change the ABI. Used by the build and by the package tests alike.
function(vo_abi_version VERSION OUT_SOVERSION OUT_COMPATIBILITY)
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" matched "${VERSION}")
  if(CMAKE_MATCH_1 EQUAL 0)
    set(${OUT_SOVERSION} ${CMAKE_MATCH_1}.${CMAKE_MATCH_2} PARENT_SCOPE)
    set(${OUT_COMPATIBILITY} SameMinorVersion PARENT_SCOPE)
  else()
    set(${OUT_SOVERSION} ${CMAKE_MATCH_1} PARENT_SCOPE)
    set(${OUT_COMPATIBILITY} SameMajorVersion PARENT_SCOPE)
  endif()
endfunction()
