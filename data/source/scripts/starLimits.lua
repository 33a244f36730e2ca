-- The scores that earn one, two and three stars, by level. The start-up
-- loads this file into the game's global "starTable".
--
-- One star: the targets knocked out (every won level has at least one).
-- Three: about what the best aims reach (tools/balance plays every level
-- with a few dozen aims per shot), with the flyers they leave to spare;
-- each flyer left earns 10000. Two: ten thousand below three, as good a
-- game with one flyer more.
level1 = { 10000, 20500, 30000 }
level2 = { 15000, 28000, 38000 }
level3 = { 15000, 26000, 36000 }
level4 = { 18000, 30000, 40000 }
level5 = { 23000, 37500, 47500 }
level6 = { 25000, 38000, 48000 }
level7 = { 15000, 16500, 26500 }
level8 = { 15000, 17000, 27000 }
level9 = { 20000, 22500, 32500 }
level10 = { 28000, 44500, 54500 }
