# Every header under src/ compiles on its own: one small source per header,
# made in the build folder, that includes it and nothing else. A header that
# leans on what its includers happen to include first fails the build.
file(GLOB_RECURSE vortel_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.h)
set(vortel_header_sources)
foreach(header ${vortel_headers})
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${header})
  string(MAKE_C_IDENTIFIER ${relative} name)
  set(source ${CMAKE_BINARY_DIR}/header_check/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${relative}\"\n")
  list(APPEND vortel_header_sources ${source})
endforeach()
add_library(vortel_header_check OBJECT ${vortel_header_sources})
target_include_directories(vortel_header_check PRIVATE ${PROJECT_SOURCE_DIR}/src)
