# ccache, when present, with paths made relative to the source root so that a
# fresh clone in another folder (CI) reuses the cache.
find_program(TLV_CCACHE ccache)
if(TLV_CCACHE)
    set(_tlv_launcher ${CMAKE_COMMAND} -E env
        CCACHE_BASEDIR=${CMAKE_CURRENT_SOURCE_DIR}
        CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${TLV_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${_tlv_launcher} CACHE STRING "" FORCE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_tlv_launcher} CACHE STRING "" FORCE)
endif()
