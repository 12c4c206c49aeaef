# A Windows GUI program with a wide entry point (wWinMain or wmain).
function(tarnvex_gui_program target)
  target_link_options(${target} PRIVATE -mwindows -municode)
endfunction()
