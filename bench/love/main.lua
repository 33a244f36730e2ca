-- The pyramid of bench/support/Pyramid.h stepped by LOVE's own Box2D: rows
-- given as the first argument, 1,000 steps of 1/30 s with 10 velocity and 10
-- position iterations, one metre per unit. With "read" as the second
-- argument every body's state is read after each step into a table per body,
-- as the game's frame writes each object's state back to its scripts.
-- Prints "love <plain|read> <boxes> <ms per step> <sleep step>", the time
-- being CPU time of the process (os.clock), as the other sides count: the timed
-- run, then the step after which every box sleeps (0: never within the
-- steps), from a second pyramid that is not timed.
local steps = 1000

local function pyramid(rows)
	local world = love.physics.newWorld(0, 10, true)
	local ground = love.physics.newBody(world, 0, 0.5, "static")
	love.physics.newFixture(ground, love.physics.newRectangleShape(400, 1)):setFriction(0.6)
	local bodies = {}
	local rowX, rowY = -0.5625 * rows, -0.75
	for i = 0, rows - 1 do
		local x = rowX
		for j = i, rows - 1 do
			local body = love.physics.newBody(world, x, rowY, "dynamic")
			body:setAngularDamping(1)
			local fixture = love.physics.newFixture(body, love.physics.newRectangleShape(1, 1), 1)
			fixture:setFriction(0.6)
			bodies[#bodies + 1] = body
			x = x + 1.125
		end
		rowX = rowX + 0.5625
		rowY = rowY - 1.25
	end
	return world, bodies
end

-- What the game's frame hands its scripts for each object: position, speed,
-- velocity, angle and whether it sleeps.
local function readAll(bodies, states)
	for i = 1, #bodies do
		local body, state = bodies[i], states[i]
		local x, y = body:getPosition()
		local vx, vy = body:getLinearVelocity()
		state.x, state.y = x, y
		state.velocity = math.sqrt(vx * vx + vy * vy)
		state.angle = body:getAngle()
		state.sleeping = not body:isAwake()
	end
end

local function allAsleep(bodies)
	for i = 1, #bodies do
		if bodies[i]:isAwake() then
			return false
		end
	end
	return true
end

function love.load(arguments)
	local rows = tonumber(arguments[1]) or 20
	local mode = arguments[2] == "read" and "read" or "plain"
	love.physics.setMeter(1)

	local world, bodies = pyramid(rows)
	local states = {}
	for i = 1, #bodies do
		states[i] = {}
	end
	local start = os.clock()
	if mode == "read" then
		for _ = 1, steps do
			world:update(1 / 30, 10, 10)
			readAll(bodies, states)
		end
	else
		for _ = 1, steps do
			world:update(1 / 30, 10, 10)
		end
	end
	local seconds = os.clock() - start
	world:destroy()

	local sleepStep = 0
	world, bodies = pyramid(rows)
	for step = 1, steps do
		world:update(1 / 30, 10, 10)
		if allAsleep(bodies) then
			sleepStep = step
			break
		end
	end
	world:destroy()

	io.write(string.format("love %s %d %.6f %d\n", mode, #bodies, seconds * 1000 / steps, sleepStep))
	io.stdout:flush()
	os.exit(0)
end
