# SPDX-License-Identifier: MIT
# The build's version from changelogs as Debian's tools leave them.
# usage: cmake -DSOURCE_DIR=<top> -DWORK_DIR=<scratch> -P changelog_version_test.cmake
include(${SOURCE_DIR}/dist/changelog.cmake)

set(own " -- The mirutona developers <developers@mirutona.example>  Sun, 13 Dec 2026 12:00:00 +0000")
set(buildd " -- amd64 Build Daemon (x86-01) <buildd_amd64-x86-01@buildd.debian.org>  Fri, 5 Feb 2027 09:30:00 +0000")

# case NAME HEADS TRAILERS EXPECTED: heads and trailers newest first, EXPECTED
# "VERSION RELEASE DATE RELEASE_DATE" or "error".
function(case name heads trailers expected)
  set(text "")
  foreach(head trailer IN ZIP_LISTS heads trailers)
    string(APPEND text "${head} unstable; urgency=medium\n\n  * A change.\n\n${trailer}\n\n")
  endforeach()
  file(WRITE ${WORK_DIR}/changelog "${text}")
  mirutona_changelog_version(${WORK_DIR}/changelog got)
  if(got_ERROR)
    set(result error)
  else()
    set(result "${got_VERSION} ${got_RELEASE} ${got_DATE} ${got_RELEASE_DATE}")
  endif()
  if(NOT result STREQUAL expected)
    message(SEND_ERROR "${name}: got '${result}' ${got_ERROR}, want '${expected}'")
  endif()
endfunction()

case("our release" "mirutona (1.05)" "${own}" "1.05 1.05 2026-12-13 2026-12-13")
case("binNMU" "mirutona (1.05+b1);mirutona (1.05)" "${buildd};${own}" "1.05+b1 1.05 2027-02-05 2026-12-13")
case("NMU" "mirutona (1.05+nmu1);mirutona (1.05)" "${buildd};${own}" "1.05+nmu1 1.05 2027-02-05 2026-12-13")
case("backport" "mirutona (1.05~bpo12+1);mirutona (1.05)" "${buildd};${own}" "1.05~bpo12+1 1.05 2027-02-05 2026-12-13")
case("Debian revision, rebuilt" "mirutona (1.05-1+b2)" "${buildd}" "1.05-1+b2 1.05 2027-02-05 2027-02-05")
case("an older release below" "mirutona (1.06+b1);mirutona (1.05)" "${buildd};${own}" "1.06+b1 1.06 2027-02-05 2027-02-05")
case("three digits" "mirutona (1.055)" "${own}" error)
case("one digit" "mirutona (1.5)" "${own}" error)
case("a third number" "mirutona (1.05.1)" "${own}" error)
case("an epoch" "mirutona (1:1.05)" "${own}" error)
case("no date" "mirutona (1.05)" " -- The mirutona developers <developers@mirutona.example>" error)
