# SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
# SPDX-License-Identifier: MIT

# make docs: the API reference of the installed headers with Doxygen, its main
# page the README's "Using the library" and "Client guide", and a Qt help file
# (.qch) when qhelpgenerator is at hand. Not part of the default build.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
    add_custom_target(docs COMMAND ${CMAKE_COMMAND} -E echo "make docs needs Doxygen (Debian: doxygen)"
                      COMMAND ${CMAKE_COMMAND} -E false)
    return()
endif()
find_program(KIV_QHELPGENERATOR NAMES qhelpgenerator qhelpgenerator-qt5
             PATHS /usr/lib/qt6/libexec /usr/lib/qt6/bin /usr/lib/qt5/bin)

set(KIV_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
set(KIV_DOCS_MAINPAGE ${KIV_DOCS_OUTPUT}/mainpage.md)
set(kiv_docs_headers
    ${PROJECT_SOURCE_DIR}/include
    ${PROJECT_SOURCE_DIR}/platform/commutil/include
    ${PROJECT_SOURCE_DIR}/platform/kivuibase/include
    ${PROJECT_SOURCE_DIR}/platform/objbase/include
    ${PROJECT_SOURCE_DIR}/platform/kivfilesystemmanager/include
    ${PROJECT_SOURCE_DIR}/platform/kivmiscutil/include)
list(JOIN kiv_docs_headers " " KIV_DOCS_INPUT)
set(KIV_DOCS_INCLUDE_ROOTS ${KIV_DOCS_INPUT})
if(KIV_QHELPGENERATOR)
    set(KIV_DOCS_QHP YES)
else()
    set(KIV_DOCS_QHP NO)
    set(KIV_QHELPGENERATOR "")
endif()
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${KIV_DOCS_OUTPUT}/Doxyfile @ONLY)

add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md -DOUT=${KIV_DOCS_MAINPAGE}
            -P ${PROJECT_SOURCE_DIR}/cmake/KivDocsMainPage.cmake
    COMMAND ${DOXYGEN_EXECUTABLE} ${KIV_DOCS_OUTPUT}/Doxyfile
    COMMAND ${CMAKE_COMMAND} -E echo "API reference: ${KIV_DOCS_OUTPUT}/html/index.html"
    WORKING_DIRECTORY ${KIV_DOCS_OUTPUT}
    VERBATIM)
