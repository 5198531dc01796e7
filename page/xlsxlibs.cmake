# The libraries of the workbook form compiled for the page: zlib, minizip
# and expat from the sources of Debian's own packages, which
# .ci/install-tools page-sources unpacks in LXPORT_PAGE_SOURCES (make
# page).  Debian has no build of them that the module can link, so the
# page's module compiles them as the native program's libraries are
# built, and the workbook layer (lxport/xlsx/) links them unchanged.
# Included by the top folder's build before lxport's, it gives the target
# PageXlsxLibs, which lxport's build links in place of pkg-config's.
enable_language(C)
set(PageSrc ${LXPORT_PAGE_SOURCES})
foreach(Name zlib minizip expat)
  if(NOT EXISTS ${PageSrc}/${Name})
    message(FATAL_ERROR "${PageSrc}/${Name} is missing: .ci/install-tools page-sources ${PageSrc}")
  endif()
endforeach()

# Their own code, not ours: compiled without our warnings, and for size
# (some 17 KB less of the module gzipped than at -O3).
set(PageLibFlags -w -Os)

add_library(pagezlib STATIC
  ${PageSrc}/zlib/adler32.c ${PageSrc}/zlib/compress.c ${PageSrc}/zlib/crc32.c ${PageSrc}/zlib/deflate.c
  ${PageSrc}/zlib/inffast.c ${PageSrc}/zlib/inflate.c ${PageSrc}/zlib/inftrees.c
  ${PageSrc}/zlib/trees.c ${PageSrc}/zlib/zutil.c)
target_include_directories(pagezlib SYSTEM PUBLIC ${PageSrc}/zlib)
target_compile_options(pagezlib PRIVATE ${PageLibFlags})
target_compile_definitions(pagezlib PRIVATE HAVE_UNISTD_H HAVE_STDARG_H)
# The 64-bit offsets of crc32_combine64, which the workbook's writer uses,
# as glibc's headers give them to the native build.
target_compile_definitions(pagezlib PUBLIC _LARGEFILE64_SOURCE=1 _LFS64_LARGEFILE=1)

# The module has no 64-bit names of the stdio functions; lxport gives
# minizip its own file functions (zipstream.cpp) in any case.
add_library(pageminizip STATIC
  ${PageSrc}/minizip/ioapi.c ${PageSrc}/minizip/unzip.c ${PageSrc}/minizip/zip.c)
target_include_directories(pageminizip SYSTEM PUBLIC ${PageSrc}/minizip)
target_compile_options(pageminizip PRIVATE ${PageLibFlags})
target_compile_definitions(pageminizip PRIVATE IOAPI_NO_64 HAVE_UNISTD_H)
target_link_libraries(pageminizip PUBLIC pagezlib)

# Expat with the settings of Debian's build (its expat_config.h), the
# entropy of its hash salt from the module's /dev/urandom.
set(PageExpat ${PageSrc}/expat/expat/lib)
set(PageExpatConfig ${CMAKE_BINARY_DIR}/pageexpat)
set(PageExpatDefines BYTEORDER=1234 XML_CONTEXT_BYTES=1024 XML_DTD=1 XML_NS=1
  XML_DEV_URANDOM=1 HAVE_GETPAGESIZE=1 HAVE_MMAP=1 HAVE_UNISTD_H=1 HAVE_FCNTL_H=1
  HAVE_SYS_TYPES_H=1 HAVE_SYS_STAT_H=1 HAVE_STDINT_H=1 HAVE_STDLIB_H=1 HAVE_STRING_H=1)
set(PageExpatText "/* expat's settings in the page's module (page/xlsxlibs.cmake) */\n")
foreach(Define ${PageExpatDefines})
  string(REPLACE "=" " " Define ${Define})
  string(APPEND PageExpatText "#define ${Define}\n")
endforeach()
file(WRITE ${PageExpatConfig}/expat_config.h ${PageExpatText})
add_library(pageexpat STATIC
  ${PageExpat}/xmlparse.c ${PageExpat}/xmlrole.c ${PageExpat}/xmltok.c)
target_include_directories(pageexpat SYSTEM PUBLIC ${PageExpat})
target_include_directories(pageexpat PRIVATE ${PageExpatConfig})
target_compile_options(pageexpat PRIVATE ${PageLibFlags})

add_library(PageXlsxLibs INTERFACE)
target_link_libraries(PageXlsxLibs INTERFACE pageminizip pagezlib pageexpat)
