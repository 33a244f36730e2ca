-- Headless: physics and the clock only, no window, graphics or sound.
function love.conf(t)
	t.window = false
	t.console = false
	for _, name in ipairs({"audio", "data", "font", "graphics", "image", "joystick", "keyboard", "math",
		"mouse", "sound", "system", "thread", "touch", "video", "window"}) do
		t.modules[name] = false
	end
	t.modules.physics = true
	t.modules.timer = true
	t.modules.event = true
end
