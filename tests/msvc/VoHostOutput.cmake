# The Microsoft-ABI build's host program on its sample tree, beside the mingw-w64 build's.
# CTest calls it as
#   cmake -DHOST=<program> -DEMULATOR=<runner> -DCASE=<case> -DWORK_DIR=<folder>
#     [-DPYTHON=<python3> -DJSON_CHECK=<VoJsonStrict.py>] [-DOTHER_HOST=<program>]
#     -P VoHostOutput.cmake
# Cases:
#   strict-json  the JSON of a run that shows everything, read by a strict reader.
#   compare      each command line run by both programs, each on its own build's sample
#                tree (the same sources): their exit status, standard output and standard
#                error must be the same once each tree's path and the system's texts are
#                masked. OTHER_HOST is the mingw-w64 build's program; without it (empty)
#                the case is skipped with a message, and one that does not exist fails.

cmake_policy(VERSION 3.16)

if(NOT HOST OR NOT CASE OR NOT WORK_DIR)
  message(FATAL_ERROR "HOST, CASE and WORK_DIR are needed")
endif()

set(everything --json --list --scene --boxes --find Stone --find Chrome
  --app-string Stone=grey)

# Runs PROGRAM with ARGN; sets status, out and err in the caller.
function(run program)
  execute_process(COMMAND ${EMULATOR} ${program} ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  set(status "${result}" PARENT_SCOPE)
  set(out "${output}" PARENT_SCOPE)
  set(err "${error}" PARENT_SCOPE)
endfunction()

if(CASE STREQUAL "strict-json")
  if(NOT PYTHON OR NOT JSON_CHECK)
    message(FATAL_ERROR "PYTHON and JSON_CHECK are needed")
  endif()
  file(REMOVE_RECURSE "${WORK_DIR}")
  file(MAKE_DIRECTORY "${WORK_DIR}")
  execute_process(COMMAND ${EMULATOR} ${HOST} ${everything}
    OUTPUT_FILE "${WORK_DIR}/everything.json" RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status STREQUAL "1")
    message(SEND_ERROR "exit status ${status}, expected 1; standard error:\n${err}")
  endif()
  execute_process(COMMAND ${PYTHON} ${JSON_CHECK} "${WORK_DIR}/everything.json"
    RESULT_VARIABLE read OUTPUT_VARIABLE problem ERROR_VARIABLE problem)
  if(NOT read STREQUAL "0")
    message(SEND_ERROR "the JSON is not strict JSON: ${problem}")
  endif()
  file(REMOVE_RECURSE "${WORK_DIR}")

elseif(CASE STREQUAL "compare")
  if(NOT OTHER_HOST)
    message("SKIPPED: no mingw-w64 build's host program to compare with "
      "(VO_MINGW_HOST names one: scripts/test.sh passes the win32 suite's)")
    return()
  endif()
  if(NOT EXISTS "${OTHER_HOST}")
    message(FATAL_ERROR "the mingw-w64 build's host program ${OTHER_HOST} does not exist")
  endif()

  # The sample tree that PROGRAM runs on, as its JSON names it.
  function(tree_of program result)
    run(${program} --json)
    string(JSON tree GET "${out}" materialPath)
    set(${result} "${tree}" PARENT_SCOPE)
  endfunction()

  # TEXT (standard output or error) with TREE written <tree>, in the plain and in the
  # JSON-escaped form, and each system text after a library's path in a loader's message
  # written <system text> (its error number kept).
  function(masked tree text result)
    string(REPLACE "\\" "\\\\" escaped_tree "${tree}")
    string(REPLACE "${escaped_tree}" "<tree>" text "${text}")
    string(REPLACE "${tree}" "<tree>" text "${text}")
    string(REGEX REPLACE "(\\\\?\"): [^\"\n]*\\(error ([0-9]+)\\)" "\\1: <system text> (error \\2)"
      text "${text}")
    set(${result} "${text}" PARENT_SCOPE)
  endfunction()

  tree_of(${HOST} tree_a)
  tree_of(${OTHER_HOST} tree_b)
  set(compared 0)
  foreach(line "" "--json" "--list|--find|Stone|--find|Chrome" "--scene"
      "${everything}" "--bogus" "no-such-directory")
    string(REPLACE "|" ";" arguments "${line}")
    run(${HOST} ${arguments})
    set(status_a "${status}")
    masked("${tree_a}" "${out}" out_a)
    masked("${tree_a}" "${err}" err_a)
    run(${OTHER_HOST} ${arguments})
    set(status_b "${status}")
    masked("${tree_b}" "${out}" out_b)
    masked("${tree_b}" "${err}" err_b)
    foreach(what status out err)
      if(NOT "${${what}_a}" STREQUAL "${${what}_b}")
        file(MAKE_DIRECTORY "${WORK_DIR}")
        file(WRITE "${WORK_DIR}/msvc.${what}" "${${what}_a}")
        file(WRITE "${WORK_DIR}/mingw.${what}" "${${what}_b}")
        message(SEND_ERROR "'${line}': the ${what} of the two programs differ (masked, in "
          "${WORK_DIR}/msvc.${what} and ${WORK_DIR}/mingw.${what})")
      endif()
    endforeach()
    if(out_a STREQUAL "" AND err_a STREQUAL "")
      message(SEND_ERROR "'${line}': the program printed nothing")
    endif()
    math(EXPR compared "${compared} + 1")
  endforeach()
  message("${compared} command lines compared")

else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
