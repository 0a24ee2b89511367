# The package's tests: each configures, builds and runs projects of its own below this
# build, with the build's generator, compiler or toolchain and build type. CTest calls
#   cmake -DSETTINGS=<VoPackageSettings.cmake> -DCASE=<case> [-DCONFIG=<type>] -P VoPackageTest.cmake
# Cases:
#   install          installs the build into a prefix and checks what is there; the
#                    installed host program runs without a search path
#   installed        the consumer against the installed prefix (after install)
#   build-tree       the consumer against the build tree's package
#   subdirectory     the consumer adding the sources with add_subdirectory
#   external-engine  the stand-in engine installed on its own, the toolkit built against
#                    it as a package and by paths, its loading tests run
#   versions         the libraries' version: SONAME on ELF, version resources on Windows
#   release          a release build's Windows binaries carry no debug sections
cmake_minimum_required(VERSION 3.20)
if(NOT SETTINGS OR NOT CASE)
  message(FATAL_ERROR "SETTINGS and CASE are needed")
endif()
include(${SETTINGS})
if(NOT CONFIG)
  set(CONFIG ${BUILD_TYPE})
endif()

set(work ${WORK_DIR}/${CASE})
set(prefix ${WORK_DIR}/install/prefix)

# Runs a command; fails the test with its output unless it exits 0. Its standard output
# is left in run_output.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
    ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CASE}: ${what} failed (${result}):\n${ARGN}\n${output}\n${error}")
  endif()
  set(run_output "${output}" PARENT_SCOPE)
endfunction()

# The arguments that configure a project as this build is configured: generator,
# compiler or toolchain, and build type unless NO_BUILD_TYPE is given.
function(configure_arguments out)
  set(arguments -G ${GENERATOR})
  if(MAKE_PROGRAM)
    list(APPEND arguments -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
  endif()
  if(TOOLCHAIN_FILE)
    list(APPEND arguments -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
  else()
    list(APPEND arguments -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
  endif()
  if(NOT "NO_BUILD_TYPE" IN_LIST ARGN AND CONFIG)
    list(APPEND arguments -DCMAKE_BUILD_TYPE=${CONFIG})
  endif()
  set(${out} ${arguments} PARENT_SCOPE)
endfunction()

# Configures SOURCE into BINARY with this build's settings and the options given, and
# builds it: the targets TARGETS, or all. BUILD_TYPE replaces this build's type;
# NO_BUILD_TYPE configures without one.
function(configure_and_build source binary)
  cmake_parse_arguments(PARSE_ARGV 2 arg "NO_BUILD_TYPE" "BUILD_TYPE" "OPTIONS;TARGETS")
  if(arg_BUILD_TYPE)
    set(CONFIG ${arg_BUILD_TYPE})
  endif()
  if(arg_NO_BUILD_TYPE)
    configure_arguments(arguments NO_BUILD_TYPE)
  else()
    configure_arguments(arguments)
  endif()
  file(REMOVE_RECURSE ${binary})
  run("configuring ${source}" ${CMAKE_COMMAND} -S ${source} -B ${binary} ${arguments}
    ${arg_OPTIONS})
  set(targets "")
  if(arg_TARGETS)
    set(targets --target ${arg_TARGETS})
  endif()
  run("building ${binary}" ${CMAKE_COMMAND} --build ${binary} --config ${CONFIG} ${targets})
endfunction()

# Builds the consumer into BINARY with the options given, runs it (with the command
# RUNNER before the emulator, if given) and checks its line.
function(consumer binary)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_BUILD_TYPE" "" "RUNNER;OPTIONS")
  set(build_type "")
  if(arg_NO_BUILD_TYPE)
    set(build_type NO_BUILD_TYPE)
  endif()
  configure_and_build(${SOURCE_DIR}/tests/package/consumer ${binary} ${build_type}
    OPTIONS ${arg_OPTIONS})
  file(GLOB_RECURSE program ${binary}/VoConsumer${EXECUTABLE_SUFFIX})
  list(FILTER program EXCLUDE REGEX "/CMakeFiles/")
  if(NOT program)
    message(FATAL_ERROR "${CASE}: no VoConsumer program below ${binary}")
  endif()
  run("running the consumer" ${arg_RUNNER} ${EMULATOR} ${program})
  set(expected "VoConsumer: VoMaterialToolkit ${VERSION}, 0 material libraries")
  string(FIND "${run_output}" "${expected}" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "${CASE}: the consumer printed \"${run_output}\", not \"${expected}\"")
  endif()
  set(consumer_program ${program} PARENT_SCOPE)
endfunction()

function(expect_files root)
  set(missing "")
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS ${root}/${file})
      list(APPEND missing ${file})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "${CASE}: missing below ${root}:\n  ${text}")
  endif()
endfunction()

function(expect_no_files root)
  foreach(file IN LISTS ARGN)
    if(EXISTS ${root}/${file})
      message(FATAL_ERROR "${CASE}: ${root}/${file} should not be there")
    endif()
  endforeach()
endfunction()

# The file names of a shared library NAME of version VERSION with ABI version SOVERSION,
# as the install puts them below the prefix.
function(library_files out name version soversion)
  if(WINDOWS)
    set(${out} bin/${name}.dll ${LIBDIR}/${name}.dll.a PARENT_SCOPE)
  else()
    set(${out} ${LIBDIR}/lib${name}.so ${LIBDIR}/lib${name}.so.${soversion}
      ${LIBDIR}/lib${name}.so.${version} PARENT_SCOPE)
  endif()
endfunction()

include(${SOURCE_DIR}/cmake/VoVersion.cmake)
vo_abi_version(${VERSION} SOVERSION compatibility)
vo_abi_version(${ENGINE_VERSION} ENGINE_SOVERSION compatibility)

set(consumer_options -DVO_CONSUMER_VERSION=${VERSION}
  -DVO_CONSUMER_CXX_STANDARD=${MIN_CXX_STANDARD})

# The hexadecimal text of TEXT in UTF-16LE, as a version resource holds its strings.
function(utf16_hex out text)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${out} ${hex} PARENT_SCOPE)
endfunction()

