-- The menu itself: reports what it sees when the menu starts and after a
-- few frames.

local frames = 0
local reportAt = 3

local function describe(value)
	if value == nil then return "(none)" end
	return tostring(value)
end

hook.Add("MenuStart", "menu", function()
	print("Menu started")
	print("  version:     " .. describe(VERSION) .. " (" .. describe(VERSIONSTR) .. ")")
	print("  network:     " .. describe(NETVERSIONSTR))
	print("  branch:      " .. describe(BRANCH))
	print("  realm:       CLIENT=" .. describe(CLIENT) .. " SERVER=" .. describe(SERVER))
	print("  screens:     " .. table.concat(trellis.Names(), ", "))
	print("  skin:        " .. describe(skin and skin.name))
	print("  getupvalue:  " .. (debug and debug.getupvalue and "present" or "removed"))
end)

hook.Add("Think", "menu", function()
	frames = frames + 1
	if frames == reportAt then
		print("Menu has run " .. frames .. " frames")
	end
end)

hook.Add("GameContentChanged", "menu", function()
	print("Game content changed")
end)
