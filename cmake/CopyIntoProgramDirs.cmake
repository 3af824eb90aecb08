# Copies files into the program folder of every workstation folder below WORKSTATIONS, and
# system files into its C:\Windows\System32 (made when missing):
#   cmake -DWORKSTATIONS=<dir> -DFILES=<file>|<file>... -DSYSTEM_FILES=<file>|... -P CopyIntoProgramDirs.cmake
# The program folder is [System] ProgramDir of the workstation's workstation.ini (the contract's
# default when absent), as a path inside the folder ("C:\A\B" is C/A/B). A workstation whose
# program folder does not exist gets nothing.
string(REPLACE "|" ";" files "${FILES}")
string(REPLACE "|" ";" system_files "${SYSTEM_FILES}")
file(GLOB workstations LIST_DIRECTORIES true "${WORKSTATIONS}/*")
foreach(ws IN LISTS workstations)
  if(NOT EXISTS "${ws}/workstation.ini")
    continue()
  endif()
  set(program_dir "C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0")
  file(STRINGS "${ws}/workstation.ini" lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*[Pp][Rr][Oo][Gg][Rr][Aa][Mm][Dd][Ii][Rr][ \t]*=[ \t]*([^;]*[^; \t])")
      set(program_dir "${CMAKE_MATCH_1}")
      break()
    endif()
  endforeach()
  string(REGEX REPLACE "^([A-Za-z]):" "\\1" program_dir "${program_dir}")
  string(REPLACE "\\" "/" program_dir "${program_dir}")
  if(files AND IS_DIRECTORY "${ws}/${program_dir}")
    file(COPY ${files} DESTINATION "${ws}/${program_dir}")
  endif()
  if(system_files)
    file(MAKE_DIRECTORY "${ws}/C/Windows/System32")
    file(COPY ${system_files} DESTINATION "${ws}/C/Windows/System32")
  endif()
endforeach()