# The hexadecimal text of a 32-bit little-endian word of HIGH and LOW halves.
function(word_hex out high low)
  set(hex "")
  foreach(half ${low} ${high})
    foreach(byte_value "${half} % 256" "${half} / 256")
      math(EXPR byte "${byte_value}" OUTPUT_FORMAT HEXADECIMAL)
      string(SUBSTRING "${byte}" 2 -1 byte)
      string(LENGTH "${byte}" length)
      if(length EQUAL 1)
        set(byte 0${byte})
      endif()
      string(APPEND hex ${byte})
    endforeach()
  endforeach()
  string(TOLOWER ${hex} hex)
  set(${out} ${hex} PARENT_SCOPE)
endfunction()

# Checks that FILE carries a version resource of VERSION naming FILE_NAME: its fixed
# record (signature, structure version, file version) and its OriginalFilename string.
function(expect_version_resource file file_name version)
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)" matched "${version}")
  set(major ${CMAKE_MATCH_1})
  set(minor ${CMAKE_MATCH_2})
  set(patch ${CMAKE_MATCH_3})
  word_hex(most ${major} ${minor})
  word_hex(least ${patch} 0)
  file(READ ${file} content HEX)
  set(fixed "bd04effe00000100${most}${least}")
  string(FIND "${content}" "${fixed}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${CASE}: ${file} has no version resource of file version ${version}")
  endif()
  foreach(text "OriginalFilename" "${file_name}" "ProductVersion" "${version}")
    utf16_hex(hex "${text}")
    string(FIND "${content}" "${hex}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${CASE}: the version resource of ${file} lacks \"${text}\"")
    endif()
  endforeach()
endfunction()

