# The layer order, written once: every folder under src/ with the subsystems its code may
# include and link. A subsystem comes after everything it uses. Its Qt part (ui/, or qt/ for
# platform) may also use the Qt parts of the same subsystems.
set(TLV_LAYERS
    "platform    :"
    "foundation  : platform"
    "widgets     : platform foundation"
    "dsp         : platform foundation widgets"
    "soundengine : platform foundation widgets dsp"
    "audiofiles  : platform foundation widgets dsp soundengine"
    "themes      : platform foundation widgets dsp"
    "spmodules   : platform foundation widgets dsp themes"
    "plugins     : platform foundation widgets dsp themes spmodules"
    "synthengine : platform foundation widgets dsp themes spmodules plugins"
    "song        : platform foundation widgets dsp soundengine audiofiles themes spmodules plugins"
    "waveapp     : platform foundation widgets dsp soundengine audiofiles"
    "views       : platform foundation widgets dsp soundengine audiofiles themes spmodules plugins song"
    "rack        : platform foundation widgets dsp soundengine audiofiles themes spmodules plugins synthengine song"
    "app         : platform foundation widgets dsp soundengine audiofiles themes plugins spmodules synthengine song waveapp views rack"
)

# Outside libraries, each linked only by the subsystem that calls it.
set(TLV_LINKS_platform Threads::Threads ${CMAKE_DL_LIBS})
set(TLV_LINKS_foundation ZLIB::ZLIB)
set(TLV_LINKS_song ZLIB::ZLIB)
set(TLV_LINKS_soundengine PkgConfig::ALSA PkgConfig::JACK)
set(TLV_LINKS_audiofiles PkgConfig::SNDFILE PkgConfig::MPG123 PkgConfig::VORBIS ${MP3LAME_LIBRARY})

# Reads the table into TLV_SUBSYSTEMS (in order) and TLV_DEPS_<name>; fails on a subsystem that
# uses one not listed before it, and on a folder under src/ that the table lacks.
macro(tlv_read_layers)
    set(TLV_SUBSYSTEMS)
    foreach(row IN LISTS TLV_LAYERS)
        string(REGEX MATCH "^ *([a-z_]+) *:(.*)$" _m "${row}")
        set(_name ${CMAKE_MATCH_1})
        separate_arguments(_deps UNIX_COMMAND "${CMAKE_MATCH_2}")
        foreach(d IN LISTS _deps)
            if(NOT d IN_LIST TLV_SUBSYSTEMS)
                message(FATAL_ERROR "Layer table (cmake/layers.cmake): '${_name}' uses '${d}', which is not listed above it.")
            endif()
        endforeach()
        list(APPEND TLV_SUBSYSTEMS ${_name})
        set(TLV_DEPS_${_name} ${_deps})
    endforeach()
    file(GLOB _folders LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/src/*)
    foreach(f IN LISTS _folders)
        if(IS_DIRECTORY ${f})
            get_filename_component(_name ${f} NAME)
            if(NOT _name IN_LIST TLV_SUBSYSTEMS)
                message(FATAL_ERROR "src/${_name} is not in the layer table: add a row for it to cmake/layers.cmake "
                                    "naming the subsystems it may use.")
            endif()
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
