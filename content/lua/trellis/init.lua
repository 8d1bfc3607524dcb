-- The menu's small layout framework: a registry of named screen definitions
-- that the menu builds its pages from.

trellis = { screens = {}, order = {} }

function trellis.Register(name, definition)
	if trellis.screens[name] == nil then
		trellis.order[#trellis.order + 1] = name
	end
	trellis.screens[name] = definition
end

function trellis.Get(name)
	return trellis.screens[name]
end

function trellis.Names()
	local names = {}
	for i, name in ipairs(trellis.order) do names[i] = name end
	return names
end
