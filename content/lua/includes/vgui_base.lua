-- The base screens of the menu.

trellis.Register("main", { title = "Korvane", entries = { "Play", "Workshop", "Settings", "Quit" } })
trellis.Register("workshop", { title = "Workshop", entries = { "Subscribed", "Browse" } })
trellis.Register("settings", { title = "Settings", entries = { "Video", "Audio", "Controls" } })
