# llvm-rc takes a resource name only as a bare word, not in double quotes as
# `skin rc` writes it (for rc.exe and windres). This writes a copy of the
# script with the names of the type-23 lines bare; the names hold only
# letters, digits, "_", "-", "." and "/", which every compiler reads as one
# word.
#   cmake -DIN=VDSkin.rc -DOUT=VDSkin.llvm.rc -P unquote-names.cmake
file(READ "${IN}" text)
string(REGEX REPLACE "(^|\n)\"([A-Za-z0-9_./-]+)\" 23 " "\\1\\2 23 " text "${text}")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