if(CASE STREQUAL "install")
  file(REMOVE_RECURSE ${prefix})
  run("installing" ${CMAKE_COMMAND} --install ${BINARY_DIR} --config ${CONFIG}
    --prefix ${prefix})
  library_files(system VoSystem ${ENGINE_VERSION} ${ENGINE_SOVERSION})
  library_files(main VoMain ${ENGINE_VERSION} ${ENGINE_SOVERSION})
  library_files(toolkit VoMaterialToolkit ${VERSION} ${SOVERSION})
  set(headers "")
  foreach(header VoMaterialToolkit.h VoMaterialToolkitLibType.h VoMaterialToolkitVersion.h
      VoWin32FileFinder.h VoFileTime.h VoSystem.h VoTArray.h VoTCollection.h)
    list(APPEND headers include/VoMaterialToolkit/${header})
  endforeach()
  foreach(header VoSystemLib.h VoSystemLibType.h VoSystemStandIn.h VoMainLibType.h
      VoMainStandIn.h VoMaterial.h VoMaterialLibrary.h VoShaderFactory.h VoPluginEntry.h)
    list(APPEND headers include/VoEngine/${header})
  endforeach()
  set(package "")
  foreach(file VoMaterialToolkitConfig.cmake VoMaterialToolkitConfigVersion.cmake
      VoMaterialToolkitTargets.cmake)
    list(APPEND package ${LIBDIR}/cmake/VoMaterialToolkit/${file})
  endforeach()
  foreach(file VoEngineConfig.cmake VoEngineConfigVersion.cmake VoEngineTargets.cmake)
    list(APPEND package ${LIBDIR}/cmake/VoEngine/${file})
  endforeach()
  set(programs bin/VoMaterialHost${EXECUTABLE_SUFFIX})
  if(WINDOWS)
    list(APPEND programs bin/libstdc++-6.dll)
  endif()
  expect_files(${prefix} ${system} ${main} ${toolkit} ${headers} ${package} ${programs})
  # What the libraries keep to themselves stays out.
  expect_no_files(${prefix} include/VoEngine/VoMainWorld.h include/VoEngine/VoSharedLibrary.h
    include/VoMaterialToolkit/VoFileListing.h)

  # bin/ holds everything the program loads: no WINEPATH on Windows.
  if(WINDOWS)
    set(runner ${CMAKE_COMMAND} -E env --unset=WINEPATH WINEDEBUG=-all ${WINE})
  else()
    set(runner "")
  endif()
  run("running the installed host program" ${runner} ${prefix}/bin/VoMaterialHost${EXECUTABLE_SUFFIX}
    --version)
  string(STRIP "${run_output}" line)
  if(NOT line STREQUAL "VoMaterialHost ${VERSION}")
    message(FATAL_ERROR "${CASE}: VoMaterialHost --version printed \"${run_output}\"")
  endif()

elseif(CASE STREQUAL "installed")
  consumer(${work} OPTIONS ${consumer_options} -DVO_CONSUMER_MODE=package
    -DCMAKE_PREFIX_PATH=${prefix} -DVO_CONSUMER_ALL_HEADERS=ON)

elseif(CASE STREQUAL "build-tree")
  consumer(${work} OPTIONS ${consumer_options} -DVO_CONSUMER_MODE=package
    -DVoMaterialToolkit_DIR=${BINARY_DIR})

