# Runs a Windows test program under wine with wine's heap checking on (WINEDEBUG=+heap
# validates the heap at every allocation and release and reports a damaged block as
# "err:heap") and fails on any such report, or when the program fails. CTest calls it as
#   cmake -DRUNNER=<wine wrapper> -DPROGRAM=<program> -DOUTPUT=<file> -P VoWineHeapCheck.cmake
if(NOT RUNNER OR NOT PROGRAM OR NOT OUTPUT)
  message(FATAL_ERROR "RUNNER, PROGRAM and OUTPUT are needed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEDEBUG=+heap ${RUNNER} ${PROGRAM}
  RESULT_VARIABLE status OUTPUT_FILE "${OUTPUT}" ERROR_FILE "${OUTPUT}.err")
file(STRINGS "${OUTPUT}.err" reports REGEX "err:heap")
list(LENGTH reports report_count)
if(report_count GREATER 0)
  list(SUBLIST reports 0 10 first)
  string(REPLACE ";" "\n" first "${first}")
  message(SEND_ERROR "${report_count} heap reports, the first:\n${first}")
endif()
if(NOT status EQUAL 0)
  message(SEND_ERROR "${PROGRAM} answered ${status}; its output is in ${OUTPUT}")
endif()
