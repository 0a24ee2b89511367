# Checks that the host program's report has one model that its readers share: the text,
# JSON and JUnit writers and the pass comparison each include the model (VoHostReport.h)
# and none of one another, and the model (with the scene it holds) includes none of them.
# CTest calls it as
#   cmake -DSOURCES=<tools/VoMaterialHost> -P VoHostReportLayers.cmake

cmake_minimum_required(VERSION 3.20)

if(NOT SOURCES)
  message(FATAL_ERROR "SOURCES is needed")
endif()

# Each reader: its name and the headers it alone may use besides the model's.
set(readers VoHostTextReport VoHostJsonReport VoJUnitWriter VoHostPass)
set(own_VoHostJsonReport VoJsonWriter.h)
set(model VoHostReport VoHostScene)

# The headers of the project that FILE includes with quotes, as a list.
function(included file result)
  if(NOT EXISTS "${SOURCES}/${file}")
    message(SEND_ERROR "${file} is missing")
    set(${result} "" PARENT_SCOPE)
    return()
  endif()
  file(STRINGS "${SOURCES}/${file}" lines REGEX "^#include \"")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  set(${result} "${names}" PARENT_SCOPE)
endfunction()

set(reader_headers "")
foreach(reader IN LISTS readers)
  list(APPEND reader_headers ${reader}.h)
endforeach()

foreach(reader IN LISTS readers)
  included(${reader}.h header_includes)
  if(NOT "VoHostReport.h" IN_LIST header_includes)
    message(SEND_ERROR "${reader}.h does not include the model, VoHostReport.h")
  endif()
  foreach(file ${reader}.h ${reader}.cpp)
    included(${file} names)
    foreach(name IN LISTS names)
      if((name IN_LIST reader_headers OR name STREQUAL "VoJsonWriter.h")
          AND NOT name STREQUAL "${reader}.h" AND NOT name IN_LIST own_${reader})
        message(SEND_ERROR "${file} includes ${name}: the readers of the model depend on "
          "one another")
      endif()
    endforeach()
  endforeach()
endforeach()

foreach(part IN LISTS model)
  foreach(file ${part}.h ${part}.cpp)
    included(${file} names)
    foreach(name IN LISTS names)
      if(name IN_LIST reader_headers OR name STREQUAL "VoJsonWriter.h")
        message(SEND_ERROR "${file} includes ${name}: the model depends on a reader")
      endif()
    endforeach()
  endforeach()
endforeach()
