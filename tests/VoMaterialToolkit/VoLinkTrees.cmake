# Makes the trees of links that the Windows build's finder tests walk under wine: the test
# process there cannot make links, but wine lists the host's links as reparse points.
# Run by CTest as a fixture with -DDIR=<folder>.
#   chain/c00 .. chain/c16   each holds f.dl9; each but the last two links, a and b, to
#                            the next: 2^16 paths lead to c16
#   m/Lib/VC80               holds x.dl9 and the link up to its parent m/Lib (y.dl9)
if(NOT DIR)
  message(FATAL_ERROR "DIR is needed")
endif()
file(REMOVE_RECURSE "${DIR}")
foreach(i RANGE 16)
  string(LENGTH "${i}" digits)
  if(digits EQUAL 1)
    set(name "c0${i}")
  else()
    set(name "c${i}")
  endif()
  file(WRITE "${DIR}/chain/${name}/f.dl9" "")
  if(i GREATER 0)
    foreach(link a b)
      file(CREATE_LINK "../${name}" "${DIR}/chain/${previous}/${link}" SYMBOLIC)
    endforeach()
  endif()
  set(previous "${name}")
endforeach()
file(WRITE "${DIR}/m/Lib/VC80/x.dl9" "")
file(WRITE "${DIR}/m/Lib/y.dl9" "")
file(CREATE_LINK ".." "${DIR}/m/Lib/VC80/up" SYMBOLIC)
