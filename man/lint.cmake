# SPDX-License-Identifier: GPL-3.0-or-later
# Checks one manual page as a reader's man and groff see it: no warning,
# no error. Script mode:
#   cmake -DPAGE=page.1 -DGROFF=groff -DMAN=man -P lint.cmake
foreach(var PAGE GROFF MAN)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "man page check: ${var} is not set")
  endif()
endforeach()

# groff with every warning on (-ww), formatting to nowhere (-z).
execute_process(
  COMMAND ${GROFF} -ww -z -b -man -Tutf8 ${PAGE}
  RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff -ww on ${PAGE} (exit ${result}):\n${errors}")
endif()

# man as a reader runs it, with its warnings shown, on an 80-column page.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
          ${MAN} --warnings -E UTF-8 -l ${PAGE}
  RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_VARIABLE text)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "man --warnings on ${PAGE} (exit ${result}):\n${errors}")
endif()
# Every section a reader looks for.
foreach(section NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT EXAMPLES "SEE ALSO")
  if(NOT text MATCHES "\n${section}\n")
    message(FATAL_ERROR "${PAGE} has no ${section} section")
  endif()
endforeach()
