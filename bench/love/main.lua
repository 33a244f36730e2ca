-- The pyramid of bench/PhysicsBench.cpp stepped by LOVE's own Box2D: rows
-- given as the first argument, 1,000 steps of 1/30 s with 10 velocity and 10
-- position iterations, one metre per unit. Prints "love <boxes> <ms per step>".
function love.load(arguments)
	local rows = tonumber(arguments[1]) or 20
	local steps = 1000
	love.physics.setMeter(1)
	local world = love.physics.newWorld(0, 10, true)
	local ground = love.physics.newBody(world, 0, 0.5, "static")
	love.physics.newFixture(ground, love.physics.newRectangleShape(400, 1)):setFriction(0.6)
	local boxes = 0
	local rowX, rowY = -0.5625 * rows, -0.75
	for i = 0, rows - 1 do
		local x = rowX
		for j = i, rows - 1 do
			local body = love.physics.newBody(world, x, rowY, "dynamic")
			body:setAngularDamping(1)
			local fixture = love.physics.newFixture(body, love.physics.newRectangleShape(1, 1), 1)
			fixture:setFriction(0.6)
			boxes = boxes + 1
			x = x + 1.125
		end
		rowX = rowX + 0.5625
		rowY = rowY - 1.25
	end
	local start = love.timer.getTime()
	for _ = 1, steps do
		world:update(1 / 30, 10, 10)
	end
	local seconds = love.timer.getTime() - start
	io.write(string.format("love %d %.6f\n", boxes, seconds * 1000 / steps))
	io.stdout:flush()
	os.exit(0)
end
