# SPDX-License-Identifier: MIT
# The version of a build and its dates, from a Debian changelog.
#
# Our releases are MAJOR.NN, two digits after the point (1.05, 1.06, ... 1.99,
# 2.00), so that dpkg and people order them alike. Debian may build a release
# under a version of its own: a rebuild (binNMU, 1.05+b1), a non-maintainer
# upload (1.05+nmu1), a backport (1.05~bpo12+1), a Debian revision (1.05-1,
# 1.05-1+b2). The build takes all of them; that our own entries are plain
# MAJOR.NN is a release check (tests/dist/check_changelog.sh), not the build's.
#
# mirutona_changelog_version(<changelog> <prefix>) sets, in the caller:
#   <prefix>_ERROR         empty, or why the changelog gives no version
#   <prefix>_VERSION       the newest entry's version as dpkg has it (1.05+b1)
#   <prefix>_RELEASE       its MAJOR.NN (1.05)
#   <prefix>_DATE          the newest entry's date, YYYY-MM-DD (that of
#                          SOURCE_DATE_EPOCH in a package build)
#   <prefix>_RELEASE_DATE  the date of the newest entry whose version is the
#                          release itself (1.05), else <prefix>_DATE

# The date of a changelog trailer (" -- Name <mail>  Sun, 13 Dec 2026 12:00:00 +0000") as YYYY-MM-DD.
function(mirutona_changelog_date trailer out)
  set(${out} "" PARENT_SCOPE)
  if(NOT trailer MATCHES ", ([0-9][0-9]?) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ([0-9][0-9][0-9][0-9]) ")
    return()
  endif()
  set(year ${CMAKE_MATCH_3})
  set(month_name ${CMAKE_MATCH_2})
  string(REGEX MATCH "..$" day 0${CMAKE_MATCH_1})
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months ${month_name} month)
  math(EXPR month "101 + ${month}") # 101 for January
  string(SUBSTRING ${month} 1 2 month)
  set(${out} ${year}-${month}-${day} PARENT_SCOPE)
endfunction()

function(mirutona_changelog_version changelog prefix)
  foreach(name ERROR VERSION RELEASE DATE RELEASE_DATE)
    set(${prefix}_${name} "" PARENT_SCOPE)
  endforeach()
  # Entry heads and trailers, in turn, newest first.
  file(STRINGS ${changelog} lines REGEX "^mirutona \\(|^ -- ")
  list(LENGTH lines count)
  if(count LESS 2)
    set(${prefix}_ERROR "${changelog}: no entry" PARENT_SCOPE)
    return()
  endif()
  list(GET lines 0 head)
  list(GET lines 1 trailer)
  set(suffix "[-+~][-+~.A-Za-z0-9]*") # what Debian adds: +b1, +nmu1, ~bpo12+1, -1, -1+b2, ...
  if(NOT head MATCHES "^mirutona \\(([0-9]+\\.[0-9][0-9])(${suffix})?\\)")
    set(${prefix}_ERROR
        "${changelog}: the newest version is neither MAJOR.NN nor MAJOR.NN with Debian's suffix (+b1, +nmu1, ~bpo12+1, -1): ${head}"
        PARENT_SCOPE)
    return()
  endif()
  set(release ${CMAKE_MATCH_1})
  set(version ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
  mirutona_changelog_date("${trailer}" date)
  if(NOT date)
    set(${prefix}_ERROR "${changelog}: no date in ${trailer}" PARENT_SCOPE)
    return()
  endif()

  set(release_date ${date})
  string(REPLACE "." "\\." release_pattern ${release})
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last})
    list(GET lines ${i} line)
    if(line MATCHES "^mirutona \\(${release_pattern}\\)" AND i LESS last)
      math(EXPR next "${i} + 1")
      list(GET lines ${next} line)
      mirutona_changelog_date("${line}" release_date)
      break()
    endif()
  endforeach()
  if(NOT release_date)
    set(release_date ${date})
  endif()

  set(${prefix}_VERSION ${version} PARENT_SCOPE)
  set(${prefix}_RELEASE ${release} PARENT_SCOPE)
  set(${prefix}_DATE ${date} PARENT_SCOPE)
  set(${prefix}_RELEASE_DATE ${release_date} PARENT_SCOPE)
endfunction()
