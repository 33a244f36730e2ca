second = { "entry", 2 }
