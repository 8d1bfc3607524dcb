calllog("script:trellis/init.lua")
