# Extension bundles: a program inside its bundle folder, as the extension host expects to find it.
#
#   vell_add_appex(<name> SOURCES ... [DEPS ...] INFO_PLIST <file> [STRINGS <dir>]
#                  [RESOURCES <file or folder>...] [MODEL] [KIT_RESOURCES] [HUD_BUNDLE])
#
# makes the executable target <name> at <binary dir>/<name>.appex/<name>, and beside it:
#   Info.plist             INFO_PLIST, with @VELL_APPEX_NAME@ and @VELL_APPEX_VERSION@ replaced
#   <lang>.lproj/          the strings-table folders found in STRINGS
#   RESOURCES              copied to the bundle's top (folders whole)
#   VellModel.momd/        the notes store's compiled model (MODEL)
#   the UI kit's fonts, images and strings (KIT_RESOURCES) and ZantorKitHUD.bundle (HUD_BUNDLE)
# The resource steps run again on every build (copies only what changed). The model and kit steps
# are scheduled for the end of the top-level directory, so that the functions making them are
# defined whichever folder calls this first.

set(VELL_APPEX_VERSION "1.0" CACHE STRING "Short version written into the extension bundles")

function(vell_add_appex name)
  cmake_parse_arguments(ARG "MODEL;KIT_RESOURCES;HUD_BUNDLE" "INFO_PLIST;STRINGS" "SOURCES;DEPS;RESOURCES" ${ARGN})
  if(NOT ARG_INFO_PLIST)
    message(FATAL_ERROR "vell_add_appex(${name}) needs INFO_PLIST")
  endif()
  set(bundle_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}.appex)
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VELL_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${bundle_dir})

  set(VELL_APPEX_NAME ${name})
  get_filename_component(plist ${ARG_INFO_PLIST} ABSOLUTE)
  configure_file(${plist} ${bundle_dir}/Info.plist @ONLY)

  set(copies "")
  if(ARG_STRINGS)
    get_filename_component(strings_dir ${ARG_STRINGS} ABSOLUTE)
    file(GLOB lprojs CONFIGURE_DEPENDS ${strings_dir}/*.lproj)
    foreach(lproj ${lprojs})
      get_filename_component(lproj_name ${lproj} NAME)
      list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_directory ${lproj} ${bundle_dir}/${lproj_name})
    endforeach()
  endif()
  foreach(resource ${ARG_RESOURCES})
    get_filename_component(resource ${resource} ABSOLUTE)
    get_filename_component(resource_name ${resource} NAME)
    if(IS_DIRECTORY ${resource})
      list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_directory ${resource} ${bundle_dir}/${resource_name})
    else()
      list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different ${resource} ${bundle_dir}/${resource_name})
    endif()
  endforeach()
  if(copies)
    add_custom_target(${name}_AppexResources ${copies} COMMENT "Copying the resources of ${name}.appex" VERBATIM)
    add_dependencies(${name} ${name}_AppexResources)
  endif()

  set(late "")
  if(ARG_MODEL)
    list(APPEND late MODEL)
  endif()
  if(ARG_KIT_RESOURCES)
    list(APPEND late KIT_RESOURCES)
  endif()
  if(ARG_HUD_BUNDLE)
    list(APPEND late HUD_BUNDLE)
  endif()
  if(late)
    # A deferred call reads variables when it runs, so the values are written into its text now.
    string(REPLACE ";" " " late "${late}")
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _vell_appex_late_resources [[${name}]] [[${bundle_dir}]] ${late})")
  endif()
  set(VELL_APPEX_DIR_${name} ${bundle_dir} PARENT_SCOPE)
endfunction()

# The resources made by functions of other folders (Source, uikit), once those are defined.
function(_vell_appex_late_resources name bundle_dir)
  if("MODEL" IN_LIST ARGN)
    vell_add_model_resource(${name} ${bundle_dir})
  endif()
  if("KIT_RESOURCES" IN_LIST ARGN)
    vell_add_kit_resources(${name} ${bundle_dir})
  endif()
  if("HUD_BUNDLE" IN_LIST ARGN)
    copy_hud_bundle(${name} ${bundle_dir})
  endif()
endfunction()
