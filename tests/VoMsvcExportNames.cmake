# The Microsoft names of the toolkit's exports (included by VoExportTable.cmake with
# ABI=msvc): static functions "S", protected ones "I" (members) or "K" (static), member
# functions __thiscall ("E"), the static data protected ("1").
execute_process(COMMAND ${LISTER} --coff-exports ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot list the exports of ${LIBRARY}")
endif()
string(REGEX MATCHALL "Name: [^\n]+" lines "${listing}")
set(exports "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^Name: " "" name "${line}")
  list(APPEND exports "${name}")
endforeach()

set(required
  "?ms_pkThis@VoMaterialToolkit@@1PAV1@A"
  "?ms_bMessageBoxesEnabled@VoMaterialToolkit@@1_NA"
  "?CreateToolkit@VoMaterialToolkit@@SAPAV1@XZ"
  "?GetToolkit@VoMaterialToolkit@@SAPAV1@XZ"
  "?DestroyToolkit@VoMaterialToolkit@@SAXXZ"
  "?EnableMessageBoxes@VoMaterialToolkit@@SAX_N@Z"
  "?GetLibraryCount@VoMaterialToolkit@@QAEIXZ"
  "?GetLibraryAt@VoMaterialToolkit@@QAEPAVVoMaterialLibrary@@I@Z"
  "?LoadFromDLL@VoMaterialToolkit@@QAE_NPBD@Z"
  "?GetLeftOutCount@VoMaterialToolkit@@SAIW4LibraryKind@1@@Z"
  "?SetMaterialDirectory@VoMaterialToolkit@@QAEXPBD_N@Z"
  "?UpdateMaterialDirectory@VoMaterialToolkit@@SAXXZ"
  "?ReloadShaders@VoMaterialToolkit@@SAXXZ"
  "?UnloadShaders@VoMaterialToolkit@@SAXXZ"
  "?LoadShaders@VoMaterialToolkit@@IAE_NXZ"
  "?ParseNPShaders@VoMaterialToolkit@@IAE_NPBD0@Z"
  "?LoadMaterials@VoMaterialToolkit@@IAEXXZ"
  "?CreateFragmentMaterialCaches@VoMaterialToolkit@@IAEXXZ"
  "?LoadFragmentMaterialCaches@VoMaterialToolkit@@IAEXXZ"
  "?SetWorkingDirectoryForMaterials@VoMaterialToolkit@@IAEXPBD@Z"
  "?ShaderErrorCallback@VoMaterialToolkit@@KAIPBDI_N@Z"
  "??0VoMaterialToolkit@@IAE@XZ"
  "??0VoMaterialToolkit@@IAE@AAV0@@Z"
  "??1VoMaterialToolkit@@IAE@XZ"
  "?GetMaterialDesc@VoMaterialToolkit@@QAEPAVVoShaderDesc@@PBD@Z"
  "?SetAppStringForMaterialDesc@VoMaterialToolkit@@QAE_NPBD0@Z"
  "?GetAppStringForMaterialDesc@VoMaterialToolkit@@QAEPBDPBD@Z"
  "?UnIndex@VoMaterialToolkit@@IAEXXZ"
  "??0VoMaterialDescContainer@VoMaterialToolkit@@QAE@XZ"
  "??1VoMaterialDescContainer@VoMaterialToolkit@@QAE@XZ"
  "??0VoWin32FileFinder@@QAE@PBD_N0@Z"
  "??1VoWin32FileFinder@@QAE@XZ"
  "?HasMoreFiles@VoWin32FileFinder@@QAE_NXZ"
  "?GetNextFile@VoWin32FileFinder@@QAEPAVVoWin32FoundFile@@XZ"
  "?ResetIterator@VoWin32FileFinder@@QAEXXZ"
  "?GetLeftOutCount@VoWin32FileFinder@@QBEIXZ"
  "?Find@VoWin32FileFinder@@IAEXPBD_N0@Z"
  "?AddFile@VoWin32FileFinder@@IAEXPBDIU_FILETIME@@@Z"
  "??0VoWin32FoundFile@@QAE@XZ"
  "??4VoWin32FoundFile@@QAEAAV0@ABV0@@Z"
  "??4VoWin32FoundFile@@QAEAAV0@$$QAV0@@Z"
  "?RegisterMaterials@VoMaterialHelpers@@SA_NPAVVoAVObject@@PAVVoRenderer@@@Z"
  "?UnRegisterMaterials@VoMaterialHelpers@@SA_NPAVVoAVObject@@PAVVoRenderer@@_N@Z"
  "?RecursivelyRegisterMaterialsHelper@VoMaterialHelpers@@KAXPAVVoRenderer@@PAVVoAVObject@@AAV?$VoTList@PBD@@@Z"
  "?RecursivelyReleaseMaterialsHelper@VoMaterialHelpers@@KAXPAVVoRenderer@@PAVVoAVObject@@_N@Z"
  "??4VoMaterialHelpers@@QAEAAV0@ABV0@@Z"
  "??4VoMaterialHelpers@@QAEAAV0@$$QAV0@@Z"
)
set(missing "")
foreach(symbol IN LISTS required)
  list(FIND exports "${symbol}" position)
  if(position EQUAL -1)
    list(APPEND missing "${symbol}")
  endif()
endforeach()
list(LENGTH required count)
if(missing)
  list(LENGTH missing missing_count)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "${LIBRARY} does not export ${missing_count} of the ${count} "
    "Microsoft names:\n  ${text}")
endif()
message(STATUS "${LIBRARY} exports all ${count} required members under their Microsoft names")
