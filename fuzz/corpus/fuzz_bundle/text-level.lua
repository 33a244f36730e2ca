worldAttributes = { gravity = -10, name = "Test level", sleep = true }
blocks = {
	{ x = 1.5, y = 2, material = "wood" },
	{ x = -3.25, y = 0.5, material = "stone", angle = 45 },
}
count = 2
