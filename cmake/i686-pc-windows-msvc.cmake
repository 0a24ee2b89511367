# Cross build for 32-bit Windows with the Microsoft C++ ABI: clang 14 compiles for
# i686-pc-windows-msvc against wine's C and Windows headers and libc++'s headers, lld-link
# links, and import libraries made from the .def files in msvc/ bind ucrtbase.dll,
# kernel32.dll and ntdll.dll. There is no C++ run-time library to link:
# msvc/VoMsvcRuntime.cmake builds the few run-time pieces that each module links
# (start-up, operator new and delete, atexit). No exceptions, no RTTI, no threads in the
# standard library (the engine's locks are the Win32 API's).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VO_MSVC_TARGET i686-pc-windows-msvc)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${VO_MSVC_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${VO_MSVC_TARGET})
set(CMAKE_RC_COMPILER llvm-rc-14)
set(CMAKE_AR llvm-ar-14 CACHE FILEPATH "")
set(CMAKE_LINKER lld-link-14 CACHE FILEPATH "")

# The compiler checks build a static library: a program cannot link before the run-time
# pieces exist, which the project builds when it is configured.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(VO_MSVC_ABI ON)
set(VO_MSVC_DIR ${CMAKE_CURRENT_LIST_DIR}/msvc)
set(VO_WINE_INCLUDE /usr/include/wine/wine CACHE PATH "wine's headers (libwine-dev)")
set(VO_LIBCXX_INCLUDE /usr/lib/llvm-14/include/c++/v1 CACHE PATH "libc++'s headers")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-resource-dir
  OUTPUT_VARIABLE VO_CLANG_RESOURCE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)

# libc++ first (its headers reach the C headers with include_next), then the math.h
# shim, the compiler's own headers, wine's C headers and wine's Windows headers.
set(vo_includes
  "-isystem ${VO_LIBCXX_INCLUDE}"
  "-isystem ${VO_MSVC_DIR}/include"
  "-isystem ${VO_CLANG_RESOURCE_DIR}/include"
  "-isystem ${VO_WINE_INCLUDE}/msvcrt"
  "-isystem ${VO_WINE_INCLUDE}/windows")
list(JOIN vo_includes " " vo_includes)
set(vo_flags "-fms-extensions -fms-compatibility -fno-exceptions -fno-rtti")
string(APPEND vo_flags " -fno-threadsafe-statics -nostdinc ${vo_includes}")
# libc++ as headers alone: every template instantiated where it is used, no vcruntime,
# no threads, and its few compiled parts linked statically (msvc/runtime).
string(APPEND vo_flags " -D_LIBCPP_DISABLE_EXTERN_TEMPLATE -D_LIBCPP_NO_VCRUNTIME")
string(APPEND vo_flags " -D_LIBCPP_HAS_NO_THREADS -D_LIBCPP_DISABLE_VISIBILITY_ANNOTATIONS")
string(APPEND vo_flags " -D_LIBCPP_NO_AUTO_LINK")
# No min and max macros from windows.h, which would break std::min and std::max (the
# mingw-w64 build's standard library defines NOMINMAX itself).
string(APPEND vo_flags " -DNOMINMAX")
# Wine's winnt.h defines the 64-bit interlocked functions of the 32-bit target inline,
# under the names that clang knows as builtins: they get names of their own.
foreach(name _InterlockedAnd64 _InterlockedCompareExchangePointer _InterlockedExchangeAdd64
    _InterlockedExchangePointer _InterlockedIncrement64 _InterlockedDecrement64
    _InterlockedOr64 _InterlockedXor64)
  string(APPEND vo_flags " -D${name}=VoWine${name}")
endforeach()
# WCHAR is wchar_t, 16 bits on this target, as in Microsoft's own headers.
string(APPEND vo_flags " -DWINE_UNICODE_NATIVE")
set(CMAKE_C_FLAGS_INIT "${vo_flags}")
set(CMAKE_CXX_FLAGS_INIT "${vo_flags}")
# llvm-rc finds the resource scripts' headers through its preprocessor's flags.
set(CMAKE_RC_FLAGS_INIT "-I ${VO_WINE_INCLUDE}/windows -I ${VO_WINE_INCLUDE}/msvcrt")

set(CMAKE_FIND_ROOT_PATH ${VO_MSVC_DIR})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
