-- First script of the menu state: the event library every other script uses.
--
-- hook.Add(event, name, fn)     register fn under a name (a later Add of the same name replaces it)
-- hook.Remove(event, name)      forget it
-- hook.Call(event, gm, ...)     run every handler; the first that returns a value ends the call
--                               and its values are returned; then gm[event](gm, ...) if present
-- hook.Run(event, ...)          hook.Call without a gamemode table
-- hook.GetTable()               the handlers, by event and name

hook = {}

local handlers = {}

function hook.GetTable()
	return handlers
end

function hook.Add(event, name, fn)
	if type(event) ~= "string" or type(fn) ~= "function" or name == nil then return end
	local list = handlers[event]
	if list == nil then
		list = {}
		handlers[event] = list
	end
	list[name] = fn
end

function hook.Remove(event, name)
	local list = handlers[event]
	if list ~= nil then list[name] = nil end
end

function hook.Call(event, gm, ...)
	local list = handlers[event]
	if list ~= nil then
		for _, fn in pairs(list) do
			local a, b, c, d, e, f = fn(...)
			if a ~= nil then return a, b, c, d, e, f end
		end
	end
	if type(gm) == "table" then
		local fn = gm[event]
		if type(fn) == "function" then return fn(gm, ...) end
	end
end

function hook.Run(event, ...)
	return hook.Call(event, nil, ...)
end
