-- The scores that earn one, two and three stars, by level. The start-up
-- loads this file into the game's global "starTable".
--
-- One star: the targets knocked out (a won level has at least one star).
-- Two: the targets, a good part of the fort, and a flyer to spare (each
-- flyer left earns 10000). Three: two flyers to spare and more of the fort.
level1 = { 10000, 20500, 30000 }
level2 = { 15000, 25500, 35500 }
level3 = { 15000, 27000, 36500 }
level4 = { 18000, 29500, 40000 }
level5 = { 18000, 30000, 41000 }
level6 = { 20000, 31000, 41500 }
level7 = { 15000, 27000, 38000 }
level8 = { 18000, 30000, 41000 }
level9 = { 20000, 32000, 44000 }
level10 = { 24000, 36000, 48000 }
