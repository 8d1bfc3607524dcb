calllog("script:includes/vgui_base.lua")
