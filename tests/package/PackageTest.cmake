# SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
# SPDX-License-Identifier: MIT

cmake_minimum_required(VERSION 3.16)
# Installs each build of BUILD_DIRS (one per Qt major) alone into a prefix of its
# own and all of them into one shared prefix; checks that no file is installed by
# two builds with different contents; then builds and runs a small client against
# each build in the shared prefix, once through find_package and once through
# pkg-config with a plain Makefile. Every installed library must import no private
# Qt symbol and export no instance of a standard-library template; with both Qt
# majors, a project that finds both packages must get a library of each.
foreach(var BUILD_DIRS SOURCE_DIR WORK_DIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "Failed (${rc}): ${ARGN}\n${out}")
    endif()
    message(STATUS "${out}")
endfunction()

# Every installed path of a prefix with what it holds: a symbolic link's target,
# or a file's hash.
function(manifest dir out)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*)
    set(entries)
    foreach(f IN LISTS files)
        if(IS_SYMLINK ${dir}/${f})
            file(READ_SYMLINK ${dir}/${f} content)
            set(content "-> ${content}")
        else()
            file(SHA256 ${dir}/${f} content)
        endif()
        list(APPEND entries "${f}|${content}")
    endforeach()
    set(${out} ${entries} PARENT_SCOPE)
endfunction()

set(builds)
set(all_paths)
set(index 0)
foreach(build IN LISTS BUILD_DIRS)
    if(build STREQUAL "")
        continue()
    endif()
    if(NOT EXISTS ${build}/KivPackageTestInfo.cmake)
        message(FATAL_ERROR "${build} is no configured build of the library")
    endif()
    include(${build}/KivPackageTestInfo.cmake)
    if(info_qt IN_LIST majors)
        message(FATAL_ERROR "two builds for Qt ${info_qt} in ${BUILD_DIRS}")
    endif()
    list(APPEND majors ${info_qt})
    run(${CMAKE_COMMAND} --install ${build} --prefix ${WORK_DIR}/alone-qt${info_qt})
    run(${CMAKE_COMMAND} --install ${build} --prefix ${prefix})
    manifest(${WORK_DIR}/alone-qt${info_qt} entries_${info_qt})
    list(LENGTH entries_${info_qt} count)
    message(STATUS "Qt ${info_qt} build installs ${count} files")
    list(APPEND builds ${build})
endforeach()

# No path installed by two builds may differ between them, and the shared prefix
# holds exactly what the builds install alone.
set(union)
foreach(major IN LISTS majors)
    foreach(entry IN LISTS entries_${major})
        string(REGEX REPLACE "\\|.*" "" path "${entry}")
        if(DEFINED seen_${path})
            if(NOT seen_${path} STREQUAL entry)
                message(FATAL_ERROR "${path} is installed with different contents by two builds")
            endif()
        else()
            set(seen_${path} "${entry}")
            list(APPEND union ${entry})
        endif()
    endforeach()
endforeach()
manifest(${prefix} shared)
list(SORT union)
list(SORT shared)
if(NOT union STREQUAL shared)
    message(FATAL_ERROR "the shared prefix does not hold exactly what the builds install:\n${shared}\nexpected:\n${union}")
endif()
list(LENGTH shared count)

# The installed libraries: Qt's private API would tie them to one Qt patch
# release, exported std:: instances to one compiler's library.
find_program(KIV_NM nm REQUIRED)
find_program(KIV_OBJDUMP objdump REQUIRED)
file(GLOB_RECURSE libraries LIST_DIRECTORIES false ${prefix}/*.so*)
set(checked 0)
foreach(library IN LISTS libraries)
    if(IS_SYMLINK ${library})
        continue()
    endif()
    execute_process(COMMAND ${KIV_OBJDUMP} -T ${library} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "objdump -T ${library} failed")
    endif()
    if(dynamic MATCHES "Qt_[56]_PRIVATE_API")
        message(FATAL_ERROR "${library} uses Qt's private API")
    endif()
    execute_process(COMMAND ${KIV_NM} -DC --defined-only ${library} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "nm -DC ${library} failed")
    endif()
    string(REPLACE "\n" ";" symbols "${symbols}")
    foreach(line IN LISTS symbols)
        # "<address> <type> <name>"; a std:: entity comes first in the name, or
        # right after "typeinfo for" and the like, or after a template's return type.
        string(REGEX REPLACE "^[0-9a-f]+ . " "" name "${line}")
        if(name MATCHES "^((typeinfo name|typeinfo|vtable|guard variable|VTT|construction vtable) for |[^ (]+ )?std::"
           OR name MATCHES "^(typeinfo name|typeinfo|vtable) for (void|__gnu_cxx::)")
            message(FATAL_ERROR "${library} exports ${name}")
        endif()
    endforeach()
    math(EXPR checked "${checked} + 1")
endforeach()
if(checked LESS 2)
    message(FATAL_ERROR "no installed library found in ${prefix}")
endif()
message(STATUS "${checked} installed libraries: no private Qt symbol imported, no std:: symbol exported")
string(REPLACE ";" " and " majors_text "${majors}")
message(STATUS "one prefix holds the builds for Qt ${majors_text}: ${count} files, none installed twice with different contents")

foreach(build IN LISTS builds)
    include(${build}/KivPackageTestInfo.cmake)
    set(work ${WORK_DIR}/qt${info_qt})
    # The client is built as the library was, so that an instrumented library
    # finds its sanitizer runtime in the client.
    run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/client -B ${work}/cmake -DCMAKE_PREFIX_PATH=${prefix}
        -DKIV_PACKAGE=${info_package} -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${info_compiler}
        "-DCMAKE_CXX_FLAGS=${info_flags}" "-DCMAKE_EXE_LINKER_FLAGS=${info_flags}")
    run(${CMAKE_COMMAND} --build ${work}/cmake)
    run(${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${work}/cmake/package_client)

    file(MAKE_DIRECTORY ${work}/pkgconfig)
    run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${info_libdir}/pkgconfig
        make -s -C ${SOURCE_DIR}/client PKG=${info_pkgconfig} MOC=${info_moc} OUT=${work}/pkgconfig
        CXX=${info_compiler} "CXXFLAGS=-O1 ${info_flags}" "LDFLAGS=${info_flags}")
    # A pkg-config client finds the library through the system's search.
    run(${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH=${prefix}/${info_libdir}
        ${work}/pkgconfig/package_client)
    message(STATUS "Qt ${info_qt}: clients through find_package(${info_package}) and pkg-config ${info_pkgconfig} build and run")
endforeach()

# Both packages in one project: two widget library targets, one per Qt.
if(5 IN_LIST majors AND 6 IN_LIST majors)
    set(work ${WORK_DIR}/both)
    run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/both -B ${work} -DCMAKE_PREFIX_PATH=${prefix}
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${info_compiler}
        "-DCMAKE_CXX_FLAGS=${info_flags}" "-DCMAKE_EXE_LINKER_FLAGS=${info_flags}")
    run(${CMAKE_COMMAND} --build ${work})
    run(${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${work}/both_qt5)
    run(${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${work}/both_qt6)
    message(STATUS "one project finds both packages and gets a widget library for each Qt")
endif()
