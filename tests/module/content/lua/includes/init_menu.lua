-- Test menu: a hook library that writes every call to the call log.
calllog("script:includes/init_menu.lua")

hook = {}
local handlers = {}

function hook.Add(event, name, fn)
	handlers[event] = handlers[event] or {}
	handlers[event][name] = fn
end

function hook.Remove(event, name)
	if handlers[event] then handlers[event][name] = nil end
end

function hook.Call(event, gm, ...)
	calllog("hook.Call(" .. tostring(event) .. ")")
	local list = handlers[event]
	if list then
		for _, fn in pairs(list) do
			local result = fn(...)
			if result ~= nil then return result end
		end
	end
end

function hook.Run(event, ...)
	return hook.Call(event, nil, ...)
end
