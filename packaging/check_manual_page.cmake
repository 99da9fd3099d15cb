# Renders one manual page as `man` does in the C locale (ASCII) and as groff does for a UTF-8 terminal,
# and fails on any warning, or when the UTF-8 rendering lost the page's Russian.
# cmake -DPAGE=<page> -DRUSSIAN=<a word of the page> -DMAN=<man> -DGROFF=<groff> -P check_manual_page.cmake
set(ENV{LANG} C)
set(ENV{LC_ALL} C)
unset(ENV{MANOPT})
function(render label)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE shown ERROR_VARIABLE complaints)
    if(NOT status EQUAL 0 OR NOT complaints STREQUAL "")
        message(FATAL_ERROR "${label} of ${PAGE} (exit status ${status}):\n${complaints}")
    endif()
    set(shown "${shown}" PARENT_SCOPE)
endfunction()

render("man --warnings in the C locale" ${MAN} --warnings -l ${PAGE})
if(shown STREQUAL "")
    message(FATAL_ERROR "man showed nothing of ${PAGE}")
endif()
render("groff -Tutf8 -ww -k" ${GROFF} -man -Tutf8 -ww -k ${PAGE})
string(FIND "${shown}" "${RUSSIAN}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "the UTF-8 rendering of ${PAGE} does not show \"${RUSSIAN}\"")
endif()
message("${PAGE}: no warnings")
