# SPDX-License-Identifier: GPL-3.0-or-later
# The newest entry of debian/changelog must carry the project's version
# (with a Debian revision after it). Script mode:
#   cmake -DVERSION=x.y.z -DCHANGELOG=debian/changelog -P changelog_version_test.cmake
file(STRINGS ${CHANGELOG} first LIMIT_COUNT 1)
if(NOT first MATCHES "^[a-z0-9.+-]+ \\(([^)]+)-[^-)]+\\) ")
  message(FATAL_ERROR "${CHANGELOG}: no version in its first line: ${first}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG} is at ${CMAKE_MATCH_1}, the project at ${VERSION}")
endif()
