# Checks that the README shows an image and that every file it shows or links to by a relative path
# is there, so that a fresh clone shows the README whole.
#   cmake -DROOT=<source folder> -P cmake/check-readme-images.cmake
file(READ "${ROOT}/README.md" readme)
# "](path)" rewritten without brackets first: a bracket in a CMake list element hides its ";".
string(REPLACE "](" "<link>(" readme "${readme}")
string(REPLACE "![" "<image>" readme "${readme}")
# Every path that `pattern` finds (its one group) must name a file of the tree: `says` is how the
# README refers to it.
function(check_paths_there pattern says)
  string(REGEX MATCHALL "${pattern}" found "${readme}")
  foreach(match IN LISTS found)
    string(REGEX REPLACE "^${pattern}$" "\\1" path "${match}")
    if(NOT EXISTS "${ROOT}/${path}" OR IS_DIRECTORY "${ROOT}/${path}")
      message(FATAL_ERROR "README.md ${says} ${path}, which is not there")
    endif()
  endforeach()
endfunction()
check_paths_there("<link>\\(([^)#: ]+)\\)" "links to")
# HTML images (<img src="path">) too.
check_paths_there("<img src=\"([^\":]+)\"" "shows")
# The README opens with the program's window, right under its title.
string(REGEX MATCH "^# [^\n]*\n\n<image>[^\n]*<link>\\(docs/[^)]+\\.png\\)" opening "${readme}")
if(NOT opening)
  message(FATAL_ERROR "README.md does not open with a screenshot from docs/ under its title")
endif()
string(REGEX MATCHALL "<image>" shown "${readme}")
list(LENGTH shown count)
if(count EQUAL 0)
  message(FATAL_ERROR "README.md shows no image: the chart's example is gone")
endif()
message(STATUS "README.md: ${count} image(s) shown, every linked file there")
