# Runs the host program with the command lines of one case and checks its exit status
# and output. CTest calls it as
#   cmake -DHOST=<program> [-DEMULATOR=<runner>] [-DWINE=ON] -DCASE=<case>
#     -DVERSION=<version> -DMISSING_IMPORT=<file name> [-DWORK_DIR=<folder>]
#     [-DSAMPLE_LIBRARIES=<folder>]
#     -P VoMaterialHostRun.cmake
# WINE says that the runner is wine, whose programs see this machine's root as Z:.
#     [-DXMLLINT=<xmllint> -DPYTHON=<python3> -DJUNIT_SCHEMA=<xsd> -DJUNIT_READER=<script>]
# Cases: usage, text, json, catalogue, empty-tree, scene, left-out, unicode-names, junit.
# Without a material path the program runs on the sample tree of its build;
# MISSING_IMPORT is the file name of the library that the sample's VoMetalMaterials.dlm
# imports and the sample does not ship, SAMPLE_LIBRARIES the folder of the sample's
# libraries (Lib/VC80).

if(NOT HOST OR NOT CASE OR NOT MISSING_IMPORT)
  message(FATAL_ERROR "HOST, CASE and MISSING_IMPORT are needed")
endif()


function(fail text)
  message(SEND_ERROR "${CASE}: ${text}")
endfunction()

