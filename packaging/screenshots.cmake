# The store screenshots, made by the game's own headless runner in a scratch copy of the game
# folder (the data linked, a save that has finished the game so the boss rush is offered).
#   cmake -DGAME=<game folder> -DEXE=<program> -DOUT=<folder> -P screenshots.cmake
set(ENV{ASAN_OPTIONS} detect_leaks=0)
set(work ${OUT}/work)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/save)
foreach(folder data media sound music)
  file(CREATE_LINK ${GAME}/${folder} ${work}/${folder} SYMBOLIC)
endforeach()
file(WRITE ${work}/save/save.dat "0\r\n7\r\n")

# name | pad script, a comma between lines (hex bits a loop pass, *COUNT to hold) | pass to take
set(shots
  "title|0*60|40"
  "stage1|0*30,10,0*150,4*130,24*18,4*60|380"
  "boss|0*30,1,0,1,0,10,0*330|400")
foreach(shot IN LISTS shots)
  string(REPLACE "|" ";" parts "${shot}")
  list(GET parts 0 name)
  list(GET parts 1 pad)
  list(GET parts 2 pass)
  string(REPLACE "," "\n" padText "${pad}")
  file(WRITE ${work}/${name}.pad "${padText}\n")
  execute_process(
    COMMAND ${EXE} --headless --frames ${pass} --pad ${name}.pad --shot ${pass}:${OUT}/${name}.png
    WORKING_DIRECTORY ${work}
    OUTPUT_QUIET
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS ${OUT}/${name}.png)
    message(FATAL_ERROR "screenshot ${name} failed (${status})")
  endif()
endforeach()
file(REMOVE_RECURSE ${work})
