# Makes the trees of links that the Windows build's finder tests walk under wine: the test
# process there cannot make links, but wine lists the host's links as reparse points.
# Run by CTest as a fixture with -DDIR=<folder>.
#   chain/c00 .. chain/c16   each holds f.dl9 and s.vsh (one shader declaration); each
#                            but the last two links, a and b, to the next: 2^16 paths
#                            lead to c16
#   m/Lib/VC80               holds x.dl9 and the link up to its parent m/Lib (y.dl9)
#   inside/p, inside/r       pf.dl9 and rf.dl9, p.vsh and r.vsh (one declaration each),
#                            and links p/q to r and r/back to p
#   x, x/y                   fx.dl9 and fy.dl9, reached from w1 through l1 (to x/y) and l2
#                            (to x), and from w2 through l1 (to x) and l2 (to x/y)
# And names that hold a backslash, which wine hands on as they are, so that a path made
# of them leads elsewhere:
#   sep/m/Lib/VC80           the file ..\..\evil.dlm, the empty directory ..\..\Other, the
#                            file back\slash.dlm and the directory back with slash.dlm
#   sep/m                    evil.dlm and Other/o.dlm, which those paths would name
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
  file(WRITE "${DIR}/chain/${name}/s.vsh" "shader S\n")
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
file(WRITE "${DIR}/inside/p/pf.dl9" "")
file(WRITE "${DIR}/inside/r/rf.dl9" "")
file(WRITE "${DIR}/inside/p/p.vsh" "shader P\n")
file(WRITE "${DIR}/inside/r/r.vsh" "shader R\n")
file(CREATE_LINK "../r" "${DIR}/inside/p/q" SYMBOLIC)
file(CREATE_LINK "../p" "${DIR}/inside/r/back" SYMBOLIC)
file(WRITE "${DIR}/x/fx.dl9" "")
file(WRITE "${DIR}/x/y/fy.dl9" "")
file(MAKE_DIRECTORY "${DIR}/w1" "${DIR}/w2")
file(CREATE_LINK "../x/y" "${DIR}/w1/l1" SYMBOLIC)
file(CREATE_LINK "../x" "${DIR}/w1/l2" SYMBOLIC)
file(CREATE_LINK "../x" "${DIR}/w2/l1" SYMBOLIC)
file(CREATE_LINK "../x/y" "${DIR}/w2/l2" SYMBOLIC)
# CMake's file commands take a backslash for a separator: the shell makes these names.
set(sep "${DIR}/sep/m/Lib/VC80")
file(WRITE "${sep}/back/slash.dlm" "")
file(WRITE "${DIR}/sep/m/evil.dlm" "")
file(WRITE "${DIR}/sep/m/Other/o.dlm" "")
execute_process(COMMAND mkdir "${sep}/..\\..\\Other" RESULT_VARIABLE made)
execute_process(COMMAND touch "${sep}/..\\..\\evil.dlm" "${sep}/back\\slash.dlm"
  RESULT_VARIABLE touched)
if(NOT made EQUAL 0 OR NOT touched EQUAL 0)
  message(FATAL_ERROR "the names with a backslash cannot be made")
endif()
