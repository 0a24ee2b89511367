# Checks that a built library exports the toolkit's classes: every member of the public
# and protected interface and both static data members. Run by CTest with
#   -DLIBRARY=<file> -DLISTER=<nm or objdump> -DWINDOWS=<ON|OFF>
# or, for a DLL of the Microsoft C++ ABI, whose names are checked as they are (access,
# calling convention and all),
#   -DLIBRARY=<file> -DLISTER=<llvm-readobj> -DABI=msvc
if(ABI STREQUAL "msvc")
  include(${CMAKE_CURRENT_LIST_DIR}/VoMsvcExportNames.cmake)
  return()
endif()
if(WINDOWS)
  set(list_command ${LISTER} -p ${LIBRARY})
else()
  set(list_command ${LISTER} -D --defined-only ${LIBRARY})
endif()
find_program(CXXFILT NAMES c++filt REQUIRED)
execute_process(COMMAND ${list_command} COMMAND ${CXXFILT}
  OUTPUT_VARIABLE exports RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot list the exports of ${LIBRARY}")
endif()

set(required
  "VoMaterialToolkit::ms_pkThis"
  "VoMaterialToolkit::ms_bMessageBoxesEnabled"
  "VoMaterialToolkit::CreateToolkit()"
  "VoMaterialToolkit::GetToolkit()"
  "VoMaterialToolkit::DestroyToolkit()"
  "VoMaterialToolkit::EnableMessageBoxes(bool)"
  "VoMaterialToolkit::GetLibraryCount()"
  "VoMaterialToolkit::GetLibraryAt(unsigned int)"
  "VoMaterialToolkit::LoadFromDLL(char const*)"
  "VoMaterialToolkit::GetLeftOutCount(VoMaterialToolkit::LibraryKind)"
  "VoMaterialToolkit::SetMaterialDirectory(char const*, bool)"
  "VoMaterialToolkit::UpdateMaterialDirectory()"
  "VoMaterialToolkit::ReloadShaders()"
  "VoMaterialToolkit::UnloadShaders()"
  "VoMaterialToolkit::LoadShaders()"
  "VoMaterialToolkit::ParseNPShaders(char const*, char const*)"
  "VoMaterialToolkit::LoadMaterials()"
  "VoMaterialToolkit::CreateFragmentMaterialCaches()"
  "VoMaterialToolkit::LoadFragmentMaterialCaches()"
  "VoMaterialToolkit::SetWorkingDirectoryForMaterials(char const*)"
  "VoMaterialToolkit::ShaderErrorCallback(char const*, unsigned int, bool)"
  "VoMaterialToolkit::VoMaterialToolkit()"
  "VoMaterialToolkit::VoMaterialToolkit(VoMaterialToolkit&)"
  "VoMaterialToolkit::~VoMaterialToolkit()"
  "VoMaterialToolkit::GetMaterialDesc(char const*)"
  "VoMaterialToolkit::SetAppStringForMaterialDesc(char const*, char const*)"
  "VoMaterialToolkit::GetAppStringForMaterialDesc(char const*)"
  "VoMaterialToolkit::UnIndex()"
  "VoMaterialToolkit::VoMaterialDescContainer::VoMaterialDescContainer()"
  "VoMaterialToolkit::VoMaterialDescContainer::~VoMaterialDescContainer()"
  "VoWin32FileFinder::VoWin32FileFinder(char const*, bool, char const*)"
  "VoWin32FileFinder::~VoWin32FileFinder()"
  "VoWin32FileFinder::HasMoreFiles()"
  "VoWin32FileFinder::GetNextFile()"
  "VoWin32FileFinder::ResetIterator()"
  "VoWin32FileFinder::GetLeftOutCount() const"
  "VoWin32FileFinder::Find(char const*, bool, char const*)"
  "VoWin32FileFinder::AddFile(char const*, unsigned int, "
  "VoWin32FoundFile::VoWin32FoundFile()"
  "VoWin32FoundFile::operator=(VoWin32FoundFile const&)"
  "VoWin32FoundFile::operator=(VoWin32FoundFile&&)"
  "VoMaterialHelpers::RegisterMaterials(VoAVObject*, VoRenderer*)"
  "VoMaterialHelpers::UnRegisterMaterials(VoAVObject*, VoRenderer*, bool)"
  "VoMaterialHelpers::RecursivelyRegisterMaterialsHelper(VoRenderer*, VoAVObject*, VoTList<char const*>&)"
  "VoMaterialHelpers::RecursivelyReleaseMaterialsHelper(VoRenderer*, VoAVObject*, bool)"
  "VoMaterialHelpers::operator=(VoMaterialHelpers const&)"
  "VoMaterialHelpers::operator=(VoMaterialHelpers&&)"
)
set(missing "")
foreach(symbol IN LISTS required)
  string(FIND "${exports}" "${symbol}" position)
  if(position EQUAL -1)
    list(APPEND missing "${symbol}")
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "${LIBRARY} does not export:\n  ${text}")
endif()
list(LENGTH required count)
message(STATUS "${LIBRARY} exports all ${count} required members")
