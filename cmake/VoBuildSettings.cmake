# Build settings of the toolkit's project, shared with the engine stand-in when engine/
# is configured as a project of its own. Included right after project().
#
# VO_MASTER_PROJECT is set ON when this project is the top-level one. Only then does it
# choose the build type and the output folders: inside a host's build (add_subdirectory)
# the host's stay as the host set them.
include_guard(DIRECTORY)

if(CMAKE_SOURCE_DIR STREQUAL PROJECT_SOURCE_DIR)
  set(VO_MASTER_PROJECT ON)
else()
  set(VO_MASTER_PROJECT OFF)
endif()

include(GNUInstallDirs)

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# Every library exports only what its export macro marks, on ELF as in a DLL.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

if(VO_MASTER_PROJECT)
  # Libraries, executables and plugins side by side, so a DLL is found next to its user.
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

  if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    # Debug assertions are part of what the tests check.
    set(CMAKE_BUILD_TYPE Debug CACHE STRING "Build type" FORCE)
  endif()
endif()

option(VO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VO_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)

# GCC and Clang spell their options alike; MSVC (and clang-cl, which takes MSVC's
# options) gets none of them.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT MSVC)
  set(VO_GNU_LIKE ON)
else()
  set(VO_GNU_LIKE OFF)
endif()

if(VO_GNU_LIKE)
  add_compile_options(-Wall -Wextra -Wformat=2 -Wno-unused-parameter)
  # The binaries name their sources relative to the source root (in __FILE__, which the
  # allocation tags and assertions carry, and in the debug information) and the build
  # folder as ".": they hold no path of the machine that built them. The build folder's
  # map comes last, so GCC and Clang take it first for a build folder inside the sources.
  get_filename_component(vo_source_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
  add_compile_options(-ffile-prefix-map=${vo_source_root}/=
    -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
endif()

if(VO_SANITIZE)
  if(NOT VO_GNU_LIKE)
    message(FATAL_ERROR "VO_SANITIZE needs GCC or Clang")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VO_SANITIZE_THREAD)
  if(NOT VO_GNU_LIKE)
    message(FATAL_ERROR "VO_SANITIZE_THREAD needs GCC or Clang")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

option(VO_MEMCHECK "Run every test program under valgrind memcheck" OFF)
if(VO_MEMCHECK)
  # Every test program (and the host program its command-line tests run) starts under
  # valgrind; any error, and any block lost for good, fails the test. The suppressions
  # name reports from the system's own code only.
  find_program(VO_VALGRIND valgrind REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VO_VALGRIND} --quiet --error-exitcode=99
    --leak-check=full --show-leak-kinds=definite,indirect,possible
    --errors-for-leak-kinds=definite,indirect,possible
    --suppressions=${CMAKE_CURRENT_LIST_DIR}/VoMemcheck.supp)
endif()

option(VO_FUZZ "Build the libFuzzer targets (clang) instead of the programs and tests" OFF)
if(VO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VO_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++-14)")
  endif()
  # Every library carries the fuzzer's coverage; the targets link its driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # Windows names the libraries as the engine ships them: VoMaterialToolkit.dll.
  set(CMAKE_SHARED_LIBRARY_PREFIX "")
  set(CMAKE_IMPORT_LIBRARY_PREFIX "")
  enable_language(RC)
endif()

if(MINGW AND VO_GNU_LIKE)
  # The toolchain's start-up objects carry DWARF sections; release binaries drop them.
  add_link_options($<$<CONFIG:Release,MinSizeRel>:-s>)
endif()

# The platform seam: one folder of platform sources, chosen here and nowhere else.
if(WIN32)
  set(VO_PLATFORM win32)
else()
  set(VO_PLATFORM posix)
endif()

set(VO_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# The Microsoft-ABI build (cmake/i686-pc-windows-msvc.cmake) makes its run-time first.
if(VO_MSVC_ABI)
  include(${CMAKE_CURRENT_LIST_DIR}/msvc/VoMsvcRuntime.cmake)
endif()

# The text by which each package configuration maps a host's build types to the
# configurations installed (VoImportedConfigs.cmake).
file(READ ${CMAKE_CURRENT_LIST_DIR}/VoImportedConfigs.cmake VO_IMPORTED_CONFIGS)

# Gives a Windows binary (a DLL or a program) a version resource: VERSION as its file
# and product version, DESCRIPTION and PRODUCT as its texts. Does nothing elsewhere.
function(vo_add_version_resource TARGET VERSION DESCRIPTION PRODUCT)
  if(NOT WIN32)
    return()
  endif()
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)" matched "${VERSION}")
  if(NOT matched)
    message(FATAL_ERROR "version ${VERSION} of ${TARGET} is not MAJOR.MINOR.PATCH")
  endif()
  set(VO_RC_MAJOR ${CMAKE_MATCH_1})
  set(VO_RC_MINOR ${CMAKE_MATCH_2})
  set(VO_RC_PATCH ${CMAKE_MATCH_3})
  set(VO_RC_VERSION ${VERSION})
  set(VO_RC_DESCRIPTION "${DESCRIPTION}")
  set(VO_RC_PRODUCT "${PRODUCT}")
  set(VO_RC_NAME ${TARGET})
  get_target_property(type ${TARGET} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(VO_RC_TYPE VFT_APP)
  else()
    set(VO_RC_TYPE VFT_DLL)
  endif()
  # The file's name is the configuration's (a Debug library's carries its postfix).
  set(VO_RC_FILE "$<TARGET_FILE_NAME:${TARGET}>")
  configure_file(${VO_CMAKE_DIR}/VoVersion.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}.rc.in
    @ONLY)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}-$<CONFIG>.rc
    INPUT ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}.rc.in)
  target_sources(${TARGET} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}-$<CONFIG>.rc)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/VoVersion.cmake)

