-- The player's data: loaded at start, saved through StoreableManager. The framework calls
-- DataMgr.Save(flag) when the game must save at once (pause, quit).
DataMgr = { data = nil }
local Store = CS.GameFramework.StoreableSystem.StoreableManager
local Log = CS.Engine.Debug.Log

function DataMgr.Load()
    DataMgr.data = Store.Instance:LoadJson(nil) or { plays = 0, inventory = {} }
    return DataMgr.data
end

function DataMgr.Save(now)
    if now then
        Store.Instance:SaveJson(nil, DataMgr.data)
    else
        Store.Instance:SaveJsonAsync(nil, DataMgr.data)
    end
end

return DataMgr
