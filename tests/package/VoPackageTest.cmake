# The package's tests: each configures, builds and runs projects of its own below this
# build, with the build's generator, compiler or toolchain and build type. CTest calls
#   cmake -DSETTINGS=<VoPackageSettings.cmake> -DCASE=<case> [-DCONFIG=<type>] -P VoPackageTest.cmake
# Cases:
#   install          installs the build into a prefix and checks what is there and that
#                    no file holds the source or build folder's path; the installed host
#                    program runs without a search path
#   installed        the consumer against the installed prefix (after install)
#   build-tree       the consumer against the build tree's package
#   subdirectory     the consumer adding the sources with add_subdirectory
#   external-engine  the stand-in engine installed on its own, the toolkit built against
#                    it as a package and by paths, its loading tests run
#   versions         the libraries' version: SONAME on ELF, version resources on Windows
#   release          a release build's Windows binaries carry no debug sections
#   side-by-side     Debug and an optimised build installed into one prefix, a consumer
#                    of each build type (and of none) linking that type's libraries;
#                    the host program installed last runs with its build tree removed
#   pkg-config       a consumer built with pkg-config alone against a moved copy of the
#                    installed prefix (after install)
#   archive          cpack's archive holds what the install installs, and its host
#                    program runs on its own (after install)
#   googletest       GoogleTest as a package, as sources, and the message without either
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
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_BUILD_TYPE" "BUILD_TYPE" "RUNNER;OPTIONS")
  set(build_type "")
  if(arg_NO_BUILD_TYPE)
    set(build_type NO_BUILD_TYPE)
  elseif(arg_BUILD_TYPE)
    set(build_type BUILD_TYPE ${arg_BUILD_TYPE})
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