# Versions a shared library: VERSION, its ABI version as SOVERSION, a Windows version
# resource, and on ELF a run path that finds the libraries installed beside it. A Debug
# build's library carries the postfix "d" (libVoMaterialToolkitd.so, VoMaterialToolkitd.dll),
# so that Debug and Release install side by side into one prefix.
function(vo_version_library TARGET VERSION DESCRIPTION PRODUCT)
  vo_abi_version(${VERSION} soversion compatibility)
  set_target_properties(${TARGET} PROPERTIES VERSION ${VERSION} SOVERSION ${soversion}
    DEBUG_POSTFIX d)
  if(NOT WIN32 AND NOT APPLE)
    set_target_properties(${TARGET} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
  vo_add_version_resource(${TARGET} ${VERSION} "${DESCRIPTION}" "${PRODUCT}")
endfunction()

# The GCC runtime DLLs that MinGW-w64 programs and libraries load (libstdc++, libgcc,
# winpthread), as the compiler finds them: a list of full paths in OUT, empty for other
# toolchains. The libraries' interfaces are C++, so every module of a process shares
# these DLLs rather than linking a copy of the runtime each.
function(vo_windows_runtime_dlls OUT)
  set(found "")
  if(MINGW AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    foreach(dll libstdc++-6.dll libgcc_s_dw2-1.dll libgcc_s_seh-1.dll libgcc_s_sjlj-1.dll
        libwinpthread-1.dll)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
      # Without the file the compiler answers the bare name.
      if(result EQUAL 0 AND IS_ABSOLUTE "${path}" AND EXISTS "${path}")
        get_filename_component(path "${path}" REALPATH)
        list(APPEND found "${path}")
      endif()
    endforeach()
    if(NOT found MATCHES "libstdc\\+\\+-6\\.dll")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} -print-file-name finds no libstdc++-6.dll")
    endif()
  endif()
  set(${OUT} "${found}" PARENT_SCOPE)
endfunction()

# Puts the runtime DLLs beside the project's programs in the build tree and, when
# INSTALL is true, into the prefix's bin/, so that each bin/ runs without a search path.
function(vo_ship_windows_runtime INSTALL)
  vo_windows_runtime_dlls(dlls)
  if(NOT dlls)
    return()
  endif()
  if(VO_MASTER_PROJECT)
    file(COPY ${dlls} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  endif()
  if(INSTALL)
    install(FILES ${dlls} DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()

# Installs the pkg-config file NAME.pc into the library folder's pkgconfig/. It finds its
# prefix from its own place (${pcfiledir}), so the prefix can move. LIBRARIES are the
# targets it links, by their linker names of the configuration installed (a Debug
# library's with its postfix: pkg-config knows one configuration, the one installed
# last); INCLUDE_DIR is the header folder below the prefix's include folder; REQUIRES the
# packages needed with their versions; CFLAGS and LIBS are added as they are.
function(vo_install_pkg_config NAME)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;VERSION;INCLUDE_DIR;REQUIRES"
    "LIBRARIES;CFLAGS;LIBS")
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    message(FATAL_ERROR "CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR must be relative "
      "to the prefix for the relocatable ${NAME}.pc")
  endif()
  file(RELATIVE_PATH up /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(libs "-L\${libdir}")
  foreach(target IN LISTS arg_LIBRARIES)
    list(APPEND libs "-l$<TARGET_LINKER_FILE_BASE_NAME:${target}>")
  endforeach()
  list(APPEND libs ${arg_LIBS})
  list(JOIN libs " " libs)
  set(cflags "-I\${includedir}/${arg_INCLUDE_DIR}" ${arg_CFLAGS})
  list(JOIN cflags " " cflags)
  set(content "prefix=\${pcfiledir}/${up}\nlibdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}\n")
  string(APPEND content "includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}\n\n")
  string(APPEND content "Name: ${NAME}\nDescription: ${arg_DESCRIPTION}\n")
  string(APPEND content "Version: ${arg_VERSION}\n")
  if(arg_REQUIRES)
    string(APPEND content "Requires: ${arg_REQUIRES}\n")
  endif()
  string(APPEND content "Libs: ${libs}\nCflags: ${cflags}\n")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/$<CONFIG>/${NAME}.pc)
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
  install(FILES ${file} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
