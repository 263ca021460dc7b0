# Debian's libstk, the independent check for the toolkit's filters, delays and reverbs: linked
# into the target with TLV_HAVE_STK=1 where it is installed; without it the target builds and
# its checks report the missing library.
function(tlv_use_stk target)
    find_library(TLV_STK_LIBRARY stk)
    find_path(TLV_STK_INCLUDE_DIR stk/Stk.h)
    if(TLV_STK_LIBRARY AND TLV_STK_INCLUDE_DIR)
        target_link_libraries(${target} PRIVATE ${TLV_STK_LIBRARY})
        target_include_directories(${target} SYSTEM PRIVATE ${TLV_STK_INCLUDE_DIR})
        target_compile_definitions(${target} PRIVATE TLV_HAVE_STK=1)
    endif()
endfunction()
