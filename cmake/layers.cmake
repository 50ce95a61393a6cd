# The layers of src/, lowest first. A file of one layer may include its own
# layer's headers and those of the layers before it, never a later one.
set(VORTEL_LAYERS support platform searchlight listing run)

# vortel_layer(name lower-layer...): the static library vortel_<name> from
# src/<name>/ and its subfolders (the entry point, src/run/main.cpp,
# excepted), linked to the layers it may use, and a link check: a small program that takes in
# every object of the layer, so that a reference to a higher layer is an
# undefined symbol even where nothing calls it yet.
function(vortel_layer name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/src/run/main\\.cpp$")
  add_library(vortel_${name} STATIC ${sources})
  target_include_directories(vortel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(lower ${ARGN})
    target_link_libraries(vortel_${name} PUBLIC vortel_${lower})
  endforeach()
  add_executable(vortel_${name}_link_check ${PROJECT_SOURCE_DIR}/cmake/link_check.cpp)
  target_link_libraries(vortel_${name}_link_check PRIVATE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,vortel_${name}>")
endfunction()
