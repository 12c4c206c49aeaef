# tarnvex_render_svg(<output list variable> <source folder> <target folder> <name>...)
# Draws each <source folder>/<name>.svg as <target folder>/<name>.png at the size the SVG
# declares, and as <target folder>/enlarge200/<name>.png at twice that size, with
# rsvg-convert (Debian's librsvg2-bin), so that the images draw wherever the skin is shown
# (Direct2D's own SVG support is missing under Wine) and stay sharp where the window is
# scaled beyond 100 %: the image loader takes the enlarge200 copy while DPI scaling is on.
# The outputs are appended to the list variable.
function(tarnvex_render_svg out source_dir target_dir)
  find_program(TARNVEX_RSVG_CONVERT rsvg-convert REQUIRED)
  set(outputs ${${out}})
  foreach(name IN LISTS ARGN)
    set(png ${target_dir}/${name}.png)
    set(double_png ${target_dir}/enlarge200/${name}.png)
    get_filename_component(png_dir ${png} DIRECTORY)
    get_filename_component(double_png_dir ${double_png} DIRECTORY)
    add_custom_command(OUTPUT ${png} ${double_png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${png_dir} ${double_png_dir}
      COMMAND ${TARNVEX_RSVG_CONVERT} -f png -o ${png} ${source_dir}/${name}.svg
      COMMAND ${TARNVEX_RSVG_CONVERT} -f png -z 2 -o ${double_png} ${source_dir}/${name}.svg
      DEPENDS ${source_dir}/${name}.svg
      COMMENT "Drawing ${name}.png at single and double size"
      VERBATIM)
    list(APPEND outputs ${png} ${double_png})
  endforeach()
  set(${out} ${outputs} PARENT_SCOPE)
endfunction()
