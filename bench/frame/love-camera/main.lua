-- The frame benchmark's second scene in LÖVE 11, as bench/frame/camera.lua draws it: 2,000
-- sprites under a camera (translate + scale), 20 wrapped paragraphs of about 10 lines each in
-- a 150-pixel box, and a 256 x 256 canvas cleared, drawn into and drawn each frame.
local frames = tonumber(os.getenv("QMR_FRAMES")) or 330
local warm = tonumber(os.getenv("QMR_WARM")) or 30
local palette = { 0xFFE6194B, 0xFF3CB44B, 0xFFFFE119, 0xFF4363D8, 0xFFF58231, 0xFF911EB4, 0xFF46F0F0, 0xFFF032E6 }
local colours = {}
for k, c in ipairs(palette) do
    colours[k - 1] = { math.floor(c / 65536) % 256 / 255, math.floor(c / 256) % 256 / 255, c % 256 / 255, 1 }
end
local paragraph = "The quick brown fox jumps over the lazy dog while the camera follows it across a level " ..
    "far wider than the window, and the minimap in the corner is drawn again every frame."
local sprite, minimap, font, f, start, cpuStart = nil, nil, nil, 0, 0, 0

function love.load()
    sprite = love.graphics.newImage("sprite.png")
    minimap = love.graphics.newCanvas(256, 256)
    font = love.graphics.newFont(12)
    love.graphics.setBackgroundColor(72 / 255, 61 / 255, 139 / 255, 1)
end

function love.draw()
    f = f + 1
    if f == warm + 1 then start, cpuStart = love.timer.getTime(), os.clock() end
    if f == frames then
        local measured = frames - warm - 1
        print(string.format("frame_ms=%.4f cpu_ms=%.4f", (love.timer.getTime() - start) * 1000 / measured,
                            (os.clock() - cpuStart) * 1000 / measured))
        love.event.quit()
    end
    local g = love.graphics
    g.setCanvas(minimap)
    g.clear(0, 0, 0, 1)
    for i = 0, 63 do
        local c = colours[i % 8]
        g.setColor(c[1], c[2], c[3], c[4])
        g.rectangle("fill", (i * 37 + f) % 240, (i * 53) % 240, 12, 12)
    end
    g.setCanvas()
    g.setColor(1, 1, 1, 1)
    g.push()
    g.translate(-(f % 400), -(f % 300) / 2)
    g.scale(1.25)
    for j = 0, 1999 do
        g.draw(sprite, (j * 71) % 1200, (j * 29) % 900)
    end
    g.pop()
    g.setFont(font)
    for k = 0, 19 do
        g.printf(paragraph, (k % 5) * 160, 300 + math.floor(k / 5) * 70, 150, "left")
    end
    g.draw(minimap, 540, 4)
end

-- LÖVE's own loop without its 1 ms sleep a frame, so the figure is the frame's cost.
function love.run()
    if love.load then love.load(love.arg.parseGameArguments(arg), arg) end
    if love.timer then love.timer.step() end
    return function()
        love.event.pump()
        for name, a, b, c, d, e, g in love.event.poll() do
            if name == "quit" then return a or 0 end
            love.handlers[name](a, b, c, d, e, g)
        end
        if love.timer then love.timer.step() end
        if love.graphics and love.graphics.isActive() then
            love.graphics.origin()
            love.graphics.clear(love.graphics.getBackgroundColor())
            love.draw()
            love.graphics.present()
        end
    end
end
