# The Windows build links every library statically, so that Tabrix.exe needs
# no DLL beside it. Debian ships zlib for mingw-w64; bzip2, xz, zstd and
# libarchive are built from Debian's source packages by
# windows_libraries.sh, once, into a folder kept between builds (and between
# clones: it lives in the user's cache unless TABRIX_WINDOWS_LIBRARIES names
# another).
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(tabrix_cache "$ENV{XDG_CACHE_HOME}")
else()
  set(tabrix_cache "$ENV{HOME}/.cache")
endif()
set(TABRIX_WINDOWS_LIBRARIES "${tabrix_cache}/tabrix/windows-libraries" CACHE PATH
    "Where the static Windows libraries are built and kept")
execute_process(
  COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/windows_libraries.sh" "${TABRIX_WINDOWS_LIBRARIES}"
  RESULT_VARIABLE tabrix_libraries_result)
if(NOT tabrix_libraries_result EQUAL 0)
  message(FATAL_ERROR "The static Windows libraries could not be built into "
                      "${TABRIX_WINDOWS_LIBRARIES}; see the lines above")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH "${TABRIX_WINDOWS_LIBRARIES}")
# Static libraries only: the import libraries (libz.dll.a) would bring their
# DLLs back.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_USE_STATIC_LIBS ON)
# Their headers declare the functions as DLL imports unless told otherwise.
add_compile_definitions(LZMA_API_STATIC LIBARCHIVE_STATIC)
