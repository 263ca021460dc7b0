# A fast linker when one is installed: the test programs link large static libraries.
find_program(TLV_MOLD mold)
find_program(TLV_LLD ld.lld)
if(TLV_MOLD)
    add_link_options(-fuse-ld=mold)
elseif(TLV_LLD)
    add_link_options(-fuse-ld=lld)
endif()
