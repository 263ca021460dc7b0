# The layer order, written once: every subsystem folder under src/ with the subsystems its code
# may include and link. A subsystem comes after everything it uses, and its row lists every one
# it may include, also those it reaches through another. Its Qt part (ui/, or qt/ for platform)
# may also use the Qt parts of the same subsystems. A name may have two parts: src/cards/ only
# holds the card families, each a subsystem of its own (cards/zrp -> tlv_cards_zrp).
set(TLV_LAYERS
    "platform          :"
    "foundation        : platform"
    "widgets           : platform foundation"
    "dsp               : platform foundation widgets"
    "soundengine       : platform foundation widgets dsp"
    "audiofiles        : platform foundation widgets dsp soundengine"
    "themes            : platform foundation widgets dsp"
    "spmodules         : platform foundation widgets dsp themes"
    "plugins           : platform foundation widgets dsp themes spmodules"
    "structure         : platform foundation widgets dsp themes spmodules plugins"
    "vstcore           : platform foundation widgets dsp themes spmodules plugins structure"
    "synthengine       : platform foundation widgets dsp themes spmodules plugins"
    "cards/effects     : platform foundation widgets dsp soundengine audiofiles themes spmodules plugins synthengine"
    "waveapp           : platform foundation widgets dsp soundengine audiofiles themes spmodules plugins synthengine
                         cards/effects"
    "song              : platform foundation widgets dsp soundengine audiofiles themes spmodules plugins"
    "playback          : platform foundation widgets dsp soundengine audiofiles themes spmodules plugins song"
    "cards/zrp         : platform foundation widgets dsp themes spmodules plugins synthengine"
    "cards/mono        : platform foundation widgets dsp themes plugins synthengine"
    "sampler           : platform foundation widgets dsp soundengine audiofiles themes spmodules plugins synthengine song
                         playback cards/zrp"
    "cards/pam         : platform foundation widgets dsp soundengine audiofiles themes spmodules plugins synthengine song
                         playback cards/zrp sampler"
    "cards/instruments : platform foundation widgets dsp soundengine audiofiles themes spmodules plugins synthengine song
                         playback cards/zrp sampler"
    "cards/physical    : platform foundation widgets dsp soundengine audiofiles themes spmodules plugins synthengine song
                         playback cards/zrp sampler"
    "cards/midi        : platform foundation widgets dsp themes plugins synthengine song"
    "views             : platform foundation widgets dsp soundengine audiofiles themes spmodules plugins song playback"
    "rack              : platform foundation widgets dsp soundengine audiofiles themes spmodules plugins synthengine song
                         playback structure cards/effects cards/zrp cards/mono sampler cards/pam
                         cards/instruments cards/physical cards/midi"
    "seqtools          : platform foundation widgets dsp soundengine audiofiles themes spmodules plugins synthengine song
                         playback views rack"
    "app               : platform foundation widgets dsp soundengine audiofiles themes spmodules plugins structure
                         vstcore synthengine cards/effects waveapp song playback cards/zrp cards/mono sampler cards/pam
                         cards/instruments cards/physical cards/midi views rack seqtools"
)

# Outside libraries, each linked only by the subsystem that calls it.
set(TLV_LINKS_platform Threads::Threads ${CMAKE_DL_LIBS})
set(TLV_LINKS_foundation ZLIB::ZLIB)
# The transforms at +-2 pi; its planner is made safe for other threads that plan.
set(TLV_LINKS_dsp PkgConfig::FFTW3F ${FFTW3F_THREADS_LIBRARY})
set(TLV_LINKS_song ZLIB::ZLIB)
set(TLV_LINKS_soundengine PkgConfig::ALSA PkgConfig::JACK)
# The plug-in core's editor draws and shows its panel without a toolkit.
set(TLV_LINKS_vstcore PkgConfig::CAIRO PkgConfig::XCB)
set(TLV_LINKS_audiofiles PkgConfig::SNDFILE PkgConfig::MPG123 PkgConfig::VORBIS ${MP3LAME_LIBRARY})

# The name a subsystem's targets and generated symbols use: cards/zrp -> cards_zrp.
function(tlv_target_name out name)
    string(REPLACE "/" "_" id "${name}")
    set(${out} ${id} PARENT_SCOPE)
endfunction()

