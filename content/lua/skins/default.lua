-- The default skin: the colours the menu draws with.

skin = {
	name = "default",
	background = { r = 80, g = 80, b = 80, a = 255 },
	text = { r = 240, g = 240, b = 240, a = 255 },
	accent = { r = 120, g = 220, b = 100, a = 255 },
}
