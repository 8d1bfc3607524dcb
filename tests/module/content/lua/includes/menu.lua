calllog("script:includes/menu.lua")
