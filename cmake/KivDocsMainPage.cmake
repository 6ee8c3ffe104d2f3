# SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
# SPDX-License-Identifier: MIT

# cmake -DREADME=<README.md> -DOUT=<mainpage.md> -P KivDocsMainPage.cmake
# The API reference's main page: the README's sections "Using the library" and
# "Client guide", so that the guide is written once.
file(READ ${README} readme)
set(page "# kivrichtextedit API reference {#mainpage}\n\n")
foreach(section "Using the library" "Client guide")
    string(FIND "${readme}" "\n## ${section}\n" start)
    if(start EQUAL -1)
        message(FATAL_ERROR "${README} has no section \"${section}\"")
    endif()
    math(EXPR start "${start} + 1")
    # From after "## " up to the next section of the same level.
    math(EXPR start "${start} + 3")
    string(SUBSTRING "${readme}" ${start} -1 body)
    string(FIND "${body}" "\n## " end)
    if(NOT end EQUAL -1)
        string(SUBSTRING "${body}" 0 ${end} body)
    endif()
    string(APPEND page "## ${body}\n\n")
endforeach()
file(WRITE ${OUT} "${page}")
