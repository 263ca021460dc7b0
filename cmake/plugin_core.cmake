# The plug-in core: a VST 2 library from the core's subsystems that shows the host nothing
# but its entry points. The studio finds it beside its program (or installed) and exports
# designs onto it.
add_library(ModulithVSTCore SHARED ${CMAKE_SOURCE_DIR}/src/vstcore/core_entry.cpp)
target_compile_definitions(ModulithVSTCore PRIVATE TLV_PLUGIN_CORE_ENTRY)
target_link_libraries(ModulithVSTCore PRIVATE tlv_vstcore)
# Embedded resources come as objects, not archives: the version script hides them as well.
set(_core_exports ${CMAKE_BINARY_DIR}/plugin_core_exports.map)
file(WRITE ${_core_exports}.tmp "{\n  global: VSTPluginMain; main;\n  local: *;\n};\n")
file(COPY_FILE ${_core_exports}.tmp ${_core_exports} ONLY_IF_DIFFERENT)
target_link_options(ModulithVSTCore PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic -Wl,--no-undefined
    -Wl,--version-script=${_core_exports})
set_property(TARGET ModulithVSTCore APPEND PROPERTY LINK_DEPENDS ${_core_exports})
set_target_properties(ModulithVSTCore PROPERTIES PREFIX "" OUTPUT_NAME ModulithVSTCore
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# An installed studio finds it in its prefix's lib/tolvane/, beside its program's bin/.
install(TARGETS ModulithVSTCore LIBRARY DESTINATION lib/tolvane)

# Programs and tests that need the image, once their targets exist.
function(tlv_plugin_core_users)
    if(TARGET tolvane)
        add_dependencies(tolvane ModulithVSTCore)
        # The studio and the wave editor it starts, in the bin/ that the core's folder is found from.
        install(TARGETS tolvane RUNTIME DESTINATION bin)
        if(TARGET ferrolyn)
            install(TARGETS ferrolyn RUNTIME DESTINATION bin)
        endif()
    endif()
    if(TARGET bench_vstcore)
        # The benchmarks build their designs with the tests' helpers.
        target_include_directories(bench_vstcore PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    endif()
    foreach(t test_vstcore test_vstcore_serial bench_vstcore test_plugins_ui test_rack_ui test_app_ui test_app_ui_serial)
        if(TARGET ${t})
            add_dependencies(${t} ModulithVSTCore)
            target_compile_definitions(${t} PRIVATE TLV_VSTCORE_IMAGE="$<TARGET_FILE:ModulithVSTCore>")
            if(TARGET tlv_vst_probe)
                add_dependencies(${t} tlv_vst_probe)
                target_compile_definitions(${t} PRIVATE TLV_VST_PROBE="$<TARGET_FILE:tlv_vst_probe>")
            endif()
        endif()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tlv_plugin_core_users)
