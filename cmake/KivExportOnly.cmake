# SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
# SPDX-License-Identifier: MIT

# kiv_export_only(<target> [<prefix>...])
# Links <target> with a version script that exports only the library's own API
# and hides everything else, above all the instances of standard-library
# templates, which would otherwise tie the library's ABI to the compiler's.
# A prefix that ends in "::" is a namespace: all of it is exported. Any other
# prefix is the start of a class or function name at global scope: those names
# are exported, each with its members, vtable, type information and thunks.
# Without a prefix the library exports nothing. ELF platforms only.
#
# The script matches mangled names: ld takes a quoted demangled name literally,
# and "typeinfo for X" cannot be written unquoted.
function(kiv_export_only target)
    if(WIN32 OR APPLE)
        return()
    endif()
    set(patterns "")
    foreach(prefix IN LISTS ARGN)
        if(prefix MATCHES "^(.*)::$")
            string(LENGTH "${CMAKE_MATCH_1}" length)
            set(names "${length}${CMAKE_MATCH_1}")
            set(scope "N")
        else()
            set(names "[0-9]${prefix}" "[0-9][0-9]${prefix}")
            set(scope "")
        endif()
        foreach(name IN LISTS names)
            foreach(form "_ZN" "_ZNK" "_ZT[ISV]${scope}" "_ZThn*_N" "_ZThn*_NK" "_ZTv*_N" "_ZTv*_NK")
                string(APPEND patterns "    ${form}${name}*;\n")
            endforeach()
            if(scope STREQUAL "")
                string(APPEND patterns "    _Z${name}*;\n")
            endif()
        endforeach()
    endforeach()
    if(patterns)
        set(global "  global:\n${patterns}")
    else()
        set(global "")
    endif()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    file(GENERATE OUTPUT ${script} CONTENT "{\n${global}  local: *;\n};\n")
    target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