# The postfix of the libraries of the configuration CONFIG_NAME: "d" for Debug.
function(library_postfix out config_name)
  if(config_name STREQUAL "Debug")
    set(${out} d PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The file names of a shared library NAME of version VERSION with ABI version SOVERSION,
# as the install of the configuration CONFIG_NAME (this one's by default) puts them
# below the prefix.
function(library_files out name version soversion)
  set(config_name ${CONFIG})
  if(ARGN)
    set(config_name ${ARGN})
  endif()
  library_postfix(postfix "${config_name}")
  set(name ${name}${postfix})
  if(WINDOWS)
    set(${out} bin/${name}.dll ${LIBDIR}/${name}.dll.a PARENT_SCOPE)
  else()
    set(${out} ${LIBDIR}/lib${name}.so ${LIBDIR}/lib${name}.so.${soversion}
      ${LIBDIR}/lib${name}.so.${version} PARENT_SCOPE)
  endif()
endfunction()

# The command that runs an installed Windows program as a user would: plain wine, no
# WINEPATH; nothing elsewhere.
if(WINDOWS)
  set(plain_runner ${CMAKE_COMMAND} -E env --unset=WINEPATH WINEDEBUG=-all ${WINE})
else()
  set(plain_runner "")
endif()

# A path as the programs of this build take it: on Windows under wine with backslashes
# and this machine's root as drive Z:.
function(program_path out path)
  if(WINDOWS)
    string(REPLACE "/" "\\" path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Runs the host program PROGRAM with no arguments from another working directory, as a
# user would, and leaves its standard output in sample_output with its material path
# (which must be ROOT's sample tree) replaced by "<sample>".
function(sample_run program root)
  set(elsewhere ${work}/elsewhere)
  file(MAKE_DIRECTORY ${elsewhere})
  execute_process(COMMAND ${plain_runner} ${program} WORKING_DIRECTORY ${elsewhere}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  # The sample's broken libraries make its run end with status 1.
  if(NOT result EQUAL 1)
    message(FATAL_ERROR "${CASE}: ${program} ended with ${result}, not 1:\n${output}\n${error}")
  endif()
  program_path(expected ${root}/${SAMPLE_DIR})
  if(NOT output MATCHES "\nSummary for ([^\n]*)\n" OR NOT CMAKE_MATCH_1 STREQUAL expected)
    message(FATAL_ERROR "${CASE}: ${program} did not run on ${expected}:\n${output}")
  endif()
  string(REPLACE "${expected}" "<sample>" output "${output}")
  foreach(needle "Stone: found in library" "Water: found in library" "Chrome: not found"
      "material libraries: 5 found, 4 loaded, 1 failed")
    string(FIND "${output}" "${needle}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${CASE}: the run of ${program} lacks \"${needle}\":\n${output}")
    endif()
  endforeach()
  set(sample_output "${output}" PARENT_SCOPE)
endfunction()

# Runs the installed host program below ROOT as sample_run does and checks that it prints
# what the build tree's host program prints, apart from the paths.
function(expect_sample_run_as_built root)
  sample_run(${BINARY_DIR}/bin/VoMaterialHost${EXECUTABLE_SUFFIX} ${BINARY_DIR})
  set(built "${sample_output}")
  sample_run(${root}/bin/VoMaterialHost${EXECUTABLE_SUFFIX} ${root})
  if(NOT sample_output STREQUAL built)
    message(FATAL_ERROR "${CASE}: the host program below ${root} printed\n${sample_output}\n"
      "and the build tree's\n${built}")
  endif()
endfunction()

# The files and folders below ROOT, relative to it and sorted.
function(tree_listing out root)
  file(GLOB_RECURSE entries RELATIVE ${root} LIST_DIRECTORIES true ${root}/*)
  list(SORT entries)
  set(${out} "${entries}" PARENT_SCOPE)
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
  list(APPEND package ${LIBDIR}/pkgconfig/VoMaterialToolkit.pc ${LIBDIR}/pkgconfig/VoEngine.pc)
  # The sample tree: plugins, the import shipped beside its importer, the shader program
  # files, the file that is no library and the cache folder.
  set(sample "")
  foreach(file VoShaderParser.dp9 VoEffectParser.dp9 VoBasicShaders.dl9 VoVelvetShaders.dl9
      NotALibrary.dl9 VoStoneMaterials.dlm VoStoneVariants.DLM VoMetalMaterials.dlm
      Water/VoWaterShaders.dl9 Water/VoWaterMaterials.dlm Fabric/VoFabricMaterials.dlm)
    list(APPEND sample ${SAMPLE_DIR}/Lib/VC80/${file})
  endforeach()
  if(WINDOWS)
    list(APPEND sample ${SAMPLE_DIR}/Lib/VC80/Fabric/VoFabricWeave.dll)
  else()
    list(APPEND sample ${SAMPLE_DIR}/Lib/VC80/Fabric/libVoFabricWeave.so)
  endif()
  foreach(file Basic.vsh Stone.vsh Generic/Water.vsh Generated)
    list(APPEND sample ${SAMPLE_DIR}/Shaders/${file})
  endforeach()
  # The documentation: the front page, the changes and every reference page.
  file(GLOB pages RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/docs/*.md)
  if(NOT pages)
    message(FATAL_ERROR "${CASE}: no reference pages in ${SOURCE_DIR}/docs")
  endif()
  set(docs "")
  foreach(file README.md CHANGELOG.md ${pages})
    list(APPEND docs ${DOCDIR}/${file})
  endforeach()
  expect_files(${prefix} ${system} ${main} ${toolkit} ${headers} ${package} ${programs}
    ${sample} ${docs})
  # The import that the sample leaves out on purpose stays out.
  file(GLOB_RECURSE unshipped ${prefix}/*VoMetalFinish*)
  if(unshipped)
    message(FATAL_ERROR "${CASE}: the unshipped import was installed: ${unshipped}")
  endif()
  # What the libraries keep to themselves stays out.
  expect_no_files(${prefix} include/VoEngine/VoMainWorld.h include/VoEngine/VoSharedLibrary.h
    include/VoMaterialToolkit/VoFileListing.h)
  # No installed file holds the build machine's folders: not the sources' (__FILE__ in
  # the binaries, their debug information), not the build tree's (a run path, a
  # generated file's name), which holds the prefix too.
  file(GLOB_RECURSE installed_files ${prefix}/*)
  foreach(file IN LISTS installed_files)
    file(STRINGS ${file} texts)  # the runs of printable characters, in binaries too
    foreach(folder ${SOURCE_DIR} ${BINARY_DIR})
      string(FIND "${texts}" "${folder}" at)
      if(NOT at EQUAL -1)
        message(FATAL_ERROR "${CASE}: ${file} holds the build machine's folder ${folder}")
      endif()
    endforeach()
  endforeach()

  # bin/ holds everything the program loads: no WINEPATH on Windows.
  run("running the installed host program" ${plain_runner}
    ${prefix}/bin/VoMaterialHost${EXECUTABLE_SUFFIX} --version)
  string(STRIP "${run_output}" line)
  if(NOT line STREQUAL "VoMaterialHost ${VERSION}")
    message(FATAL_ERROR "${CASE}: VoMaterialHost --version printed \"${run_output}\"")
  endif()
  # Its plain run takes the sample tree beside it: in a copy of the prefix elsewhere,
  # from another working directory, it prints the build tree's summary.
  set(moved ${work}/moved)
  file(REMOVE_RECURSE ${moved})
  file(COPY ${prefix}/ DESTINATION ${moved})
  expect_sample_run_as_built(${moved})

elseif(CASE STREQUAL "installed")
  consumer(${work} OPTIONS ${consumer_options} -DVO_CONSUMER_MODE=package
    -DCMAKE_PREFIX_PATH=${prefix} -DVO_CONSUMER_ALL_HEADERS=ON)

elseif(CASE STREQUAL "build-tree")
  # Asked for by a version range: the same minor version.
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" matched "${VERSION}")
  math(EXPR next_minor "${CMAKE_MATCH_2} + 1")
  consumer(${work} OPTIONS ${consumer_options} -DVO_CONSUMER_MODE=package
    "-DVO_CONSUMER_VERSION=${matched}...<${CMAKE_MATCH_1}.${next_minor}"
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
  library_postfix(postfix "${CONFIG}")
  if(WINDOWS)
    set(system_library ${engine}/${LIBDIR}/VoSystem${postfix}.dll.a)
    set(main_library ${engine}/${LIBDIR}/VoMain${postfix}.dll.a)
  else()
    set(system_library ${engine}/${LIBDIR}/libVoSystem${postfix}.so)
    set(main_library ${engine}/${LIBDIR}/libVoMain${postfix}.so)
  endif()

  # The toolkit's own tests in this build: each build against the installed engine must
  # run all of them.
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${BINARY_DIR} -C ${CONFIG} -N
    -L "^VoMaterialToolkit$" OUTPUT_VARIABLE listed RESULT_VARIABLE listed_result)
  string(REGEX MATCH "Total Tests: ([0-9]+)" listed_total "${listed}")
  set(expected_count "${CMAKE_MATCH_1}")
  if(NOT listed_result EQUAL 0 OR NOT expected_count GREATER 1)
    message(FATAL_ERROR "${CASE}: cannot count this build's toolkit tests:\n${listed}")
  endif()

  # The engine once as a package, once by its headers and libraries. An engine given by
  # paths leaves finding its DLLs to Windows: WINEPATH names its bin/.
  foreach(form package paths)
    set(toolkit ${work}/toolkit-${form})
    set(options -DVO_ENGINE=external -DVO_BUILD_TOOLS=OFF -DVO_BUILD_BENCHMARKS=OFF)
    set(environment "")
    if(form STREQUAL "package")
      list(APPEND options -DCMAKE_PREFIX_PATH=${engine}
        -DCMAKE_INSTALL_PREFIX=${work}/toolkit-installed)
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
    string(REGEX MATCH "[0-9]+% tests passed, 0 tests failed out of ${expected_count}\n"
      summary "${run_output}")
    if(NOT summary)
      message(FATAL_ERROR "${CASE}: the ${form} engine's build did not run and pass all "
        "${expected_count} of the toolkit's tests:\n${run_output}")
    endif()
    string(STRIP "${summary}" summary)
    message(STATUS "${form} engine: ${summary}")
    # The toolkit's package carries the engine it was built against.
    consumer(${work}/consumer-${form} RUNNER ${environment} OPTIONS ${consumer_options}
      -DVO_CONSUMER_MODE=package -DVoMaterialToolkit_DIR=${toolkit})
  endforeach()

  # Installed, the toolkit's package records the engine's version, accepting the same
  # minor version, and finds it relative to itself: both moved together, the consumer
  # names the toolkit alone.
  set(installed ${work}/toolkit-installed)
  file(REMOVE_RECURSE ${installed})
  run("installing the toolkit" ${CMAKE_COMMAND} --install ${work}/toolkit-package
    --config ${CONFIG})
  set(config_file ${installed}/${LIBDIR}/cmake/VoMaterialToolkit/VoMaterialToolkitConfig.cmake)
  file(READ ${config_file} config_text)
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" matched "${ENGINE_VERSION}")
  math(EXPR next_minor "${CMAKE_MATCH_2} + 1")
  set(request "find_dependency(VoEngine ${ENGINE_VERSION}...<${CMAKE_MATCH_1}.${next_minor} CONFIG")
  string(FIND "${config_text}" "${request}" at)
  string(FIND "${config_text}" "${work}" absolute)
  if(at EQUAL -1 OR NOT absolute EQUAL -1)
    message(FATAL_ERROR "${CASE}: ${config_file} does not record the engine as "
      "\"${request}\" with a relative hint:\n${config_text}")
  endif()
  set(pair ${work}/moved)
  file(REMOVE_RECURSE ${pair})
  file(MAKE_DIRECTORY ${pair})
  file(RENAME ${engine} ${pair}/engine)
  file(RENAME ${installed} ${pair}/toolkit)
  consumer(${work}/consumer-moved OPTIONS ${consumer_options} -DVO_CONSUMER_MODE=package
    -DCMAKE_PREFIX_PATH=${pair}/toolkit)
  file(STRINGS ${work}/consumer-moved/CMakeCache.txt engine_dir REGEX "^VoEngine_DIR:")
  if(NOT engine_dir MATCHES "=${pair}/engine/")
    message(FATAL_ERROR "${CASE}: the moved toolkit's consumer found the engine as ${engine_dir}")
  endif()

elseif(CASE STREQUAL "versions")
  library_postfix(postfix "${CONFIG}")
  if(WINDOWS)
    foreach(file VoSystem${postfix}.dll VoMain${postfix}.dll)
      expect_version_resource(${BINARY_DIR}/bin/${file} ${file} ${ENGINE_VERSION})
    endforeach()
    foreach(file VoMaterialToolkit${postfix}.dll VoMaterialHost.exe)
      expect_version_resource(${BINARY_DIR}/bin/${file} ${file} ${VERSION})
    endforeach()
  else()
    foreach(entry "VoSystem;${ENGINE_VERSION};${ENGINE_SOVERSION}"
        "VoMain;${ENGINE_VERSION};${ENGINE_SOVERSION}"
        "VoMaterialToolkit;${VERSION};${SOVERSION}")
      list(GET entry 0 name)
      list(GET entry 1 version)
      list(GET entry 2 soversion)
      set(name ${name}${postfix})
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

elseif(CASE STREQUAL "side-by-side")
  # This build beside a build of the other kind: Release (or this build's optimised type)
  # beside Debug.
  if(CONFIG STREQUAL "Debug")
    set(other Release)
  else()
    set(other Debug)
  endif()
  configure_and_build(${SOURCE_DIR} ${work}/build-${other} BUILD_TYPE ${other}
    OPTIONS -DVO_BUILD_TESTS=OFF -DVO_BUILD_BENCHMARKS=OFF)
  set(both ${work}/prefix)
  file(REMOVE_RECURSE ${both})
  run("installing this build" ${CMAKE_COMMAND} --install ${BINARY_DIR} --config ${CONFIG}
    --prefix ${both})
  run("installing the ${other} build" ${CMAKE_COMMAND} --install ${work}/build-${other}
    --config ${other} --prefix ${both})
  foreach(config_name ${CONFIG} ${other})
    string(TOLOWER ${config_name} lower)
    library_files(system VoSystem ${ENGINE_VERSION} ${ENGINE_SOVERSION} ${config_name})
    library_files(main VoMain ${ENGINE_VERSION} ${ENGINE_SOVERSION} ${config_name})
    library_files(toolkit VoMaterialToolkit ${VERSION} ${SOVERSION} ${config_name})
    expect_files(${both} ${system} ${main} ${toolkit}
      ${LIBDIR}/cmake/VoMaterialToolkit/VoMaterialToolkitTargets-${lower}.cmake
      ${LIBDIR}/cmake/VoEngine/VoEngineTargets-${lower}.cmake)
  endforeach()
  # The host program installed last is the other build's: with that build tree gone, it
  # still runs on its sample.
  file(REMOVE_RECURSE ${work}/build-${other})
  expect_sample_run_as_built(${both})
  # A consumer of each build type links that type's libraries: a Debug one the Debug
  # libraries, every other one (no build type too) the optimised libraries.
  foreach(config_name Debug Release RelWithDebInfo MinSizeRel none)
    if(config_name STREQUAL "none")
      set(build_type NO_BUILD_TYPE)
    else()
      set(build_type BUILD_TYPE ${config_name})
    endif()
    library_postfix(postfix ${config_name})
    if(postfix)
      set(other_postfix "")
    else()
      set(other_postfix d)
    endif()
    consumer(${work}/consumer-${config_name} ${build_type} OPTIONS
      ${consumer_options} -DVO_CONSUMER_MODE=package -DCMAKE_PREFIX_PATH=${both})
    run("listing the consumer's imports" ${OBJDUMP} -p ${consumer_program})
    foreach(library VoMaterialToolkit VoMain VoSystem)
      if(WINDOWS)
        set(own "DLL Name: ${library}${postfix}\\.dll")
        set(wrong "DLL Name: ${library}${other_postfix}\\.dll")
      else()
        set(own "NEEDED +lib${library}${postfix}\\.so\\.")
        set(wrong "NEEDED +lib${library}${other_postfix}\\.so\\.")
      endif()
      if(NOT run_output MATCHES "${own}" OR run_output MATCHES "${wrong}")
        message(FATAL_ERROR "${CASE}: the consumer of build type ${config_name} does not "
          "link ${library}${postfix} alone:\n${run_output}")
      endif()
    endforeach()
  endforeach()

elseif(CASE STREQUAL "pkg-config")
  # A copy of the installed prefix elsewhere: the .pc files find it from their own place.
  set(moved ${work}/moved)
  file(REMOVE_RECURSE ${moved})
  file(COPY ${prefix}/ DESTINATION ${moved})
  set(ENV{PKG_CONFIG_LIBDIR} ${moved}/${LIBDIR}/pkgconfig)
  unset(ENV{PKG_CONFIG_PATH})
  unset(ENV{PKG_CONFIG_SYSROOT_DIR})
  run("asking pkg-config for the version" ${PKG_CONFIG} --modversion VoMaterialToolkit)
  string(STRIP "${run_output}" found_version)
  if(NOT found_version STREQUAL VERSION)
    message(FATAL_ERROR "${CASE}: pkg-config gives version ${found_version}, not ${VERSION}")
  endif()
  run("asking pkg-config for the flags" ${PKG_CONFIG} --cflags --libs VoMaterialToolkit)
  string(STRIP "${run_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  foreach(flag IN LISTS flags)
    if(flag MATCHES "^-[IL](.*)" AND NOT CMAKE_MATCH_1 MATCHES "^${moved}/")
      message(FATAL_ERROR "${CASE}: pkg-config gives ${flag}, outside ${moved}")
    endif()
  endforeach()
  # A Windows program finds its DLLs beside it, as a host installs it.
  if(WINDOWS)
    set(program ${moved}/bin/VoPkgConsumer.exe)
    set(runner ${plain_runner})
  else()
    set(program ${work}/VoPkgConsumer)
    set(runner ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${moved}/${LIBDIR})
  endif()
  run("compiling the consumer with pkg-config's flags" ${CXX_COMPILER}
    -std=c++${MIN_CXX_STANDARD} "-DVO_CONSUMER_VERSION=\"${VERSION}\""
    ${SOURCE_DIR}/tests/package/consumer/VoConsumer.cpp ${flags} -o ${program})
  run("running the consumer" ${runner} ${program})
  set(expected "VoConsumer: VoMaterialToolkit ${VERSION}, 0 material libraries")
  string(FIND "${run_output}" "${expected}" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "${CASE}: the consumer printed \"${run_output}\", not \"${expected}\"")
  endif()

elseif(CASE STREQUAL "archive")
  file(REMOVE_RECURSE ${work})
  run("packing" ${CPACK_COMMAND} --config ${BINARY_DIR}/CPackConfig.cmake -C ${CONFIG}
    -B ${work}/packages)
  if(WINDOWS)
    file(GLOB archive ${work}/packages/*.zip)
  else()
    file(GLOB archive ${work}/packages/*.tar.gz)
  endif()
  list(LENGTH archive count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${CASE}: cpack made \"${archive}\", not one archive")
  endif()
  file(ARCHIVE_EXTRACT INPUT ${archive} DESTINATION ${work}/unpacked)
  file(GLOB top LIST_DIRECTORIES true ${work}/unpacked/*)
  list(LENGTH top count)
  if(NOT count EQUAL 1 OR NOT IS_DIRECTORY "${top}")
    message(FATAL_ERROR "${CASE}: the archive holds \"${top}\", not one folder")
  endif()
  tree_listing(packed ${top})
  tree_listing(installed ${prefix})
  if(NOT packed STREQUAL installed)
    message(FATAL_ERROR "${CASE}: the archive holds\n${packed}\nand the install\n${installed}")
  endif()
  expect_sample_run_as_built(${top})

elseif(CASE STREQUAL "googletest")
  file(REMOVE_RECURSE ${work})
  configure_arguments(arguments)
  list(APPEND arguments -DVO_BUILD_TOOLS=OFF -DVO_BUILD_BENCHMARKS=OFF)
  set(hidden -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
  # Neither a package nor the sources: the configure stops and names the way without tests.
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${work}/none ${arguments}
      ${hidden} -DVO_GOOGLETEST_SOURCE_DIR=${work}/no-sources
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  string(REGEX REPLACE "[ \n]+" " " error "${error}")  # as one line, however it was wrapped
  string(FIND "${error}" "configure with -DVO_BUILD_TESTS=OFF to build without the tests" at)
  string(FIND "${error}" "${work}/no-sources" named)
  if(result EQUAL 0 OR at EQUAL -1 OR named EQUAL -1)
    message(FATAL_ERROR "${CASE}: without GoogleTest the configure gave ${result}:\n${error}")
  endif()
  run("configuring without GoogleTest and the tests" ${CMAKE_COMMAND} -S ${SOURCE_DIR}
    -B ${work}/no-tests ${arguments} ${hidden} -DVO_GOOGLETEST_SOURCE_DIR=${work}/no-sources
    -DVO_BUILD_TESTS=OFF)
  # The sources when no package is found.
  run("configuring with GoogleTest's sources" ${CMAKE_COMMAND} -S ${SOURCE_DIR}
    -B ${work}/sources ${arguments} ${hidden} -DVO_GOOGLETEST_SOURCE_DIR=${GOOGLETEST_SOURCE_DIR})
  string(FIND "${run_output}" "GoogleTest: built from the sources in ${GOOGLETEST_SOURCE_DIR}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${CASE}: the sources were not used:\n${run_output}")
  endif()
  # A package comes first, even where the sources are.
  set(package_dir ${work}/package)
  file(WRITE ${package_dir}/GTestConfig.cmake
    "foreach(target gtest gtest_main gmock gmock_main)\n"
    "  add_library(GTest::\${target} INTERFACE IMPORTED)\n"
    "endforeach()\n")
  run("configuring with a GoogleTest package" ${CMAKE_COMMAND} -S ${SOURCE_DIR}
    -B ${work}/with-package ${arguments} -DGTest_DIR=${package_dir}
    -DVO_GOOGLETEST_SOURCE_DIR=${GOOGLETEST_SOURCE_DIR})
  string(FIND "${run_output}" "the package in ${package_dir}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${CASE}: the package was not used:\n${run_output}")
  endif()

else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
