# A fast linker when one is installed: the test programs link large static libraries.
# lld first: mold 1.10 (Debian 12) can start the RELRO segment a few bytes below the data
# segment, and such a program fails to load ("cannot apply additional memory protection").
# The address build links with GNU ld and packs its relative relocations: its instrumented
# globals carry about 150 MB of them in each big test program, the larger part of the build's
# disk (lld 14 can pack them but does not mark the program for the loader).
# The code every audio block runs is marked hot (foundation/hot_code.h): GNU ld puts .text.hot
# together by default, lld and mold only when asked to keep the prefix.
find_program(TLV_MOLD mold)
find_program(TLV_LLD ld.lld)
if(TLV_SANITIZE)
    add_link_options(-fuse-ld=bfd -Wl,-z,pack-relative-relocs)
elseif(TLV_LLD)
    add_link_options(-fuse-ld=lld -Wl,-z,keep-text-section-prefix)
elseif(TLV_MOLD)
    add_link_options(-fuse-ld=mold -Wl,-z,keep-text-section-prefix)
endif()
