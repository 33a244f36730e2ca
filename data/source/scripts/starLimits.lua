-- The scores that earn one, two and three stars, by level. The start-up
-- loads this file into the game's global "starTable".
level1 = { 8000, 14000, 20000 }
level2 = { 9000, 16000, 23000 }
level3 = { 10000, 18000, 26000 }
level4 = { 12000, 21000, 30000 }
level5 = { 14000, 24000, 34000 }
level6 = { 16000, 28000, 40000 }
