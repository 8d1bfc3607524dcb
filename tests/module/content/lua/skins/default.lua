calllog("script:skins/default.lua")
