# pb_generate(<target> SCHEMA <file>... [IMPORT_DIRS <folder>...])
#
# Runs pbgen on the schema files at build time and makes a static library <target> of the
# generated message classes, linked to the ProtocolBuffers2 runtime. A schema's path below the
# first import folder that holds it (default: the calling folder) names its outputs and is how
# other schemas import it: "a/b.pbschema" gives the header "a/b.pb.h", found on the library's
# include path.
function(pb_generate target)
  cmake_parse_arguments(ARG "" "" "SCHEMA;IMPORT_DIRS" ${ARGN})
  if(NOT ARG_SCHEMA)
    message(FATAL_ERROR "pb_generate(${target}): no SCHEMA given")
  endif()
  if(NOT ARG_IMPORT_DIRS)
    set(ARG_IMPORT_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/pbgen/${target})
  set(folders)
  set(import_arguments)
  foreach(folder ${ARG_IMPORT_DIRS})
    get_filename_component(folder ${folder} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND folders ${folder})
    list(APPEND import_arguments -I ${folder})
  endforeach()

  set(sources)
  foreach(schema ${ARG_SCHEMA})
    get_filename_component(schema ${schema} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set(relative "")
    foreach(folder ${folders})
      file(RELATIVE_PATH candidate ${folder} ${schema})
      if(relative STREQUAL "" AND NOT candidate MATCHES "^\\.\\./")
        set(relative ${candidate})
      endif()
    endforeach()
    if(relative STREQUAL "")
      message(FATAL_ERROR "pb_generate(${target}): ${schema} lies in none of the IMPORT_DIRS")
    endif()
    string(REGEX REPLACE "\\.[^./]*$" "" stem ${relative})
    set(header ${out}/${stem}.pb.h)
    set(source ${out}/${stem}.pb.cpp)
    add_custom_command(
      OUTPUT ${header} ${source}
      COMMAND pbgen --out ${out} ${import_arguments} --depfile ${out}/${stem}.pb.d ${schema}
      DEPENDS pbgen ${schema}
      DEPFILE ${out}/${stem}.pb.d
      COMMENT "Generating message classes from ${relative}"
      VERBATIM)
    list(APPEND sources ${source})
  endforeach()

  vell_library(${target} SOURCES ${sources} DEPS ProtocolBuffers2)
  target_include_directories(${target} PUBLIC ${out})
endfunction()
