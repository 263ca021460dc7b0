# A fast linker when one is installed: the test programs link large static libraries.
# lld first: mold 1.10 (Debian 12) can start the RELRO segment a few bytes below the data
# segment, and such a program fails to load ("cannot apply additional memory protection").
find_program(TLV_MOLD mold)
find_program(TLV_LLD ld.lld)
if(TLV_LLD)
    add_link_options(-fuse-ld=lld)
elseif(TLV_MOLD)
    add_link_options(-fuse-ld=mold)
endif()