# Runs the program with ARGN; sets status, out and err in the caller.
function(run)
  execute_process(COMMAND ${EMULATOR} ${HOST} ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  string(REPLACE "\r\n" "\n" output "${output}")
  string(REPLACE "\r\n" "\n" error "${error}")
  set(status "${result}" PARENT_SCOPE)
  set(out "${output}" PARENT_SCOPE)
  set(err "${error}" PARENT_SCOPE)
endfunction()

# Runs the program with ARGN and its standard output going to a full disk; sets status
# and err in the caller.
function(run_to_full_disk)
  execute_process(COMMAND ${EMULATOR} ${HOST} ${ARGN}
    RESULT_VARIABLE result OUTPUT_FILE /dev/full ERROR_VARIABLE error)
  set(status "${result}" PARENT_SCOPE)
  set(err "${error}" PARENT_SCOPE)
endfunction()

function(expect_status expected)
  if(NOT status STREQUAL "${expected}")
    fail("exit status ${status}, expected ${expected}; standard error:\n${err}")
  endif()
endfunction()

# Fails unless TEXT holds NEEDLE (plain text, not a pattern).
function(expect_holds what text needle)
  string(FIND "${text}" "${needle}" at)
  if(at EQUAL -1)
    fail("${what} lacks \"${needle}\":\n${text}")
  endif()
endfunction()

function(expect_equal what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    fail("${what} is \"${actual}\", expected \"${expected}\"")
  endif()
endfunction()

# Fails unless the member of the JSON text in out at the path ARGN is EXPECTED.
function(expect_member expected)
  string(JSON value GET "${out}" ${ARGN})
  string(REPLACE ";" "." what "${ARGN}")
  expect_equal("${what}" "${value}" "${expected}")
endfunction()

# The titles of the boxes in the JSON text in out, as a list.
function(box_titles result)
  set(titles "")
  string(JSON count LENGTH "${out}" boxes)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON title GET "${out}" boxes ${i} title)
      list(APPEND titles "${title}")
    endforeach()
  endif()
  set(${result} "${titles}" PARENT_SCOPE)
endfunction()

if(CASE STREQUAL "usage")
  string(REPEAT "a" 250 long_path)
  foreach(line
      "--bogus|unknown option --bogus"
      "--material-dir|--material-dir needs a value"
      "--find|--find needs a value"
      "${long_path}|at most 249 leave room for"
      "no-such-directory|the material path no-such-directory: No such file or directory"
      "--jsn|unknown option --jsn; did you mean --json?"
      "--json|one|two|more than one material path: one and two"
      "--junit|a.xml|--junit=b.xml|--junit is given twice")
    string(REPLACE "|" ";" parts "${line}")
    list(POP_BACK parts message)
    run(${parts})
    expect_status(2)
    expect_equal("standard output of ${parts}" "${out}" "")
    expect_holds("standard error of ${parts}" "${err}" "VoMaterialHost: ")
    expect_holds("standard error of ${parts}" "${err}" "${message}")
    expect_holds("standard error of ${parts}" "${err}" "VoMaterialHost --help")
  endforeach()
  foreach(help --help -h)
    run(${help})
    expect_status(0)
    expect_holds("${help}" "${out}" "Usage: VoMaterialHost [options] [material path]")
    expect_holds("${help}" "${out}" "--version")
  endforeach()
  run(--version --bogus)
  expect_status(0)
  expect_equal("--version" "${out}" "VoMaterialHost ${VERSION}\n")
  expect_equal("standard error of --version" "${err}" "")
  run(--json=on)
  expect_status(2)
  expect_holds("standard error of --json=on" "${err}" "--json takes no value")

  # A write error on standard output: a message on standard error, and the status of a
  # report that could not be written.
  foreach(line "--help" "--version" "" "--json")
    run_to_full_disk(${line})
    if(NOT status STREQUAL "3")
      fail("'${line}' to a full disk ends with status ${status}, not 3")
    endif()
    expect_holds("standard error of '${line}' to a full disk" "${err}"
      "VoMaterialHost: cannot write to standard output: ")
  endforeach()

elseif(CASE STREQUAL "text")
  run()
  expect_status(1)  # the sample's broken shader libraries make LoadFromDLL fail
  foreach(needle
      "[log] Parsed 5 shaders!\n"
      "[log] Parsed 0 shaders!\n"
      "[box] Failure Parsing Files For Shader Libraries\n      No shaders were parsed for the following shader libraries:\n"
      "VoEffectParser.dp9\n"
      "[log] Failed to load shader library!\n"
      "[box] Failure Loading Shader Libraries\n      The following Orvanta Shader Libraries failed to load:\n"
      "NotALibrary.dl9\n"
      "VoVelvetShaders.dl9\n"
      "[log] Shader program file Velvet.vsh was not found below the shader directories\n"
      "  LoadFromDLL: failed\n"
      "  parser libraries:   2 found, 1 parsed shaders, 1 parsed none; 5 shaders parsed; 0 left out of the search\n"
      "  shader libraries:   4 found, 2 loaded, 2 failed; 0 left out of the search\n"
      "  material libraries: 5 found, 4 loaded, 1 failed; 0 left out of the search\n"
      "  material libraries in the engine: 4\n"
      "[box] Failure Loading Material Libraries\n      The following Orvanta Material Libraries failed to load:\n"
      "VoMetalMaterials.dlm\n"
      "Fabric\\VoFabricMaterials.dlm offers Linen, Silk\n"
      "    Stone: found in library "
      "    Water: found in library "
      "    Chrome: not found\n")
    expect_holds("standard output" "${out}" "${needle}")
  endforeach()
  # The material library whose import is not shipped: the log entry names the import.
  string(REGEX MATCH "\\[log\\] Cannot load the material library \"[^\n]*VoMetalMaterials\\.dlm\": [^\n]*\n"
    metal_entry "${out}")
  expect_holds("the log entry of VoMetalMaterials.dlm" "${metal_entry}" "${MISSING_IMPORT}")
  # The summary names it again, with the reason on the same line.
  expect_holds("standard output" "${out}" "  library files that failed: 4\n")
  string(REGEX MATCH "\n    material library [^\n]*VoMetalMaterials\\.dlm failed: Cannot load the material library [^\n]*\n"
    metal_line "${out}")
  expect_holds("the summary line of VoMetalMaterials.dlm" "${metal_line}" "${MISSING_IMPORT}")
  string(REGEX MATCH "\n    shader library [^\n]*VoVelvetShaders\\.dl9 failed: [^\n]*\n" velvet_line "${out}")
  expect_holds("the summary line of VoVelvetShaders.dl9" "${velvet_line}"
    "ERROR: Shader program file Velvet.vsh was not found below the shader directories; ")
  expect_holds("standard output" "${out}" "VoEffectParser.dp9 parsed no shaders\n")
  string(FIND "${out}" "[box] Shader Error" at)
  if(NOT at EQUAL -1)
    fail("a shader error box without --boxes")
  endif()
  # Control characters in names reach the terminal visibly, not as what they do: a
  # looked-up name, an unknown option and (where file names may hold them) a library.
  string(ASCII 1 soh)
  string(ASCII 27 esc)
  run(--find "ctl${soh}${esc}[31mred")
  expect_holds("standard output" "${out}" "    ctl\\x01\\x1b[31mred: not found\n")
  set(shown "${out}${err}")
  run("--bogus${esc}[2J")
  expect_status(2)
  expect_holds("standard error" "${err}" "unknown option --bogus\\x1b[2J")
  string(APPEND shown "${out}${err}")
  if(NOT WINE)
    file(REMOVE_RECURSE "${WORK_DIR}")
    file(WRITE "${WORK_DIR}/c/Lib/VC80/ctl${soh}${esc}[31mred.dl9" "")
    run("${WORK_DIR}/c")
    expect_holds("standard output" "${out}" "\\Lib\\VC80\\ctl\\x01\\x1b[31mred.dl9 failed")
    string(APPEND shown "${out}${err}")
    file(REMOVE_RECURSE "${WORK_DIR}")
  endif()
  string(FIND "${shown}" "${esc}" at)
  if(NOT at EQUAL -1)
    fail("an escape character reaches the terminal:\n${shown}")
  endif()
  # Everything that happened is printed before the summary.
  string(FIND "${out}" "[box] Failure Loading Shader Libraries" box_at)
  string(FIND "${out}" "Summary for " summary_at)
  if(summary_at LESS box_at)
    fail("the summary comes before the boxes")
  endif()

  # A material path written with a separator at its end is the same tree.
  run(--json)
  string(JSON material_path GET "${out}" materialPath)
  foreach(separator "\\" "/")
    run("${material_path}${separator}")
    expect_status(1)
    expect_holds("standard output with the material path ${material_path}${separator}"
      "${out}" "  material libraries in the engine: 4\n")
  endforeach()

elseif(CASE STREQUAL "json")
  # The JSON ends with a line feed alone, on every build: no byte of it is a carriage
  # return (the strings escape theirs).
  file(MAKE_DIRECTORY "${WORK_DIR}")
  execute_process(COMMAND ${EMULATOR} ${HOST} --json OUTPUT_FILE "${WORK_DIR}/raw.json"
    RESULT_VARIABLE status ERROR_VARIABLE err)
  expect_status(1)
  file(READ "${WORK_DIR}/raw.json" raw_hex HEX)
  string(REGEX MATCHALL ".." raw_bytes "${raw_hex}")
  list(FIND raw_bytes "0d" cr_at)
  list(GET raw_bytes -1 last_byte)
  list(GET raw_bytes -2 before_last_byte)
  if(NOT cr_at EQUAL -1 OR NOT last_byte STREQUAL "0a" OR NOT before_last_byte STREQUAL "7d")
    fail("the raw JSON holds a carriage return (byte ${cr_at}) or does not end with \"}\" and a line feed")
  endif()

  run(--json --boxes --append-subdir --find=Stone --find Water --find=Chrome)
  expect_status(1)
  string(JSON ignored TYPE "${out}")  # fails the test unless out is one JSON text
  string(JSON loaded GET "${out}" loadFromDLL)
  expect_equal("loadFromDLL" "${loaded}" "OFF")
  string(JSON exit_status GET "${out}" exitStatus)
  expect_equal("exitStatus" "${exit_status}" "1")
  expect_member(2 formatVersion)
  expect_member("${VERSION}" toolVersion)
  # The sample's names are all ASCII: no text replaced, no path's bytes given.
  expect_member(OFF textReplaced)
  string(JSON bytes_type TYPE "${out}" materialPathBytes)
  expect_equal("the type of materialPathBytes" "${bytes_type}" "NULL")

  # Every library file with its result; a failed one with its reason, a loaded one without.
  string(JSON file_count LENGTH "${out}" files)
  math(EXPR last "${file_count} - 1")
  set(results "")
  foreach(i RANGE ${last})
    string(JSON kind GET "${out}" files ${i} kind)
    string(JSON path GET "${out}" files ${i} path)
    string(JSON result GET "${out}" files ${i} result)
    string(JSON reason_type TYPE "${out}" files ${i} reason)
    string(REGEX REPLACE ".*[\\/]" "" name "${path}")
    # The path below the material path, with slashes, the same on every machine.
    string(JSON relative GET "${out}" files ${i} relativePath)
    string(JSON material_path GET "${out}" materialPath)
    string(LENGTH "${material_path}" material_length)
    string(SUBSTRING "${path}" ${material_length} -1 below)
    string(REGEX REPLACE "^[\\/]+" "" below "${below}")
    string(REPLACE "\\" "/" below "${below}")
    expect_equal("the relative path of ${path}" "${relative}" "${below}")
    string(FIND "${relative}" "Lib/VC80/" lib_at)
    if(NOT lib_at EQUAL 0)
      fail("the relative path ${relative} does not start with Lib/VC80/")
    endif()
    string(JSON bytes_type TYPE "${out}" files ${i} pathBytes)
    expect_equal("the type of pathBytes of ${path}" "${bytes_type}" "NULL")
    list(APPEND results "${kind}:${name}:${result}")
    if(result STREQUAL "loaded" AND NOT reason_type STREQUAL "NULL")
      fail("the loaded ${path} has a reason")
    endif()
    if(name STREQUAL "VoMetalMaterials.dlm")
      string(JSON reason GET "${out}" files ${i} reason)
      expect_holds("the reason of ${name}" "${reason}" "${MISSING_IMPORT}")
    elseif(name STREQUAL "VoVelvetShaders.dl9")
      string(JSON reason GET "${out}" files ${i} reason)
      expect_holds("the reason of ${name}" "${reason}"
        "ERROR: Shader program file Velvet.vsh was not found below the shader directories\n")
    elseif(name STREQUAL "VoShaderParser.dp9")
      expect_member(5 files ${i} shadersParsed)
    endif()
  endforeach()
  list(SORT results)
  expect_equal("the files and their results" "${results}"
    "material:VoFabricMaterials.dlm:loaded;material:VoMetalMaterials.dlm:failed;material:VoStoneMaterials.dlm:loaded;material:VoStoneVariants.DLM:loaded;material:VoWaterMaterials.dlm:loaded;parser:VoEffectParser.dp9:parsedNone;parser:VoShaderParser.dp9:loaded;shader:NotALibrary.dl9:failed;shader:VoBasicShaders.dl9:loaded;shader:VoVelvetShaders.dl9:failed;shader:VoWaterShaders.dl9:loaded")

  foreach(entry "parser;found;2" "parser;parsedShaders;1" "parser;parsedNone;1"
      "parser;shadersParsed;5" "parser;leftOut;0" "shader;found;4" "shader;loaded;2"
      "shader;failed;2" "shader;leftOut;0" "material;found;5" "material;loaded;4"
      "material;failed;1" "material;leftOut;0")
    list(GET entry 0 kind)
    list(GET entry 1 key)
    list(GET entry 2 expected)
    string(JSON value GET "${out}" libraries ${kind} ${key})
    expect_equal("libraries.${kind}.${key}" "${value}" "${expected}")
  endforeach()
  box_titles(titles)
  expect_equal("box titles" "${titles}"
    "Failure Parsing Files For Shader Libraries;Shader Error;Failure Loading Shader Libraries;Failure Loading Material Libraries")

  # Stone: offered by two libraries, the first in index order wins.
  string(JSON stone_library GET "${out}" lookups 0 library)
  string(JSON library_count LENGTH "${out}" materialLibraries)
  math(EXPR last "${library_count} - 1")
  set(first_stone "")
  foreach(i RANGE ${last})
    string(JSON descriptions GET "${out}" materialLibraries ${i} descriptions)
    string(FIND "${descriptions}" "\"Stone\"" at)
    if(NOT at EQUAL -1 AND first_stone STREQUAL "")
      set(first_stone ${i})
    endif()
  endforeach()
  expect_equal("library of Stone" "${stone_library}" "${first_stone}")
  string(JSON water_found GET "${out}" lookups 1 found)
  expect_equal("Water found" "${water_found}" "ON")
  string(JSON chrome_found GET "${out}" lookups 2 found)
  expect_equal("Chrome found" "${chrome_found}" "OFF")

  # The append flag: the factory's sub-directory below the material directory.
  string(JSON directory GET "${out}" materialDirectory)
  string(JSON program_directory GET "${out}" shaderProgramDirectories 0)
  expect_equal("shader program directory" "${program_directory}" "${directory}\\Generic")
  string(JSON working_directory GET "${out}" workingDirectory)
  expect_equal("working directory" "${working_directory}" "${directory}\\Generated\\")

elseif(CASE STREQUAL "catalogue")
  # Lookups go through the toolkit's catalogue; --list shows which Stone answers.
  run(--json --list --find Stone --app-string Stone=grey --app-string Chrome=x)
  expect_status(1)
  string(JSON stone_library GET "${out}" lookups 0 library)
  string(JSON stored GET "${out}" appStrings 0 stored)
  expect_equal("Stone's string stored" "${stored}" "ON")
  string(JSON read_back GET "${out}" appStrings 0 readBack)
  expect_equal("Stone's string read back" "${read_back}" "grey")
  string(JSON stored GET "${out}" appStrings 1 stored)
  expect_equal("Chrome's string stored" "${stored}" "OFF")
  string(JSON read_back TYPE "${out}" appStrings 1 readBack)
  expect_equal("Chrome's string read back" "${read_back}" "NULL")
  string(JSON count LENGTH "${out}" descriptions)
  math(EXPR last "${count} - 1")
  set(shadowed "")
  foreach(i RANGE ${last})
    string(JSON name GET "${out}" descriptions ${i} name)
    string(JSON by_type TYPE "${out}" descriptions ${i} shadowedBy)
    if(NOT by_type STREQUAL "NULL")
      string(JSON by GET "${out}" descriptions ${i} shadowedBy)
      list(APPEND shadowed "${name}:${by}")
    endif()
  endforeach()
  expect_equal("shadowed descriptions" "${shadowed}" "Stone:${stone_library}")
  run(--list --find Stone)
  expect_holds("standard output" "${out}" ", shadowed by library ${stone_library}, ")

elseif(CASE STREQUAL "empty-tree")
  # The sample's material directory holds no Lib\VC80\: nothing to load, and no failure.
  run(--json)
  string(JSON directory GET "${out}" materialDirectory)
  run(--json "${directory}")
  expect_status(0)
  string(JSON loaded GET "${out}" loadFromDLL)
  expect_equal("loadFromDLL" "${loaded}" "ON")
  string(JSON box_count LENGTH "${out}" boxes)
  expect_equal("number of boxes" "${box_count}" "0")
  string(JSON file_count LENGTH "${out}" files)
  expect_equal("number of files" "${file_count}" "0")
  # ... which the program warns of on standard error, or with the option fails on.
  set(no_library "no shader-parser, shader or material library was found below ${directory}\\Lib\\VC80\\\n")
  expect_equal("standard error" "${err}" "VoMaterialHost: warning: ${no_library}")
  run(--json --require-libraries "${directory}")
  expect_status(1)
  expect_equal("standard error" "${err}" "VoMaterialHost: error: ${no_library}")
  expect_member(1 exitStatus)
  # The sample tree holds libraries: no word of it.
  run(--require-libraries)
  expect_status(1)
  string(FIND "${err}" "no shader-parser" at)
  if(NOT at EQUAL -1)
    fail("a warning about libraries on the sample tree:\n${err}")
  endif()
  run(--find Stone "${directory}")
  expect_status(1)
  expect_holds("standard output" "${out}" "    Stone: not found\n")

elseif(CASE STREQUAL "scene")
  # The sample offers no Chrome: RegisterMaterials fails on it alone and reports it.
  set(report "The following shaders failed to load:\nChrome\n\nPossible Problems:\n")
  run(--scene)
  expect_status(1)
  foreach(needle
      "[log] The following shaders failed to load:\n      Chrome\n      \n      Possible Problems:\n"
      "    slot 1: empty\n"
      "    slot 2: geometry with Chrome, (no material)\n"
      "  RegisterMaterials: failed\n"
      "    shaders not computed: Chrome, (no material)\n"
      "  UnRegisterMaterials: succeeded\n"
      "    shaders still cached: none\n")
    expect_holds("standard output" "${out}" "${needle}")
  endforeach()
  # One material per distinct description, in the libraries' order, which follows the
  # directory listing's.
  string(REGEX MATCH "    slot 0: geometry with ([^\n]*)\n" ignored "${out}")
  string(REPLACE ", " ";" materials "${CMAKE_MATCH_1}")
  list(SORT materials)
  expect_equal("the materials of slot 0" "${materials}" "Granite;Ice;Linen;Marble;Silk;Stone;Water")

  run(--scene --json --boxes)
  expect_status(1)
  string(JSON registered GET "${out}" scene registerMaterials)
  expect_equal("scene.registerMaterials" "${registered}" "OFF")
  string(JSON unregistered GET "${out}" scene unRegisterMaterials)
  expect_equal("scene.unRegisterMaterials" "${unregistered}" "ON")
  string(JSON scene_report GET "${out}" scene report)
  expect_holds("scene.report" "${scene_report}" "${report}")
  string(JSON chrome GET "${out}" scene geometries 1 slots 0 material)
  expect_equal("the failing material" "${chrome}" "Chrome")
  string(JSON chrome_cached GET "${out}" scene geometries 1 slots 0 cachedAfterRegister)
  expect_equal("Chrome cached" "${chrome_cached}" "OFF")
  box_titles(titles)
  list(GET titles -1 last_title)
  expect_equal("the last box's title" "${last_title}" "Failure Loading Shaders")
  string(JSON box_count LENGTH "${out}" boxes)
  math(EXPR last_box "${box_count} - 1")
  string(JSON box_text GET "${out}" boxes ${last_box} text)
  expect_equal("the report box" "${box_text}" "${scene_report}")

  # Without --scene no scene runs.
  run(--json)
  string(JSON ignored ERROR_VARIABLE no_scene GET "${out}" scene)
  if(NOT no_scene)
    fail("a scene without --scene")
  endif()

elseif(CASE STREQUAL "left-out")
  # A material path of 245 characters: "\Lib\VC80\" and a five-character name come to
  # 260, one more than a path may have, so every library below it is left out.
  if(NOT WORK_DIR)
    message(FATAL_ERROR "WORK_DIR is needed")
  endif()
  if(EXISTS "${WORK_DIR}/lk/Lib/VC80/locked")
    file(CHMOD "${WORK_DIR}/lk/Lib/VC80/locked" PERMISSIONS OWNER_READ OWNER_WRITE
      OWNER_EXECUTE)
  endif()
  file(REMOVE_RECURSE "${WORK_DIR}")
  if(WINE)
    string(REPLACE "/" "\\" host_root "Z:${WORK_DIR}")
  else()
    string(REPLACE "/" "\\" host_root "${WORK_DIR}")
  endif()
  string(LENGTH "${host_root}\\" root_length)
  math(EXPR name_length "245 - ${root_length}")
  string(REPEAT "m" ${name_length} name)
  foreach(file a.dp9 a.dl9 a.dlm)
    file(WRITE "${WORK_DIR}/${name}/Lib/VC80/${file}" "")
  endforeach()
  run(--json "${host_root}\\${name}")
  expect_status(1)
  foreach(kind parser shader material)
    string(JSON value GET "${out}" libraries ${kind} leftOut)
    expect_equal("libraries.${kind}.leftOut" "${value}" "1")
    string(JSON value GET "${out}" libraries ${kind} found)
    expect_equal("libraries.${kind}.found" "${value}" "0")
  endforeach()
  box_titles(titles)
  expect_equal("box titles" "${titles}"
    "Failure Parsing Files For Shader Libraries;Failure Loading Shader Libraries;Failure Loading Material Libraries")
  # Each search's log entries, the finder's and the toolkit's that closes the search,
  # are shown once: the host takes the counts from the toolkit, not from a search of
  # its own.
  string(JSON log_count LENGTH "${out}" log)
  expect_equal("number of log entries" "${log_count}" "6")
  # Each kind's search has one left-out entry in the files, without a path (the search
  # gives none), its reason the search's log entry. The program pairs reasons with kinds
  # by the prefixes of the finder's and the toolkit's log entries: a change of their
  # wording leaves the reasons empty here.
  string(JSON file_count LENGTH "${out}" files)
  expect_equal("number of files" "${file_count}" "3")
  set(kinds "")
  set(extensions dp9 dl9 dlm)
  foreach(i RANGE 2)
    string(JSON kind GET "${out}" files ${i} kind)
    list(APPEND kinds ${kind})
    list(GET extensions ${i} extension)
    expect_member(leftOut files ${i} result)
    string(JSON path_type TYPE "${out}" files ${i} path)
    expect_equal("the path type of a left-out entry" "${path_type}" "NULL")
    string(JSON reason GET "${out}" files ${i} reason)
    expect_holds("the reason of a left-out entry" "${reason}" "a.${extension} is left out")
    string(FIND "${reason}" "VoMaterialToolkit: " toolkit_at)
    if(NOT toolkit_at EQUAL -1)
      fail("the reason of the ${kind} entry holds the toolkit's own entry: ${reason}")
    endif()
    expect_holds("the reason of a left-out entry" "${reason}" " is left out: its path would have 260 characters")
  endforeach()
  expect_equal("the kinds of the left-out entries" "${kinds}" "parser;shader;material")
  run("${host_root}\\${name}")
  expect_holds("standard output" "${out}" "  shader libraries:   0 found, 0 loaded, 0 failed; 1 left out of the search\n")
  expect_holds("standard output" "${out}" "  library files that failed: 3\n")
  expect_holds("standard output" "${out}" "\n    shader library search left out 1 entry: VoWin32FileFinder: ")
  # What was left out is no library missing.
  run(--require-libraries "${host_root}\\${name}")
  expect_status(1)
  expect_equal("standard error" "${err}" "")

  # Names and directories no walk can take, on the Linux file system (a Windows program
  # is shown neither): a shader library whose name holds a backslash, which no path
  # joined with backslashes can name, and a sub-directory that cannot be listed, which
  # may hold libraries of every kind. Each is left out, counted and shown in its kinds'
  # boxes, and fails the load.
  if(NOT WINE)
    file(WRITE "${WORK_DIR}/bs/Lib/VC80/back\\slash.dl9" "")
    run(--json "${host_root}\\bs")
    expect_status(1)
    expect_member(OFF loadFromDLL)
    expect_member(1 libraries shader leftOut)
    expect_member(0 libraries parser leftOut)
    expect_member(0 libraries material leftOut)
    box_titles(titles)
    expect_equal("box titles" "${titles}" "Failure Loading Shader Libraries")
    string(JSON text GET "${out}" boxes 0 text)
    expect_holds("the box" "${text}" "Entries left out of the search: 1")
    string(JSON file_count LENGTH "${out}" files)
    expect_equal("number of files" "${file_count}" "1")
    expect_member(leftOut files 0 result)
    string(JSON reason GET "${out}" files 0 reason)
    expect_holds("the reason of the left-out entry" "${reason}"
      "back<U+005C>slash.dl9 is left out: its name holds a backslash")

    # A directory of such a name is searched through its parent's listing: empty, or
    # without a library, it costs the load nothing but a log entry per search.
    # CMake's own file commands take a backslash for a separator.
    execute_process(COMMAND mkdir -p "${WORK_DIR}/eb/Lib/VC80/empty\\dir"
      "${WORK_DIR}/eb/Lib/VC80/other\\dir")
    execute_process(COMMAND touch "${WORK_DIR}/eb/Lib/VC80/other\\dir/readme.txt")
    run(--json "${host_root}\\eb")
    expect_status(0)
    expect_member(ON loadFromDLL)
    box_titles(titles)
    expect_equal("box titles" "${titles}" "")
    foreach(kind parser shader material)
      expect_member(0 libraries ${kind} leftOut)
    endforeach()

    # Permissions do not hold back root: then the program runs as an unprivileged user.
    set(runner "")
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(uid STREQUAL "0")
      set(runner setpriv --reuid=65534 --regid=65534 --clear-groups)
      execute_process(COMMAND ${runner} true RESULT_VARIABLE runs)
      if(NOT runs STREQUAL "0")
        set(runner "")
      endif()
    endif()
    if(uid STREQUAL "0" AND NOT runner)
      message(STATUS "left-out: the unlistable directory is not tried: root cannot run "
        "the program as another user here")
    else()
      file(WRITE "${WORK_DIR}/lk/Lib/VC80/a.dl9" "")
      file(WRITE "${WORK_DIR}/lk/Lib/VC80/locked/x.dl9" "")
      execute_process(COMMAND chmod 000 "${WORK_DIR}/lk/Lib/VC80/locked")
      execute_process(COMMAND ${runner} ${EMULATOR} ${HOST} --json "${host_root}\\lk"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
      file(CHMOD "${WORK_DIR}/lk/Lib/VC80/locked" PERMISSIONS OWNER_READ OWNER_WRITE
        OWNER_EXECUTE)
      expect_status(1)
      expect_member(OFF loadFromDLL)
      foreach(kind parser shader material)
        expect_member(1 libraries ${kind} leftOut)
      endforeach()
      box_titles(titles)
      expect_equal("box titles" "${titles}"
        "Failure Parsing Files For Shader Libraries;Failure Loading Shader Libraries;Failure Loading Material Libraries")
      # a.dl9 fails to load (it is empty); the three left-out entries follow.
      string(JSON file_count LENGTH "${out}" files)
      expect_equal("number of files" "${file_count}" "4")
      foreach(i RANGE 1 3)
        expect_member(leftOut files ${i} result)
        string(JSON reason GET "${out}" files ${i} reason)
        expect_holds("the reason of a left-out entry" "${reason}"
          "locked\\ is left out: it cannot be listed: Permission denied")
      endforeach()
      # Each box says in its own words that a directory could not be searched.
      foreach(i RANGE 2)
        string(JSON text GET "${out}" boxes ${i} text)
        expect_holds("the box" "${text}" "Directories that could not be searched: 1")
      endforeach()
    endif()
  endif()
  file(REMOVE_RECURSE "${WORK_DIR}")

elseif(CASE STREQUAL "unicode-names")
  # A material path and a library named with Greek capital omega, beside a library named
  # Omega.dlm: the code page 1252 would fit the omega to "O" and make both one name. The
  # Windows program declares UTF-8 as its code page, so under wine the path arrives on
  # its command line as given, and each library is found, loaded and shown under its own
  # name. Wine reads the command line in the locale's encoding: a UTF-8 one.
  if(NOT WORK_DIR OR NOT SAMPLE_LIBRARIES)
    message(FATAL_ERROR "WORK_DIR and SAMPLE_LIBRARIES are needed")
  endif()
  set(ENV{LC_ALL} C.UTF-8)
  file(REMOVE_RECURSE "${WORK_DIR}")
  set(tree "${WORK_DIR}/Ωmega")
  file(MAKE_DIRECTORY "${tree}/Lib/VC80")
  file(COPY_FILE "${SAMPLE_LIBRARIES}/VoStoneMaterials.dlm" "${tree}/Lib/VC80/Ωmega.dlm")
  file(COPY_FILE "${SAMPLE_LIBRARIES}/Water/VoWaterMaterials.dlm" "${tree}/Lib/VC80/Omega.dlm")
  # A parser and a shader library walk the path too, and find the program file below it.
  file(COPY_FILE "${SAMPLE_LIBRARIES}/VoShaderParser.dp9" "${tree}/Lib/VC80/VoShaderParser.dp9")
  file(COPY_FILE "${SAMPLE_LIBRARIES}/VoBasicShaders.dl9" "${tree}/Lib/VC80/VoBasicShaders.dl9")
  file(MAKE_DIRECTORY "${tree}/Shaders")
  file(COPY_FILE "${SAMPLE_LIBRARIES}/../../Shaders/Basic.vsh" "${tree}/Shaders/Basic.vsh")
  if(WINE)
    string(REPLACE "/" "\\" host_tree "Z:${tree}")
  else()
    string(REPLACE "/" "\\" host_tree "${tree}")
  endif()
  set(library "${host_tree}\\Lib\\VC80\\")
  run(--json --find Stone --find Water "${host_tree}")
  expect_status(0)
  expect_member("${host_tree}" materialPath)
  string(JSON file_count LENGTH "${out}" files)
  set(files "")
  if(file_count GREATER 0)
    math(EXPR last "${file_count} - 1")
    foreach(i RANGE ${last})
      string(JSON path GET "${out}" files ${i} path)
      string(JSON result GET "${out}" files ${i} result)
      list(APPEND files "${path}:${result}")
    endforeach()
  endif()
  list(SORT files)
  expect_equal("the files and their results" "${files}"
    "${library}Omega.dlm:loaded;${library}VoBasicShaders.dl9:loaded;${library}VoShaderParser.dp9:loaded;${library}Ωmega.dlm:loaded")
  expect_member(0 libraries material leftOut)
  expect_member(2 libraries parser shadersParsed)
  expect_member(1 libraries shader loaded)
  expect_member("${library}Ωmega.dlm" lookups 0 libraryFile)
  expect_member("${library}Omega.dlm" lookups 1 libraryFile)
  file(REMOVE_RECURSE "${WORK_DIR}")

elseif(CASE STREQUAL "junit")
  # The JUnit report as build servers read it: valid against the Jenkins JUnit schema
  # (with xmllint) and read with Python's junitparser, which checks times, timestamps and
  # names (VoJUnitRead.py); each failed file's message is its reason's first line
  # without the file's path.
  foreach(tool XMLLINT PYTHON JUNIT_SCHEMA JUNIT_READER)
    if(NOT ${tool} OR NOT EXISTS "${${tool}}")
      message(FATAL_ERROR "junit: ${tool} (${${tool}}) is missing: xmllint, Python 3 with "
        "junitparser and the Jenkins JUnit schema read the report; scripts/setup.sh test "
        "installs them")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${WORK_DIR}")
  file(MAKE_DIRECTORY "${WORK_DIR}")
  set(report "${WORK_DIR}/report.xml")
  if(WINE)
    string(REPLACE "/" "\\" host_report "Z:${report}")
  else()
    set(host_report "${report}")
  endif()
  string(TIMESTAMP earliest "%Y-%m-%dT%H:%M:%S+00:00" UTC)
  run(--scene --junit "${host_report}")
  string(TIMESTAMP latest "%Y-%m-%dT%H:%M:%S+00:00" UTC)
  expect_status(1)
  execute_process(COMMAND "${XMLLINT}" --noout --schema "${JUNIT_SCHEMA}" "${report}"
    RESULT_VARIABLE valid ERROR_VARIABLE invalid)
  if(NOT valid STREQUAL "0")
    fail("the report does not follow the Jenkins JUnit schema:\n${invalid}")
  endif()
  execute_process(COMMAND "${PYTHON}" "${JUNIT_READER}" "${report}" "${earliest}" "${latest}"
    RESULT_VARIABLE read OUTPUT_VARIABLE failures ERROR_VARIABLE unread)
  if(NOT read STREQUAL "0")
    fail("junitparser's reading fails: ${unread}")
  endif()
  foreach(needle
      "parser libraries|Lib/VC80/VoEffectParser.dp9|parsedNone|parsed no shaders\n"
      "shader libraries|Lib/VC80/VoVelvetShaders.dl9|failed|ERROR: Shader program file Velvet.vsh was not found below the shader directories\n"
      "lookups|Chrome|notFound|No loaded material library offers the description Chrome\n"
      "scene|RegisterMaterials|registerMaterials|RegisterMaterials failed\n")
    expect_holds("the failed cases" "${failures}" "${needle}")
  endforeach()
  # The loader's message names the library, then the system's words, which name the
  # import that is missing: the message starts with those.
  string(REGEX MATCH "material libraries\\|Lib/VC80/VoMetalMaterials\\.dlm\\|failed\\|([^\n]*)\n"
    ignored "${failures}")
  set(message "${CMAKE_MATCH_1}")
  expect_holds("the message of VoMetalMaterials.dlm" "${message}" "${MISSING_IMPORT}")
  foreach(repeated "VoMetalMaterials" "Cannot load")
    string(FIND "${message}" "${repeated}" at)
    if(NOT at EQUAL -1)
      fail("the message of VoMetalMaterials.dlm repeats \"${repeated}\": ${message}")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${WORK_DIR}")

else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
