# Checks the generated THIRD-PARTY-NOTICES.txt: each component has its
# section, and the section carries its licence's own words (a section that
# lost its licence text fails).
# Usage: cmake -DNOTICES=file -P check_notices.cmake

# (section heading, words of its licence), one pair a line.
set(sections
  "NASM, the Netwide Assembler" "Redistributions in binary form must reproduce"
  "Zydis" "Permission is hereby granted, free of charge"
  "Zycore" "Permission is hereby granted, free of charge"
  "The mingw-w64 runtime" "Redistributions in binary form must reproduce the accompanying"
  "The mingw-w64 runtime" "Files: mingw-w64-libraries/winpthreads/*"
  "The GCC runtime" "1. Grant of Additional Permission."
)

file(READ ${NOTICES} text)
string(REPEAT "=" 76 rule)
set(failures "")
while(sections)
  list(POP_FRONT sections heading words)
  string(FIND "${text}" "${rule}\n${heading}" start)
  if(start EQUAL -1)
    list(APPEND failures "no section '${heading}'")
    continue()
  endif()
  string(LENGTH "${rule}\n${heading}" skip)
  math(EXPR start "${start} + ${skip}")
  string(SUBSTRING "${text}" ${start} -1 section)
  # Past the heading's own closing rule, up to the next section's.
  string(FIND "${section}" "${rule}\n" body)
  string(SUBSTRING "${section}" ${body} -1 section)
  string(LENGTH "${rule}" skip)
  string(SUBSTRING "${section}" ${skip} -1 section)
  string(FIND "${section}" "\n${rule}\n" end)
  if(NOT end EQUAL -1)
    string(SUBSTRING "${section}" 0 ${end} section)
  endif()
  string(FIND "${section}" "${words}" found)
  if(found EQUAL -1)
    list(APPEND failures "section '${heading}' lacks '${words}'")
  endif()
endwhile()

if(failures)
  list(JOIN failures "\n  " report)
  message(FATAL_ERROR "check_notices: ${NOTICES}:\n  ${report}")
endif()
