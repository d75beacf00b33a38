-- The frame benchmark's scene in LÖVE 11, as SdlScene.cpp describes it. QMR_FRAMES frames,
-- the mean frame time (wall clock and processor time) from the start of frame 31's drawing to
-- the start of the last one's.
local frames = tonumber(os.getenv("QMR_FRAMES")) or 330
local warm = tonumber(os.getenv("QMR_WARM")) or 30
local palette = { 0xFFE6194B, 0xFF3CB44B, 0xFFFFE119, 0xFF4363D8, 0xFFF58231, 0xFF911EB4, 0xFF46F0F0, 0xFFF032E6 }
local colours = {}
for k, c in ipairs(palette) do
    colours[k - 1] = { math.floor(c / 65536) % 256 / 255, math.floor(c / 256) % 256 / 255, c % 256 / 255, 1 }
end
local sprite, f, start, cpuStart = nil, 0, 0, 0

function love.load()
    sprite = love.graphics.newImage("sprite.png")
    love.graphics.setBackgroundColor(72 / 255, 61 / 255, 139 / 255, 1)
end

function love.draw()
    f = f + 1
    if f == warm + 1 then start, cpuStart = love.timer.getTime(), os.clock() end
    if f == frames then
        local name, version, vendor, device = love.graphics.getRendererInfo()
        local measured = frames - warm - 1
        print(string.format("frame_ms=%.4f cpu_ms=%.4f renderer=%s gl=%s", (love.timer.getTime() - start) * 1000 / measured,
                            (os.clock() - cpuStart) * 1000 / measured, name .. " " .. version, device))
        love.event.quit()
    end
    local rectangle, setColor = love.graphics.rectangle, love.graphics.setColor
    for i = 0, 9999 do
        local c = colours[i % 8]
        setColor(c[1], c[2], c[3], c[4])
        rectangle("fill", (i * 37 + f * 3) % 780, (i * 53) % 590, 4 + i % 17, 3 + i % 11)
    end
    setColor(1, 1, 1, 1)
    local draw = love.graphics.draw
    for j = 0, 999 do
        draw(sprite, (j * 71 + f * 2) % 768, (j * 29 + f) % 568)
    end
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
