# The Microsoft-ABI build's run-time, made when the project is configured (its programs
# and DLLs link it, the compiler checks do not): the import libraries of the system DLLs,
# from the .def files beside this file, and VoMsvcRuntime.lib, the start-up code,
# operator new and delete, atexit, the parts of libc++ outside its headers and the older
# C runtime's __wgetmainargs. Every
# module links its own copy of the run-time, so each DLL runs its own initializers and
# destructors. Included by VoBuildSettings.cmake when the toolchain file sets VO_MSVC_ABI.
include_guard(GLOBAL)

find_program(VO_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool REQUIRED)

# Runs COMMAND..., which makes OUTPUT; a failure stops the configuration with its errors.
function(vo_msvc_make OUTPUT)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot make ${OUTPUT}:\n${error}")
  endif()
endfunction()

set(vo_runtime_dir ${CMAKE_BINARY_DIR}/msvc-runtime)
file(MAKE_DIRECTORY ${vo_runtime_dir})

set(vo_runtime_libraries "")
foreach(dll ucrtbase kernel32 advapi32 ntdll)
  set(def ${CMAKE_CURRENT_LIST_DIR}/${dll}.def)
  set(lib ${vo_runtime_dir}/${dll}.lib)
  # -k: the stdcall names of the .def (GetLastError@0) are exported undecorated.
  vo_msvc_make(${lib} ${VO_DLLTOOL} -m i386 -k -d ${def} -D ${dll}.dll -l ${lib})
  list(APPEND vo_runtime_libraries ${lib})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
endforeach()

separate_arguments(vo_flags NATIVE_COMMAND "${CMAKE_CXX_FLAGS}")
set(vo_objects "")
foreach(source VoModule VoProgramStart VoLibraryStart VoDefaultDllMain VoNewDelete
    VoThreadLocal VoLibcxxParts VoWideArguments)
  set(file ${CMAKE_CURRENT_LIST_DIR}/runtime/${source}.cpp)
  set(object ${vo_runtime_dir}/${source}.obj)
  vo_msvc_make(${object} ${CMAKE_CXX_COMPILER} --target=${CMAKE_CXX_COMPILER_TARGET}
    ${vo_flags} -std=c++17 -O2 -Wall -Wextra -c ${file} -o ${object})
  list(APPEND vo_objects ${object})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/runtime/VoMsvcRuntime.h)
set(vo_runtime ${vo_runtime_dir}/VoMsvcRuntime.lib)
file(REMOVE ${vo_runtime})
vo_msvc_make(${vo_runtime} ${CMAKE_AR} rcs ${vo_runtime} ${vo_objects})

# Every program and DLL links the run-time and the import libraries, and nothing else by
# default (no libcmt, no msvcrt, no oldnames: the objects name them).
list(JOIN vo_runtime_libraries " " vo_imports)
set(CMAKE_CXX_STANDARD_LIBRARIES "${vo_runtime} ${vo_imports}")
set(CMAKE_C_STANDARD_LIBRARIES "${vo_runtime} ${vo_imports}")
# The compile flags reach the link line too, where -nostdinc has nothing to do.
add_link_options(-fuse-ld=lld -nostdlib -Xlinker /nodefaultlib -Wno-unused-command-line-argument)
