# A Windows GUI program with a wide entry point (wWinMain or wmain).
function(tarnvex_gui_program target)
  target_link_options(${target} PRIVATE -mwindows -municode)
  tarnvex_shipped(${target})
endfunction()

# A file that ships to users. It is stripped after linking and its symbols are kept beside
# it as <file>.debug, tied to it by a debug link, so that a crash dump from a user's machine
# can still be read. The x86_64 twin is stripped the same way, so that the tests and the
# benchmark run the program in the form users get. Its sections start on page boundaries in
# the file as well: Wine maps such an image's pages from the file, shared and dropped under
# pressure like any file's, where it reads any other image, code and all, into private memory.
function(tarnvex_shipped target)
  target_link_options(${target} PRIVATE -Wl,--file-alignment=4096)
  find_program(TARNVEX_OBJCOPY ${TOOLCHAIN_TRIPLE}-objcopy REQUIRED)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${TARNVEX_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${TARNVEX_OBJCOPY} --strip-debug --strip-unneeded
            --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug $<TARGET_FILE:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
