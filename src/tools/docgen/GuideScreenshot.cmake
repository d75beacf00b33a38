# The guide's picture of one example: a copy of the example project, its drawing of frame 30
# saved by the game's own 截图 (a few lines added to the copy's Game.lua), run headless; its saves
# go into the scratch folder too.
#   cmake -DQUILLMOOR=... -DEXAMPLE=project -DWORK=scratch-folder -DOUTPUT=picture.png -P GuideScreenshot.cmake
file(REMOVE_RECURSE "${WORK}")
file(COPY "${EXAMPLE}/" DESTINATION "${WORK}")
file(APPEND "${WORK}/Game.lua" [=[

-- (added for the guide's picture) frame 30 is saved just before it is shown
局部 原来的渲染结束 = KEL引擎.渲染结束
局部 画好的帧数 = 0
KEL引擎.渲染结束 = 函数(自身)
    画好的帧数 = 画好的帧数 + 1
    如果 画好的帧数 == 30 则 assert(自身:截图("guide-screen.png")) 结束
    原来的渲染结束(自身)
结束
]=])
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "XDG_DATA_HOME=${WORK}/.saves" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
          "${QUILLMOOR}" run "${WORK}" --frames 31 --timeout 60
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT EXISTS "${WORK}/guide-screen.png")
  message(FATAL_ERROR "The example ${EXAMPLE} gave no picture of frame 30 (exit ${status}):\n${output}")
endif()
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(COPY_FILE "${WORK}/guide-screen.png" "${OUTPUT}")
