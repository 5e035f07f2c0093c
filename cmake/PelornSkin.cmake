# pelorn_skin_package(TARGET name ZIP path VARIABLE prefix
#                     LAYOUTS file...  PICTURES entry:WxH[:delay]...)
#
# Builds a skin package from the current source folder: every picture is rendered from the SVG of
# the same name beside it (an animated GIF's SVG holds its frames side by side, left to right,
# shown <delay> hundredths of a second each), then the layouts and pictures are packed, in the
# order given, into ZIP. Sets <prefix>_ZIP, <prefix>_LAYOUTS and <prefix>_PICTURE_SIZES (entry:WxH
# items) for the folders that come later.
function(pelorn_skin_package)
  cmake_parse_arguments(S "" "TARGET;ZIP;VARIABLE" "LAYOUTS;PICTURES" ${ARGN})
  if(NOT TARGET skinpack)
    pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
    add_executable(skinpack ${PROJECT_SOURCE_DIR}/tools/skinpack/skinpack.cpp)
    target_link_libraries(skinpack PRIVATE PkgConfig::LIBZIP)
  endif()
  find_program(PELORN_RSVG_CONVERT rsvg-convert REQUIRED)
  find_program(PELORN_IMAGEMAGICK_CONVERT convert REQUIRED)

  set(stage ${CMAKE_CURRENT_BINARY_DIR}/pictures)
  set(entries)
  set(inputs)
  set(sizes)
  foreach(layout IN LISTS S_LAYOUTS)
    list(APPEND entries "${layout}=${CMAKE_CURRENT_SOURCE_DIR}/${layout}")
    list(APPEND inputs ${CMAKE_CURRENT_SOURCE_DIR}/${layout})
  endforeach()
  foreach(picture IN LISTS S_PICTURES)
    string(REPLACE ":" ";" fields "${picture}")
    list(GET fields 0 entry)
    list(GET fields 1 size)
    string(REGEX REPLACE "\\.(png|gif)$" ".svg" source "${CMAKE_CURRENT_SOURCE_DIR}/${entry}")
    set(output ${stage}/${entry})
    get_filename_component(folder ${output} DIRECTORY)
    if(entry MATCHES "\\.gif$")
      list(GET fields 2 delay)
      add_custom_command(OUTPUT ${output}
        BYPRODUCTS ${output}.frames.png
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${PELORN_RSVG_CONVERT} -o ${output}.frames.png ${source}
        COMMAND ${PELORN_IMAGEMAGICK_CONVERT} ${output}.frames.png -crop ${size} +repage +dither
                -set delay ${delay} -loop 0 ${output}
        DEPENDS ${source}
        COMMENT "Animating ${entry}" VERBATIM)
    else()
      add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${PELORN_RSVG_CONVERT} -o ${output} ${source}
        DEPENDS ${source}
        COMMENT "Rendering ${entry}" VERBATIM)
    endif()
    list(APPEND entries "${entry}=${output}")
    list(APPEND inputs ${output})
    list(APPEND sizes "${entry}:${size}")
  endforeach()

  add_custom_command(OUTPUT ${S_ZIP}
    COMMAND skinpack ${S_ZIP} ${entries}
    DEPENDS skinpack ${inputs}
    COMMENT "Packing ${S_ZIP}" VERBATIM)
  add_custom_target(${S_TARGET} ALL DEPENDS ${S_ZIP})
  set(${S_VARIABLE}_ZIP ${S_ZIP} CACHE INTERNAL "Skin package built by ${S_TARGET}")
  set(${S_VARIABLE}_LAYOUTS "${S_LAYOUTS}" CACHE INTERNAL "Layout entries of ${S_TARGET}")
  set(${S_VARIABLE}_PICTURE_SIZES "${sizes}" CACHE INTERNAL "Picture entries of ${S_TARGET} with their sizes")
endfunction()