# The subsystem a path relative to src/ (or tests/, bench/) belongs to: its first part, or its
# first two inside a container such as cards/; empty when none.
function(tlv_subsystem_of out rel)
    string(REGEX MATCH "^[^/]+/[^/]+" two "${rel}")
    string(REGEX MATCH "^[^/]+" one "${rel}")
    if(two AND two IN_LIST TLV_SUBSYSTEMS)
        set(${out} ${two} PARENT_SCOPE)
    elseif(one IN_LIST TLV_SUBSYSTEMS)
        set(${out} ${one} PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

# The folders under root that stand for subsystems, as names relative to root: each folder,
# or, for a container (a folder no row names but some row starts with), each folder inside it
# (and the container itself when code lies directly in it).
# Folders in the optional list after root are left out. Whether a name is a row is the caller's
# question: src/ requires it, tests/ only for folders that hold tests.
function(tlv_subsystem_folders out root)
    set(containers)
    foreach(s IN LISTS TLV_SUBSYSTEMS)
        if(s MATCHES "^([^/]+)/")
            list(APPEND containers ${CMAKE_MATCH_1})
        endif()
    endforeach()
    set(names)
    # A new folder re-runs configuration; script mode (the layer test) cannot ask for that.
    set(depends)
    if(NOT CMAKE_SCRIPT_MODE_FILE)
        set(depends CONFIGURE_DEPENDS)
    endif()
    file(GLOB entries LIST_DIRECTORIES true ${depends} ${root}/*)
    foreach(f IN LISTS entries)
        get_filename_component(name ${f} NAME)
        if(NOT IS_DIRECTORY ${f} OR name IN_LIST ARGN)
            continue()
        endif()
        if(name IN_LIST containers AND NOT name IN_LIST TLV_SUBSYSTEMS)
            # Code directly in a container belongs to no subsystem: the caller reports the folder.
            file(GLOB loose ${depends} ${f}/*.cpp ${f}/*.h)
            if(loose)
                list(APPEND names ${name})
            endif()
            file(GLOB inner LIST_DIRECTORIES true ${depends} ${f}/*)
            foreach(g IN LISTS inner)
                if(IS_DIRECTORY ${g})
                    get_filename_component(family ${g} NAME)
                    list(APPEND names ${name}/${family})
                endif()
            endforeach()
        else()
            list(APPEND names ${name})
        endif()
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# Reads the table into TLV_SUBSYSTEMS (in order) and TLV_DEPS_<name>; fails on a subsystem that
# uses one not listed before it, and on a folder under src/ that the table lacks.
macro(tlv_read_layers)
    set(TLV_SUBSYSTEMS)
    foreach(row IN LISTS TLV_LAYERS)
        if(NOT row MATCHES "^ *([a-z_]+(/[a-z_]+)?) *:(.*)$")
            message(FATAL_ERROR "Layer table (cmake/layers.cmake): cannot read the row '${row}'.")
        endif()
        set(_name ${CMAKE_MATCH_1})
        separate_arguments(_deps UNIX_COMMAND "${CMAKE_MATCH_3}")
        foreach(d IN LISTS _deps)
            if(NOT d IN_LIST TLV_SUBSYSTEMS)
                message(FATAL_ERROR "Layer table (cmake/layers.cmake): '${_name}' uses '${d}', which is not listed above it.")
            endif()
        endforeach()
        if(_name IN_LIST TLV_SUBSYSTEMS)
            message(FATAL_ERROR "Layer table (cmake/layers.cmake): '${_name}' has two rows.")
        endif()
        list(APPEND TLV_SUBSYSTEMS ${_name})
        set(TLV_DEPS_${_name} ${_deps})
    endforeach()
    tlv_subsystem_folders(_folders ${CMAKE_SOURCE_DIR}/src)
    foreach(_name IN LISTS _folders)
        if(NOT _name IN_LIST TLV_SUBSYSTEMS)
            message(FATAL_ERROR "src/${_name} is not in the layer table: add a row for it to cmake/layers.cmake "
                                "naming the subsystems it may use.")
        endif()
    endforeach()
    # The table as the include check reads it: one line per subsystem, its name first.
    set(_lines "")
    foreach(s IN LISTS TLV_SUBSYSTEMS)
        string(REPLACE ";" " " _d "${TLV_DEPS_${s}}")
        string(APPEND _lines "${s} ${_d}\n")
    endforeach()
    set(TLV_LAYER_FILE ${CMAKE_BINARY_DIR}/layers.txt)
    file(WRITE ${TLV_LAYER_FILE}.tmp "${_lines}")
    file(COPY_FILE ${TLV_LAYER_FILE}.tmp ${TLV_LAYER_FILE} ONLY_IF_DIFFERENT)
endmacro()

# Fails the build when a file includes a header of a subsystem its library may not use, or a
# Qt part from Qt-free code.
function(tlv_add_layer_check)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h
        ${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.h
        ${CMAKE_SOURCE_DIR}/bench/*.cpp ${CMAKE_SOURCE_DIR}/bench/*.h)
    set(stamp ${CMAKE_BINARY_DIR}/layer_check.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_SOURCE_DIR}/cmake/check_layers.sh ${TLV_LAYER_FILE} ${CMAKE_SOURCE_DIR}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${files} ${TLV_LAYER_FILE} ${CMAKE_SOURCE_DIR}/cmake/check_layers.sh
        COMMENT "Checking that no subsystem includes one above it")
    add_custom_target(tlv_layer_check ALL DEPENDS ${stamp})
endfunction()