elseif(CASE STREQUAL "subdirectory")
  # No build type: the host chose none, and the toolkit must not choose one for it.
  consumer(${work} NO_BUILD_TYPE OPTIONS ${consumer_options} -DVO_CONSUMER_MODE=subdirectory
    -DVO_CONSUMER_TOOLKIT_SOURCE=${SOURCE_DIR})
  # The toolkit's binaries went where the host sends its own.
  get_filename_component(out ${consumer_program} DIRECTORY)
  if(NOT out STREQUAL "${work}/out")
    message(FATAL_ERROR "${CASE}: the consumer was built in ${out}, not ${work}/out")
  endif()
  file(GLOB toolkit ${out}/*VoMaterialToolkit*)
  if(NOT toolkit)
    message(FATAL_ERROR "${CASE}: the toolkit library is not in the host's folder ${out}")
  endif()
  expect_no_files(${work} bin toolkit/bin)

elseif(CASE STREQUAL "external-engine")
  set(engine ${work}/engine)
  configure_and_build(${SOURCE_DIR}/engine ${work}/engine-build)
  file(REMOVE_RECURSE ${engine})
  run("installing the engine" ${CMAKE_COMMAND} --install ${work}/engine-build
    --config ${CONFIG} --prefix ${engine})
  if(WINDOWS)
    set(system_library ${engine}/${LIBDIR}/VoSystem.dll.a)
    set(main_library ${engine}/${LIBDIR}/VoMain.dll.a)
  else()
    set(system_library ${engine}/${LIBDIR}/libVoSystem.so)
    set(main_library ${engine}/${LIBDIR}/libVoMain.so)
  endif()

  # The engine once as a package, once by its headers and libraries. An engine given by
  # paths leaves finding its DLLs to Windows: WINEPATH names its bin/.
  foreach(form package paths)
    set(toolkit ${work}/toolkit-${form})
    set(options -DVO_ENGINE=external -DVO_BUILD_TOOLS=OFF -DVO_BUILD_BENCHMARKS=OFF)
    set(environment "")
    if(form STREQUAL "package")
      list(APPEND options -DCMAKE_PREFIX_PATH=${engine})
    else()
      list(APPEND options -DVO_ENGINE_INCLUDE_DIRS=${engine}/include/VoEngine
        -DVO_ENGINE_VOSYSTEM_LIBRARY=${system_library}
        -DVO_ENGINE_VOMAIN_LIBRARY=${main_library})
      if(WINDOWS)
        set(environment ${CMAKE_COMMAND} -E env "WINEPATH=${engine}/bin")
      endif()
    endif()
    configure_and_build(${SOURCE_DIR} ${toolkit} OPTIONS ${options}
      TARGETS VoMaterialToolkitTests)
    # Built against the installed engine, not the bundled one; on Windows the build
    # copies the installed engine's DLLs beside its programs.
    if(EXISTS ${toolkit}/engine)
      message(FATAL_ERROR "${CASE}: the ${form} build made its own engine")
    endif()
    file(GLOB copies ${toolkit}/bin/*VoMain* ${toolkit}/bin/*VoSystem*)
    foreach(copy IN LISTS copies)
      get_filename_component(name ${copy} NAME)
      file(SHA256 ${copy} copy_hash)
      file(SHA256 ${engine}/bin/${name} installed_hash)
      if(NOT copy_hash STREQUAL installed_hash)
        message(FATAL_ERROR "${CASE}: ${copy} is not the installed engine's")
      endif()
    endforeach()
    run("running the toolkit's tests against the ${form} engine" ${environment}
      ${CMAKE_CTEST_COMMAND} --test-dir ${toolkit} -C ${CONFIG} -L "^VoMaterialToolkit$"
      --output-on-failure --no-tests=error)
    string(REGEX MATCH "[0-9]+% tests passed, 0 tests failed out of [0-9]+" summary
      "${run_output}")
    if(NOT summary)
      message(FATAL_ERROR "${CASE}: no CTest summary for the ${form} engine:\n${run_output}")
    endif()
    message(STATUS "${form} engine: ${summary}")
    # The toolkit's package carries the engine it was built against.
    consumer(${work}/consumer-${form} RUNNER ${environment} OPTIONS ${consumer_options}
      -DVO_CONSUMER_MODE=package -DVoMaterialToolkit_DIR=${toolkit})
  endforeach()

elseif(CASE STREQUAL "versions")
  if(WINDOWS)
    foreach(file VoSystem.dll VoMain.dll)
      expect_version_resource(${BINARY_DIR}/bin/${file} ${file} ${ENGINE_VERSION})
    endforeach()
    foreach(file VoMaterialToolkit.dll VoMaterialHost.exe)
      expect_version_resource(${BINARY_DIR}/bin/${file} ${file} ${VERSION})
    endforeach()
  else()
    foreach(entry "VoSystem;${ENGINE_VERSION};${ENGINE_SOVERSION}"
        "VoMain;${ENGINE_VERSION};${ENGINE_SOVERSION}"
        "VoMaterialToolkit;${VERSION};${SOVERSION}")
      list(GET entry 0 name)
      list(GET entry 1 version)
      list(GET entry 2 soversion)
      set(file ${BINARY_DIR}/bin/lib${name}.so.${version})
      if(NOT EXISTS ${file})
        message(FATAL_ERROR "${CASE}: ${file} is missing")
      endif()
      run("listing ${file}" ${OBJDUMP} -p ${file})
      if(NOT run_output MATCHES "SONAME +lib${name}\\.so\\.${soversion}\n")
        message(FATAL_ERROR "${CASE}: ${file} lacks SONAME lib${name}.so.${soversion}")
      endif()
    endforeach()
  endif()

elseif(CASE STREQUAL "release")
  configure_and_build(${SOURCE_DIR} ${work} BUILD_TYPE Release
    OPTIONS -DVO_BUILD_TESTS=OFF -DVO_BUILD_BENCHMARKS=OFF TARGETS VoMaterialHost)
  foreach(file VoSystem.dll VoMain.dll VoMaterialToolkit.dll VoMaterialHost.exe)
    run("listing the sections of ${file}" ${OBJDUMP} -h ${work}/bin/${file})
    if(run_output MATCHES "\\.debug")
      message(FATAL_ERROR "${CASE}: ${file} of a release build has debug sections:\n${run_output}")
    endif()
  endforeach()

else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
