# Reads the export list of the built driver module from its file and
# compares it with the names (and, on Windows, the ordinals) it must carry,
# nothing more. Run as: cmake -DMODULE=<file> -DTOOL=<nm or objdump>
# -DFORMAT=<elf or pe> -P check_exports.cmake
set(expected
  ZelIFSetup=2 RuzIvozGetName=3 RuzIvozNew=4 RuzIvozNew2=5 RuzIvozFree=6 RuzIvozError=7
  RuzIvozDocOpen=8 RuzIvozDocClose=9 RuzIvozDocTags=10 RuzIvozDocPageCount=11
  RuzIvozDocPageCheck=12 RuzIvozDocPageMove=13 RuzIvozDocPageDelete=14 RuzIvozPageOpen=15
  RuzIvozPageReset=16 RuzIvozPageClose=17 RuzIvozPageTags=18 RuzIvozPageRead=19
  RuzIvozPageWrite=20 RuzIvozPageGetData=21 RuzIvozSetIOFns=22 RuzIvozGetIOFns=23
  RuzIvozGetFormatCount=24 RuzIvozGetFormatName=25 RuzIvozSetIOFnsW=26 RuzIvozGetIOFnsW=27
  RuzIvozGetFormatNameW=28 ZelIFSetupEx=29)
# Names that must share one address.
set(shared RuzIvozDocTags:RuzIvozPageTags RuzIvozSetIOFns:RuzIvozSetIOFnsW)

if(FORMAT STREQUAL "elf")
  execute_process(COMMAND ${TOOL} -D --defined-only ${MODULE}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  # "<address> <type> <name>[@version]" per line
  string(REGEX MATCHALL "[0-9a-fA-F]+ [A-Za-z] [^\n]+" lines "${listing}")
  set(pattern "^([0-9a-fA-F]+) [A-Za-z] ([^@ ]+)")
else()
  execute_process(COMMAND ${TOOL} -p ${MODULE} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  # The address table gives each slot its ordinal and address:
  # "[ <slot>] +base[ <ordinal>] <address> Export RVA".
  string(REGEX MATCHALL "\\[ *[0-9]+\\] \\+base\\[ *[0-9]+\\] +[0-9a-fA-F]+ Export RVA" slots
         "${listing}")
  foreach(slot IN LISTS slots)
    string(REGEX MATCH "^\\[ *([0-9]+)\\] \\+base\\[ *([0-9]+)\\] +([0-9a-fA-F]+)" matched "${slot}")
    set(ordinal_at_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    set(address_at_${CMAKE_MATCH_1} "${CMAKE_MATCH_3}")
  endforeach()
  # The name table, "[ <slot>] <name>" per line from its title to the next
  # blank line.
  string(FIND "${listing}" "[Ordinal/Name Pointer] Table" at)
  if(at LESS 0)
    message(FATAL_ERROR "${MODULE} has no export name table")
  endif()
  string(SUBSTRING "${listing}" ${at} -1 listing)
  string(FIND "${listing}" "\n\n" end)
  string(SUBSTRING "${listing}" 0 ${end} listing)
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_][^\n]*" lines "${listing}")
  set(pattern "^\\[ *([0-9]+)\\] ([A-Za-z_][A-Za-z0-9_]*)")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} could not read ${MODULE}")
endif()

set(found)
foreach(line IN LISTS lines)
  if(line MATCHES "${pattern}")
    set(key "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(FORMAT STREQUAL "elf")
      list(APPEND found "${name}")
      set(address_of_${name} "${key}")
    else()
      list(APPEND found "${name}=${ordinal_at_${key}}")
      set(address_of_${name} "${address_at_${key}}")
    endif()
  endif()
endforeach()

set(wanted)
foreach(entry IN LISTS expected)
  if(FORMAT STREQUAL "elf")
    string(REGEX REPLACE "=.*" "" entry "${entry}")
  endif()
  list(APPEND wanted "${entry}")
endforeach()
list(SORT found)
list(SORT wanted)
if(NOT found STREQUAL wanted)
  set(extra ${found})
  list(REMOVE_ITEM extra ${wanted})
  set(missing ${wanted})
  list(REMOVE_ITEM missing ${found})
  message(FATAL_ERROR "export list differs\n  missing: ${missing}\n  not expected: ${extra}")
endif()

foreach(pair IN LISTS shared)
  string(REPLACE ":" ";" names "${pair}")
  list(GET names 0 first)
  list(GET names 1 second)
  if(NOT address_of_${first} STREQUAL address_of_${second})
    message(FATAL_ERROR "${first} and ${second} are not one function")
  endif()
endforeach()
list(LENGTH found count)
message(STATUS "${count} exports as expected")
