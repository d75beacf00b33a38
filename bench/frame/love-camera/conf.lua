-- The frame benchmark's second scene (a camera) in LÖVE 11: an 800 x 600 window, vsync off.
function love.conf(t)
    t.identity = "qmr-frame-bench"
    t.window.title = "love_scene"
    t.window.width = 800
    t.window.height = 600
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
end
