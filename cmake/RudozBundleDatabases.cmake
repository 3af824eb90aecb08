# Run as a script after the bundled workstations are copied into the build: places the client
# library and the tools library beside the product's program (where rudoz.exe lies), the engine
# under its Windows names in every DatabaseServer folder, and turns every empty company database
# file (*.db of 0 bytes) into a real database with the product's logins, made by the engine.
#   -DWORKSTATIONS=<folder of workstations> -DENGINE=<engine> -DDBLIB=<library> -DDBTOOL=<tools library>
cmake_minimum_required(VERSION 3.25)
set(engine_names dbeng10.exe KVDBMgr10.exe KVDBMgrN10.exe KVDBMgr9.exe KVDBMgr.exe dbeng9.exe)
file(GLOB workstations LIST_DIRECTORIES true "${WORKSTATIONS}/*")
foreach(ws IN LISTS workstations)
  if(NOT IS_DIRECTORY "${ws}" OR NOT EXISTS "${ws}/workstation.ini")
    continue()
  endif()
  file(GLOB_RECURSE programs "${ws}/rudoz.exe")
  foreach(program IN LISTS programs)
    get_filename_component(dir "${program}" DIRECTORY)
    file(COPY_FILE "${DBLIB}" "${dir}/dblib10.dll")
    file(COPY_FILE "${DBTOOL}" "${dir}/dbtool10.dll")
    if(IS_DIRECTORY "${dir}/DatabaseServer")
      # The engine program always, and over every placeholder that stands for an engine.
      foreach(name IN LISTS engine_names)
        if(name STREQUAL "dbeng10.exe" OR EXISTS "${dir}/DatabaseServer/${name}")
          file(COPY_FILE "${ENGINE}" "${dir}/DatabaseServer/${name}")
          file(CHMOD "${dir}/DatabaseServer/${name}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
               GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        endif()
      endforeach()
    endif()
  endforeach()
  file(GLOB_RECURSE databases "${ws}/*.db")
  foreach(db IN LISTS databases)
    file(SIZE "${db}" size)
    if(NOT size EQUAL 0)
      continue()
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env "RUDOZ_WORKSTATION=${ws}"
                            "${ENGINE}" --create "${db}" --user dba wrtFeqhnzbol --user RUDOZAppInfo MARLO
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "Could not create the company database ${db}: ${err}")
    endif()
  endforeach()
endforeach()
