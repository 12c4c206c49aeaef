# tarnvex_render_svg(<output list variable> <source folder> <target folder> <name>...)
# Draws each <source folder>/<name>.svg as <target folder>/<name>.png at the size the SVG
# declares, with rsvg-convert (Debian's librsvg2-bin), so that the images draw wherever
# the skin is shown: Direct2D's own SVG support is missing under Wine. The outputs are
# appended to the list variable.
function(tarnvex_render_svg out source_dir target_dir)
  find_program(TARNVEX_RSVG_CONVERT rsvg-convert REQUIRED)
  set(outputs ${${out}})
  foreach(name IN LISTS ARGN)
    set(png ${target_dir}/${name}.png)
    get_filename_component(png_dir ${png} DIRECTORY)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${png_dir}
      COMMAND ${TARNVEX_RSVG_CONVERT} -f png -o ${png} ${source_dir}/${name}.svg
      DEPENDS ${source_dir}/${name}.svg
      COMMENT "Drawing ${name}.png"
      VERBATIM)
    list(APPEND outputs ${png})
  endforeach()
  set(${out} ${outputs} PARENT_SCOPE)
endfunction()
