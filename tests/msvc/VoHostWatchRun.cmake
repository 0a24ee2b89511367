# The host's watch under wine, driven by a script (GoogleTest cannot be built in this
# build). CTest calls it as
#   cmake -DHOST=<program> -DEMULATOR=<runner> -DWORK_DIR=<folder>
#     -DSAMPLE_LIBRARIES=<folder> -P VoHostWatchRun.cmake
# It starts VoMaterialHost --watch --json on a small tree copied from the sample, waits
# for the first pass, makes a library appear, waits for the pass that reports it, and
# ends the watch with SIGINT, which wine hands to the program as the console's Ctrl-C:
# the watch ends after its pass with status 0. The watch waits for the system's change
# notification (no VO_HOST_WATCH_POLL). Every wait is bounded; a watch that does not end
# is killed and the test fails.
#
# Two processes run at once, in one execute_process: the watch (its process number in
# WORK_DIR/pid, its output in WORK_DIR/out and WORK_DIR/err) and this script again with
# -DROLE=driver, which makes the change and sends the signal.

cmake_minimum_required(VERSION 3.20)

if(NOT HOST OR NOT WORK_DIR)
  message(FATAL_ERROR "HOST and WORK_DIR are needed")
endif()
set(wait_seconds 120)

# Waits until the file watch.NAME in WORK_DIR holds NEEDLE and sets text to its text
# (line ends made "\n"); after wait_seconds the watch, once its number is known, is
# killed and the script fails.
function(wait_for name needle)
  string(TIMESTAMP start "%s")
  while(TRUE)
    set(content "")
    if(EXISTS "${WORK_DIR}/watch.${name}")
      file(READ "${WORK_DIR}/watch.${name}" content)
      string(REPLACE "\r\n" "\n" content "${content}")
    endif()
    string(FIND "${content}" "${needle}" at)
    if(NOT at EQUAL -1)
      set(text "${content}" PARENT_SCOPE)
      return()
    endif()
    string(TIMESTAMP now "%s")
    math(EXPR waited "${now} - ${start}")
    if(waited GREATER wait_seconds)
      if(pid)
        execute_process(COMMAND sh -c "kill -KILL ${pid}")
      endif()
      message(FATAL_ERROR "watch.${name} lacks \"${needle}\" after ${wait_seconds} s:\n"
        "${content}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.2)
  endwhile()
endfunction()

if(ROLE STREQUAL "driver")
  wait_for(pid "\n")
  string(STRIP "${text}" pid)
  wait_for(err "VoMaterialHost: pass 1 done (status 0); watching ")
  # The library is copied beside the tree and renamed into it: it appears whole.
  file(COPY_FILE "${SAMPLE_LIBRARIES}/Water/VoWaterMaterials.dlm" "${WORK_DIR}/staged.dlm")
  file(RENAME "${WORK_DIR}/staged.dlm" "${WORK_DIR}/tree/Lib/VC80/Water.dlm")
  wait_for(err "VoMaterialHost: pass 2 done (status 0); watching ")
  execute_process(COMMAND sh -c "kill -INT ${pid}")
  wait_for(err "VoMaterialHost: interrupted; the watch ends\n")
  return()
endif()

if(NOT SAMPLE_LIBRARIES)
  message(FATAL_ERROR "SAMPLE_LIBRARIES is needed")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/tree/Lib/VC80")
file(COPY_FILE "${SAMPLE_LIBRARIES}/VoStoneMaterials.dlm" "${WORK_DIR}/tree/Lib/VC80/Stone.dlm")
if(EMULATOR)
  string(REPLACE "/" "\\" host_tree "Z:${WORK_DIR}/tree")
else()
  set(host_tree "${WORK_DIR}/tree")
endif()

# The shell writes its own number and becomes the runner, which becomes the program.
execute_process(
  COMMAND sh -c "echo $$ >\"$0.pid\"; exec \"$@\" >\"$0.out\" 2>\"$0.err\""
    "${WORK_DIR}/watch" ${EMULATOR} ${HOST} --watch --json "${host_tree}"
  COMMAND ${CMAKE_COMMAND} -DROLE=driver -DWORK_DIR=${WORK_DIR}
    -DSAMPLE_LIBRARIES=${SAMPLE_LIBRARIES} -DHOST=${HOST} -P ${CMAKE_CURRENT_LIST_FILE}
  RESULTS_VARIABLE statuses ERROR_VARIABLE driver_error
  TIMEOUT 600)
list(GET statuses 0 watch_status)
list(GET statuses 1 driver_status)
file(READ "${WORK_DIR}/watch.err" err)
if(NOT driver_status EQUAL 0)
  message(FATAL_ERROR "the driver failed:\n${driver_error}")
endif()
if(NOT watch_status EQUAL 0)
  message(FATAL_ERROR "the watch ended with status ${watch_status}:\n${err}")
endif()

# One JSON object a line, one line a pass: the first pass loads the tree, the second
# reports the library that appeared, loaded, and the description it brought.
file(STRINGS "${WORK_DIR}/watch.out" passes)
list(LENGTH passes pass_count)
if(NOT pass_count EQUAL 2)
  message(FATAL_ERROR "${pass_count} passes, expected 2:\n${passes}\n${err}")
endif()
list(GET passes 0 first)
list(GET passes 1 second)
# Fails unless the member at the path ARGN of the JSON text JSON is EXPECTED.
function(expect_member json expected)
  string(JSON value GET "${json}" ${ARGN})
  string(REPLACE ";" "." what "${ARGN}")
  if(NOT "${value}" STREQUAL "${expected}")
    message(SEND_ERROR "${what} is \"${value}\", expected \"${expected}\"")
  endif()
endfunction()
expect_member("${first}" 1 pass)
expect_member("${first}" "${host_tree}" materialPath)
expect_member("${second}" 2 pass)
expect_member("${second}" 1 changes sincePass)
expect_member("${second}" appeared changes files 0 change)
expect_member("${second}" "${host_tree}\\Lib\\VC80\\Water.dlm" changes files 0 path)
expect_member("${second}" loaded changes files 0 after result)
string(JSON file_changes LENGTH "${second}" changes files)
if(NOT file_changes EQUAL 1)
  message(SEND_ERROR "${file_changes} files changed, expected 1:\n${second}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
